#pragma once

#include <windows.h>

// The Win32 side of the main dialog: the module's instance and the dialog procedure.

// The module that holds dialog 107 and icon 111; set before the dialog opens.
extern HINSTANCE AppInstance;

// The Save As chooser's list of file types with one entry: name, pattern, each terminated, and
// one more terminator at the end. Its length with the terminators; 0 (list untouched) when
// it does not fit capacity.
size_t BuildFileTypeList(const char* name, const char* pattern, char* list, size_t capacity);

// Hands the dialog's creation and its commands to the portable logic.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
