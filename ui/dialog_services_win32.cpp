#include "ui/dialog_services.h"
#include "ui/main_dialog_win32.h"

#include "resources/resource_ids.h"

#include <commdlg.h>
#include <imm.h>

#include <cstdlib>
#include <cstring>

HINSTANCE AppInstance = nullptr;

namespace {

HWND Window(DialogWindow window) {
    return static_cast<HWND>(window);
}

// The controls hold UTF-16; the logic holds the ANSI code page. Texts convert both ways here,
// never through the system's ANSI calls: those would turn a character the code page lacks
// into a look-alike (a path naming another file) and show the dialog's own texts as "?".

enum { StackUnits = 1024 };

// A control's text, on the stack when it is short.
struct WideText {
    wchar_t Stack[StackUnits];
    wchar_t* Text;
    WideText() : Text(Stack) { Stack[0] = L'\0'; }
    ~WideText() {
        if (Text != Stack) {
            std::free(Text);
        }
    }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
};

void ReadWide(HWND control, WideText& wide) {
    const int units = GetWindowTextLengthW(control);
    if (units >= StackUnits) {
        auto* heap = static_cast<wchar_t*>(std::malloc((static_cast<size_t>(units) + 1) * 2));
        if (heap == nullptr) {
            return; // read as empty
        }
        wide.Text = heap;
    }
    wide.Text[0] = L'\0';
    GetWindowTextW(control, wide.Text, units + 1);
}

// What a character the code page cannot hold becomes: in a path "?", which no file name has,
// so the run fails on it instead of naming another file; in any other text the byte the
// guards refuse.
const char* DefaultCharacterOf(HWND control) {
    static const char unmappable[] = {static_cast<char>(UnmappableCharacter()), '\0'};
    return GetDlgCtrlID(control) == IDC_SAVEFILE ? "?" : unmappable;
}

int AnsiLength(HWND control, const wchar_t* wide) {
    return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0,
                               DefaultCharacterOf(control), nullptr);
}

// The control's text in the ANSI code page: whole characters, at most capacity - 1 bytes.
void ReadAnsi(HWND control, char* buffer, int capacity) {
    buffer[0] = '\0';
    WideText wide;
    ReadWide(control, wide);
    const int bytes = AnsiLength(control, wide.Text); // with the terminator
    char stack[2 * StackUnits];
    char* ansi = bytes <= static_cast<int>(sizeof stack)
                     ? stack
                     : static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
    if (bytes <= 0 || ansi == nullptr) {
        return;
    }
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.Text, -1, ansi, bytes,
                        DefaultCharacterOf(control), nullptr);
    int kept = 0;
    for (const char* p = ansi; *p != '\0';) {
        const char* next = CharNextA(p);
        if (next - ansi > capacity - 1) {
            break;
        }
        kept = static_cast<int>(next - ansi);
        p = next;
    }
    std::memcpy(buffer, ansi, static_cast<size_t>(kept));
    buffer[kept] = '\0';
    if (ansi != stack) {
        std::free(ansi);
    }
}

void WriteAnsi(HWND control, const char* text) {
    WideText wide;
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units > StackUnits) {
        wide.Text = static_cast<wchar_t*>(std::malloc(static_cast<size_t>(units) * 2));
        if (wide.Text == nullptr) {
            wide.Text = wide.Stack; // set empty rather than not at all: the guards rely on it
            units = 1;
        }
    }
    if (units <= 0 || MultiByteToWideChar(CP_ACP, 0, text, -1, wide.Text, units) <= 0) {
        wide.Text[0] = L'\0';
    }
    SetWindowTextW(control, wide.Text);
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

// The first single byte above ASCII that the ANSI code page leaves without a character, or
// gives a control character that no keyboard types: 0x80 in code page 932, 0x81 in 1252.
unsigned char UnmappableCharacter() {
    static const unsigned char byte = [] {
        for (int candidate = 0x80; candidate <= 0xFF; ++candidate) {
            const char text = static_cast<char>(candidate);
            wchar_t character = 0;
            if (IsDBCSLeadByte(static_cast<BYTE>(candidate))) {
                continue;
            }
            if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &text, 1, &character, 1) != 1 ||
                (character >= 0x80 && character <= 0x9F)) {
                return static_cast<unsigned char>(candidate);
            }
        }
        return static_cast<unsigned char>(0x80);
    }();
    return byte;
}

DialogWindow DialogItem(DialogWindow dialog, int id) {
    return GetDlgItem(Window(dialog), id);
}

void SetItemText(DialogWindow dialog, int id, const char* text) {
    WriteAnsi(GetDlgItem(Window(dialog), id), text);
}

void GetItemText(DialogWindow dialog, int id, char* buffer, int capacity) {
    ReadAnsi(GetDlgItem(Window(dialog), id), buffer, capacity);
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
    WriteAnsi(Window(control), text);
}

void GetControlText(DialogWindow control, char* buffer, int capacity) {
    ReadAnsi(Window(control), buffer, capacity);
}

int ControlTextLength(DialogWindow control) {
    WideText wide;
    ReadWide(Window(control), wide);
    const int bytes = AnsiLength(Window(control), wide.Text);
    return bytes > 0 ? bytes - 1 : 0;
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
    SendMessageW(Window(control), EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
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

namespace {

// Text of the ANSI code page in UTF-16; false, with out empty, when it does not fit capacity
// units.
bool AnsiToWide(const char* text, wchar_t* out, int capacity) {
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, out, capacity) > 0) {
        return true;
    }
    out[0] = L'\0';
    return false;
}

// Appends text to out (capacity units, kept terminated), as much of it as fits.
void Append(wchar_t* out, size_t capacity, const wchar_t* text) {
    size_t at = wcslen(out);
    for (; *text != L'\0' && at + 1 < capacity; ++text) {
        out[at++] = *text;
    }
    out[at] = L'\0';
}

// The system's text for an error, in the dialog's language where the system has it.
void SystemReason(int32_t error, wchar_t* reason, DWORD capacity) {
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageW(flags, nullptr, static_cast<DWORD>(error), DialogLanguage(),
                                  reason, capacity, nullptr);
    if (length == 0) {
        length =
            FormatMessageW(flags, nullptr, static_cast<DWORD>(error), 0, reason, capacity, nullptr);
    }
    while (length > 0 && (reason[length - 1] == L'\r' || reason[length - 1] == L'\n' ||
                          reason[length - 1] == L' ')) {
        --length;
    }
    reason[length] = L'\0';
    if (length == 0) {
        wsprintfW(reason, L"%ld", static_cast<long>(error));
    }
}

} // namespace

void ShowMessageBox(DialogWindow dialog, const DialogMessage& message, const char* caption) {
    wchar_t text[2048];
    LoadDialogText(message.Text, text, 1024);
    if (message.Detail != NoDetail) {
        wchar_t detail[512];
        wchar_t path[2 * MAX_PATH] = L"";
        wchar_t reason[512];
        LoadDialogText(message.Detail, detail, 512);
        if (message.Path != nullptr) {
            AnsiToWide(message.Path, path, 2 * MAX_PATH);
        }
        if (message.SystemError != 0) {
            SystemReason(message.SystemError, reason, 512);
        } else {
            LoadDialogText(message.Reason, reason, 512);
        }
        Append(text, 2048, L"\n");
        for (const wchar_t* p = detail; *p != L'\0'; ++p) {
            if (p[0] == L'%' && (p[1] == L'1' || p[1] == L'2')) {
                Append(text, 2048, p[1] == L'1' ? path : reason);
                ++p;
            } else {
                const wchar_t one[2] = {*p, L'\0'};
                Append(text, 2048, one);
            }
        }
    }
    wchar_t title[64];
    AnsiToWide(caption, title, 64);
    MessageBoxW(Window(dialog), text, title, MB_OK);
}

void EndMainDialog(DialogWindow dialog, int result) {
    EndDialog(Window(dialog), result);
}

// The old-style structure without the Windows 2000 tail: 76 bytes in a 32-bit program, its
// counterpart of the same fields in a 64-bit one.
static_assert(sizeof(void*) != 4 || OPENFILENAME_SIZE_VERSION_400W == 76,
              "the old OPENFILENAMEW layout");

size_t BuildFileTypeList(const wchar_t* name, const wchar_t* pattern, wchar_t* list,
                         size_t capacity) {
    const size_t nameLength = wcslen(name);
    const size_t patternLength = wcslen(pattern);
    const size_t length = nameLength + patternLength + 3;
    if (length > capacity) {
        return 0;
    }
    std::memcpy(list, name, (nameLength + 1) * sizeof(wchar_t));
    std::memcpy(list + nameLength + 1, pattern, (patternLength + 1) * sizeof(wchar_t));
    list[nameLength + patternLength + 2] = L'\0';
    return length;
}

SaveFileChoice ChooseSaveFile(DialogWindow dialog, const SaveFileRequest& request) {
    wchar_t name[128];
    wchar_t pattern[16];
    wchar_t extension[16];
    wchar_t filter[160];
    wchar_t file[MAX_PATH];
    if (LoadDialogText(request.FilterName, name, 128) == 0 ||
        !AnsiToWide(request.FilterPattern, pattern, 16) ||
        !AnsiToWide(request.DefaultExtension, extension, 16) ||
        BuildFileTypeList(name, pattern, filter, 160) == 0 ||
        !AnsiToWide(request.File, file, MAX_PATH)) {
        return SaveFileFailed;
    }

    OPENFILENAMEW chooser = {};
    chooser.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    chooser.hwndOwner = Window(dialog);
    chooser.hInstance = AppInstance;
    chooser.lpstrFilter = filter;
    chooser.lpstrFile = file;
    chooser.nMaxFile =
        static_cast<DWORD>(request.FileCapacity < MAX_PATH ? request.FileCapacity : MAX_PATH);
    chooser.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHAREAWARE | OFN_NOREADONLYRETURN |
                    OFN_NONETWORKBUTTON;
    chooser.lpstrDefExt = extension;
    if (!GetSaveFileNameW(&chooser)) {
        return CommDlgExtendedError() == 0 ? SaveFileCancelled : SaveFileFailed;
    }
    // The path in the ANSI code page; a character it lacks becomes "?", so that the run
    // refuses the name rather than writing a look-alike's file. A path whose bytes exceed the
    // buffer is refused, never cut.
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, file, -1, request.File,
                                          request.FileCapacity, "?", nullptr);
    if (bytes <= 0) {
        request.File[0] = '\0';
        return SaveFileFailed;
    }
    return SaveFileChosen;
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
