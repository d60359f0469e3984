#pragma once

#include <windows.h>

// The Win32 side of the main dialog: the module's instance and the dialog procedure.

// The module that holds dialog 107 and icon 111; set before the dialog opens.
extern HINSTANCE AppInstance;

// Hands the dialog's creation and its commands to the portable logic.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
