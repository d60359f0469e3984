#pragma once

#include <windows.h>

// The Win32 side of the main dialog: the module's instance, the dialog's language and texts,
// and the dialog procedure. Every text reaches the screen in UTF-16.

// The module that holds dialog 107 and icon 111; set before the dialog opens.
extern HINSTANCE AppInstance;

// The language of the dialog and its texts: Japanese where the user's interface language is
// Japanese, English for every other.
LANGID DialogLanguage();
// Dialog 107 in that language, as the resource holds it; null when it is missing.
const DLGTEMPLATE* MainDialogTemplate();
// One of the dialog's texts (IDS_ in resources/resource_ids.h) in that language, terminated;
// its length, or 0 (an empty text) when it is missing or does not fit capacity.
int LoadDialogText(int id, wchar_t* text, int capacity);

// The Save As chooser's list of file types with one entry: name, pattern, each terminated, and
// one more terminator at the end. Its length with the terminators; 0 (list untouched) when
// it does not fit capacity.
size_t BuildFileTypeList(const wchar_t* name, const wchar_t* pattern, wchar_t* list,
                         size_t capacity);

// Hands the dialog's creation and its commands to the portable logic.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
