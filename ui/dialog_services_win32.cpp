#include "ui/dialog_services.h"
#include "ui/main_dialog_win32.h"

#include "resources/resource_ids.h"

#include <commdlg.h>
#include <imm.h>

#include <cstring>

HINSTANCE AppInstance = nullptr;

namespace {

HICON MainIcon = nullptr; // shared by the system: loaded once, never destroyed

HWND Window(DialogWindow window) {
    return static_cast<HWND>(window);
}

} // namespace

DialogWindow DialogItem(DialogWindow dialog, int id) {
    return GetDlgItem(Window(dialog), id);
}

void SetItemText(DialogWindow dialog, int id, const char* text) {
    SetDlgItemTextA(Window(dialog), id, text);
}

void GetItemText(DialogWindow dialog, int id, char* buffer, int capacity) {
    buffer[0] = '\0';
    GetDlgItemTextA(Window(dialog), id, buffer, capacity);
}

void SetItemNumber(DialogWindow dialog, int id, uint32_t value) {
    SetDlgItemInt(Window(dialog), id, value, FALSE);
}

uint32_t GetItemNumber(DialogWindow dialog, int id, int* ok) {
    BOOL translated = FALSE;
    const UINT value = GetDlgItemInt(Window(dialog), id, &translated, FALSE);
    *ok = translated ? 1 : 0;
    return translated ? value : 0;
}

void SetItemChecked(DialogWindow dialog, int id, int checked) {
    CheckDlgButton(Window(dialog), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

int IsItemChecked(DialogWindow dialog, int id) {
    return IsDlgButtonChecked(Window(dialog), id) == BST_CHECKED ? 1 : 0;
}

void SetControlText(DialogWindow control, const char* text) {
    SetWindowTextA(Window(control), text);
}

void GetControlText(DialogWindow control, char* buffer, int capacity) {
    buffer[0] = '\0';
    GetWindowTextA(Window(control), buffer, capacity);
}

int ControlTextLength(DialogWindow control) {
    return GetWindowTextLengthA(Window(control));
}

int ControlCaret(DialogWindow control) {
    DWORD start = 0, end = 0;
    SendMessageW(Window(control), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end);
}

void SetControlCaret(DialogWindow control, int position) {
    SendMessageW(Window(control), EM_SETSEL, static_cast<WPARAM>(position),
                 static_cast<LPARAM>(position));
}

void LimitControlText(DialogWindow control, int limit) {
    SendMessageA(Window(control), EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

void EnableControl(DialogWindow control, int enabled) {
    EnableWindow(Window(control), enabled ? TRUE : FALSE);
}

int IsControlEnabled(DialogWindow control) {
    return control != nullptr && IsWindowEnabled(Window(control)) ? 1 : 0;
}

void SetDialogIcon(DialogWindow dialog) {
    if (MainIcon == nullptr) {
        MainIcon = LoadIconA(AppInstance, MAKEINTRESOURCEA(IDI_MAIN));
    }
    if (MainIcon != nullptr) {
        SendMessageA(Window(dialog), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(MainIcon));
        SendMessageA(Window(dialog), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(MainIcon));
    }
}

void ShowMessageBox(DialogWindow dialog, const char* text, const char* caption) {
    MessageBoxA(Window(dialog), text, caption, MB_OK);
}

void EndMainDialog(DialogWindow dialog, int result) {
    EndDialog(Window(dialog), result);
}

// The old-style structure without the Windows 2000 tail: 76 bytes in a 32-bit program, its
// counterpart of the same fields in a 64-bit one.
static_assert(sizeof(void*) != 4 || OPENFILENAME_SIZE_VERSION_400A == 76,
              "the old OPENFILENAMEA layout");

size_t BuildFileTypeList(const char* name, const char* pattern, char* list, size_t capacity) {
    const size_t nameLength = std::strlen(name);
    const size_t patternLength = std::strlen(pattern);
    const size_t length = nameLength + patternLength + 3;
    if (length > capacity) {
        return 0;
    }
    std::memcpy(list, name, nameLength + 1);
    std::memcpy(list + nameLength + 1, pattern, patternLength + 1);
    list[nameLength + patternLength + 2] = '\0';
    return length;
}

SaveFileChoice ChooseSaveFile(DialogWindow dialog, const SaveFileRequest& request) {
    char filter[128];
    if (BuildFileTypeList(request.FilterName, request.FilterPattern, filter, sizeof filter) == 0) {
        return SaveFileFailed;
    }

    OPENFILENAMEA chooser = {};
    chooser.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    chooser.hwndOwner = Window(dialog);
    chooser.hInstance = AppInstance;
    chooser.lpstrFilter = filter;
    chooser.lpstrFile = request.File;
    chooser.nMaxFile = static_cast<DWORD>(request.FileCapacity);
    chooser.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHAREAWARE | OFN_NOREADONLYRETURN |
                    OFN_NONETWORKBUTTON;
    chooser.lpstrDefExt = request.DefaultExtension;
    if (GetSaveFileNameA(&chooser)) {
        return SaveFileChosen;
    }
    return CommDlgExtendedError() == 0 ? SaveFileCancelled : SaveFileFailed;
}

int ImeOpenStatus(DialogWindow control) {
    HIMC context = ImmGetContext(Window(control));
    if (context == nullptr) {
        return 0;
    }
    const int open = ImmGetOpenStatus(context) ? 1 : 0;
    ImmReleaseContext(Window(control), context);
    return open;
}

void SetImeOpenStatus(DialogWindow control, int open) {
    HIMC context = ImmGetContext(Window(control));
    if (context == nullptr) {
        return;
    }
    ImmSetOpenStatus(context, open ? TRUE : FALSE);
    ImmReleaseContext(Window(control), context);
}
