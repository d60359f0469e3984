#include "resources/resource_ids.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_win32.h"

// One copy per desktop: a second start brings the open dialog to the front and ends.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    HWND running = FindWindowA("#32770", ProductName);
    if (IsWindow(running)) {
        SetForegroundWindow(running);
        return 0;
    }
    AppInstance = instance;
    return static_cast<int>(
        DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0));
}
