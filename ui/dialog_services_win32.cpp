#include "ui/dialog_services.h"
#include "ui/main_dialog_win32.h"

#include "resources/resource_ids.h"

#include <commdlg.h>
#include <imm.h>

#include <cstring>

HINSTANCE AppInstance = nullptr;

namespace {

HWND Window(DialogWindow window) {
    return static_cast<HWND>(window);
}

// Icon 111 at a size in pixels: its image of that size, else a larger one scaled down (never
// a smaller one enlarged), through the common controls of the program's manifest (version 6,
// Windows Vista and later; the toolchain's import library lacks the function). Without them,
// the nearest image stretched by the system.
HICON LoadMainIcon(int pixels) {
    using ScaleDown = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    static const ScaleDown scaleDown = [] {
        HMODULE controls = GetModuleHandleW(L"comctl32.dll");
        if (controls == nullptr) {
            controls = LoadLibraryW(L"comctl32.dll"); // kept: the program uses it throughout
        }
        return controls == nullptr ? nullptr
                                   : reinterpret_cast<ScaleDown>(reinterpret_cast<void*>(
                                         GetProcAddress(controls, "LoadIconWithScaleDown")));
    }();
    HICON icon = nullptr;
    if (scaleDown != nullptr &&
        SUCCEEDED(scaleDown(AppInstance, MAKEINTRESOURCEW(IDI_MAIN), pixels, pixels, &icon))) {
        return icon;
    }
    return static_cast<HICON>(
        LoadImageA(AppInstance, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, pixels, pixels, 0));
}

// Each size is loaded once and kept while the program runs, since the windows that show it
// keep only the handle.
HICON MainIconOfSize(int pixels) {
    static struct {
        int Pixels;
        HICON Icon;
    } loaded[8];
    for (auto& entry : loaded) {
        if (entry.Icon != nullptr && entry.Pixels == pixels) {
            return entry.Icon;
        }
    }
    HICON icon = LoadMainIcon(pixels);
    if (icon == nullptr) {
        return nullptr;
    }
    for (auto& entry : loaded) {
        if (entry.Icon == nullptr) {
            entry = {pixels, icon};
            return icon;
        }
    }
    return icon; // more sizes than a program meets: this one is not kept
}

// The system's icon size at the window's DPI. Windows before 10 1607 have no per-window DPI;
// the program is system-aware there, and the system metrics are already at that DPI.
int IconMetric(HWND window, int metric) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    static const HMODULE user = GetModuleHandleA("user32.dll");
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
    static const auto metricsForDpi = reinterpret_cast<MetricsForDpi>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetSystemMetricsForDpi")));
    if (dpiForWindow != nullptr && metricsForDpi != nullptr) {
        return metricsForDpi(metric, dpiForWindow(window));
    }
    return GetSystemMetrics(metric);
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

// The window's big and small icons and the dialog's icon control, each at the system's size
// for the dialog's DPI: the dialog manager would give all three the big size at the system's
// DPI, enlarged from 32 pixels. The icon control shows the whole icon inside its border.
void SetDialogIcon(DialogWindow dialog) {
    HWND window = Window(dialog);
    const int bigSize = IconMetric(window, SM_CXICON);
    HICON big = MainIconOfSize(bigSize);
    HICON small = MainIconOfSize(IconMetric(window, SM_CXSMICON));
    if (big != nullptr) {
        SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char className[8] = {};
            GetClassNameA(child, className, sizeof className);
            if (lstrcmpiA(className, "Static") == 0 &&
                (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                SendMessageA(child, STM_SETICON, reinterpret_cast<WPARAM>(big), 0);
                // The control takes the icon's size as its outer size, so that its border
                // would cut the icon: the border goes around it instead.
                RECT outer;
                RECT inner;
                GetWindowRect(child, &outer);
                GetClientRect(child, &inner);
                const int frameWidth = outer.right - outer.left - inner.right;
                const int frameHeight = outer.bottom - outer.top - inner.bottom;
                SetWindowPos(child, nullptr, 0, 0, bigSize + frameWidth, bigSize + frameHeight,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
    if (small != nullptr) {
        SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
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
