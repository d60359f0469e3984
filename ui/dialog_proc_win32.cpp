/*
 * Hands the main dialog's initialisation and commands to the portable logic and leaves other
 * messages to the dialog manager.
 */
#include "ui/main_dialog.h"
#include "ui/main_dialog_win32.h"

// MainDialogProc passes HIWORD(wParam) on untranslated, so these values must match.
static_assert(EN_SETFOCUS == EditSetFocus && EN_KILLFOCUS == EditKillFocus &&
                  EN_CHANGE == EditChange && EN_UPDATE == EditUpdate && BN_CLICKED == ButtonClicked,
              "the portable notification codes are the dialog manager's");

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitMainDialog(dialog);
        return TRUE; // the dialog manager focuses the first tab stop
    case WM_COMMAND:
        MainDialogCommand(dialog, LOWORD(wParam), HIWORD(wParam),
                          reinterpret_cast<DialogWindow>(lParam));
        return TRUE;
    // FALSE requests default handling, which turns WM_CLOSE into an IDCANCEL command.
    default:
        return FALSE;
    }
}
