#include "ui/main_dialog.h"
#include "ui/main_dialog_win32.h"

// One copy per desktop: a second start brings the open dialog to the front and ends.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    HWND running = FindWindowA("#32770", ProductName); // ASCII: the same in every code page
    if (IsWindow(running)) {
        SetForegroundWindow(running);
        return 0;
    }
    AppInstance = instance;
    const DLGTEMPLATE* dialog = MainDialogTemplate(); // in the user's interface language
    if (dialog == nullptr) {
        return -1;
    }
    return static_cast<int>(DialogBoxIndirectParamW(instance, dialog, nullptr, MainDialogProc, 0));
}
