// The dialog driver under Wine: dialog 107 from this program's resources, built by the
// dialog manager with the real procedure, the real registry, and input delivered as the
// system delivers a user's (posted keys through the dialog manager's loop, characters as an
// input method commits them, clicks and pastes through the controls themselves).

#include "dialog_driver.h"
#include "wine_dialog_support.h"

#include "resources/resource_ids.h"
#include "ui/main_dialog_win32.h"

#include <gtest/gtest.h>

#include <commdlg.h>
#include <dlgs.h>
#include <imm.h>

#include <cctype>
#include <cstring>
#include <deque>

namespace {

HWND Dialog = nullptr;
std::string StartFolder;
std::vector<SeenMessageBox> MessageBoxes;
std::vector<SeenChooser> Choosers;
std::vector<HWND> ChooserWindows; // of Choosers, in the same order
std::vector<HWND> Handled;        // every window the watcher answered
std::deque<ChooserAnswer> Answers;
UINT_PTR WatchTimer = 0;
int TicksSinceLastAnswer = 0;

HWND Item(int id) {
    return GetDlgItem(Dialog, id);
}

// A control a user can reach: the dialog is shown and enabled, and so is the control.
bool Usable(HWND control) {
    return Dialog != nullptr && IsWindowVisible(Dialog) && IsWindowEnabled(Dialog) &&
           control != nullptr && IsWindowEnabled(control);
}

// The rules' texts are code page 932 whatever the system's code page; what the dialog says
// reads as UTF-8. Both convert here on their own, not through the code under test.
std::wstring WideOf(UINT codePage, const std::string& text) {
    const int length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string NarrowOf(UINT codePage, const std::wstring& wide) {
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length,
                        nullptr, nullptr);
    return text;
}

std::wstring Wide(const std::string& text) {
    return WideOf(932, text);
}

std::string Utf8(const std::wstring& wide) {
    return NarrowOf(CP_UTF8, wide);
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

HWND ChildOfClass(HWND parent, const char* className) {
    struct Search {
        const char* Class;
        HWND Found;
    } search = {className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM context) -> BOOL {
            Search& s = *reinterpret_cast<Search*>(context);
            if (lstrcmpiA(ClassOf(child).c_str(), s.Class) == 0) {
                s.Found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// What the program hands the system's chooser, recorded on the way: this program's import of
// GetSaveFileNameW is pointed at a recorder that calls the real one.
using SaveFileNameCall = BOOL(WINAPI*)(LPOPENFILENAMEW);
SaveFileNameCall SystemGetSaveFileName = nullptr;

// The list of name and pattern pairs through its empty closing entry, read no further than
// a bound (a list without its closing terminator reads as far as the units behind it go).
std::wstring FilterListOf(const wchar_t* list) {
    std::wstring units;
    for (size_t at = 0; list != nullptr && at < 1024; ++at) {
        units += list[at];
        if (list[at] == L'\0' && (at == 0 || list[at - 1] == L'\0')) {
            break;
        }
    }
    return units;
}

BOOL WINAPI RecordSaveFileName(LPOPENFILENAMEW request) {
    SeenChooser seen;
    seen.FilterList = Utf8(FilterListOf(request->lpstrFilter));
    if (request->lpstrFilter != nullptr) {
        seen.Pattern = Utf8(request->lpstrFilter + wcslen(request->lpstrFilter) + 1);
    }
    seen.DefaultExtension = request->lpstrDefExt != nullptr ? Utf8(request->lpstrDefExt) : "";
    seen.FileCapacity = static_cast<int>(request->nMaxFile);
    seen.Flags = request->Flags;
    seen.AskedToReplace = 0;
    Choosers.push_back(seen);
    ChooserWindows.push_back(nullptr);
    return SystemGetSaveFileName(request);
}

void RecordChooserCalls() {
    if (SystemGetSaveFileName != nullptr) {
        return;
    }
    const FARPROC system = GetProcAddress(LoadLibraryA("comdlg32.dll"), "GetSaveFileNameW");
    BYTE* image = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + imports.VirtualAddress);
         module->Name != 0; ++module) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(image + module->FirstThunk);
             slot->u1.Function != 0; ++slot) {
            if (slot->u1.Function != reinterpret_cast<ULONG_PTR>(system)) {
                continue;
            }
            DWORD protection = 0;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                           &protection);
            SystemGetSaveFileName = reinterpret_cast<SaveFileNameCall>(slot->u1.Function);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(&RecordSaveFileName);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
        }
    }
    ASSERT_NE(SystemGetSaveFileName, nullptr) << "GetSaveFileNameW among this program's imports";
}

// A message box: its texts and buttons, then a click on its button (Yes where it asks).
void AnswerMessageBox(HWND box, SeenMessageBox& seen) {
    struct Parts {
        SeenMessageBox* Seen;
        HWND Yes;
        HWND First;
    } parts = {&seen, nullptr, nullptr};
    seen.Caption = Utf8(WindowTextW(box));
    seen.Buttons = 0;
    seen.ShowsIcon = 0;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM context) -> BOOL {
            Parts& p = *reinterpret_cast<Parts*>(context);
            if (!IsWindowVisible(child)) {
                return TRUE;
            }
            const std::string className = ClassOf(child);
            if (lstrcmpiA(className.c_str(), "Button") == 0) {
                ++p.Seen->Buttons;
                p.First = p.First != nullptr ? p.First : child;
                if (GetDlgCtrlID(child) == IDYES) {
                    p.Yes = child;
                }
            } else if (lstrcmpiA(className.c_str(), "Static") == 0) {
                const LONG style = GetWindowLongA(child, GWL_STYLE);
                if ((style & SS_TYPEMASK) == SS_ICON && SendMessageA(child, STM_GETICON, 0, 0)) {
                    p.Seen->ShowsIcon = 1;
                }
                const std::string text = Utf8(WindowTextW(child));
                if (!text.empty()) {
                    p.Seen->Text += p.Seen->Text.empty() ? text : "\n" + text;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&parts));
    HWND button = parts.Yes != nullptr ? parts.Yes : parts.First;
    if (button != nullptr) {
        PostMessageA(button, BM_CLICK, 0, 0);
    } else {
        PostMessageA(box, WM_CLOSE, 0, 0);
    }
}

// The Save As dialog: what it shows, then the queued answer typed in and confirmed.
void AnswerChooserWindow(HWND chooser) {
    if (Choosers.empty() || ChooserWindows.back() != nullptr) {
        ADD_FAILURE() << "a chooser the program did not ask for";
        Choosers.emplace_back();
        ChooserWindows.push_back(nullptr);
    }
    SeenChooser& seen = Choosers.back();
    ChooserWindows.back() = chooser;
    HWND types = GetDlgItem(chooser, cmb1);
    const LRESULT count = SendMessageA(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        if (SendMessageW(types, CB_GETLBTEXTLEN, i, 0) < 256) {
            SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        }
        seen.FileTypes.push_back(Utf8(text));
    }
    // The name box: an edit inside a combo box, both numbered cmb13 (or the edit alone).
    HWND nameBox = GetDlgItem(chooser, cmb13);
    HWND nameEdit = ChildOfClass(nameBox, "Edit");
    if (nameEdit == nullptr) {
        nameEdit = nameBox;
    }
    seen.InitialName = NarrowOf(932, WindowTextW(nameEdit));

    ChooserAnswer answer = {ChooserAnswer::Cancel, ""};
    if (!Answers.empty()) {
        answer = Answers.front();
        Answers.pop_front();
    }
    int button = IDCANCEL;
    if (answer.What == ChooserAnswer::Confirm) {
        SetWindowTextW(nameEdit, Wide(answer.Typed).c_str());
        button = IDOK;
    }
    PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(chooser, button)));
}

BOOL CALLBACK LookAtWindow(HWND window, LPARAM) {
    if (window == Dialog || ClassOf(window) != "#32770" || !IsWindowVisible(window)) {
        return TRUE;
    }
    for (HWND handled : Handled) {
        if (handled == window) {
            return TRUE; // answered already; closing it may take a moment
        }
    }
    Handled.push_back(window);
    TicksSinceLastAnswer = 0;
    const HWND owner = GetWindow(window, GW_OWNER);
    if (GetDlgItem(window, cmb13) != nullptr && GetDlgItem(window, cmb1) != nullptr) {
        AnswerChooserWindow(window);
        return TRUE;
    }
    for (size_t i = 0; i < ChooserWindows.size(); ++i) {
        if (owner == ChooserWindows[i]) {
            // The chooser's own question: the only one it asks of a confirmed name is
            // whether to replace the existing file.
            SeenMessageBox question;
            AnswerMessageBox(window, question);
            Choosers[i].AskedToReplace = 1;
            return TRUE;
        }
    }
    SeenMessageBox seen;
    AnswerMessageBox(window, seen);
    if (owner == Dialog) {
        MessageBoxes.push_back(seen);
    } else {
        ADD_FAILURE() << "a window \"" << seen.Caption << "\" not owned by the dialog";
    }
    return TRUE;
}

void CALLBACK OnWatchTimer(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), LookAtWindow, 0);
    // A window the answer failed to close would hang the test: end it after five seconds.
    if (!Handled.empty() && ++TicksSinceLastAnswer == 170 && IsWindow(Handled.back())) {
        ADD_FAILURE() << "\"" << WindowTextA(Handled.back()) << "\" stayed open";
        EndDialog(Handled.back(), IDCANCEL);
    }
}

// Delivers what is queued, through the dialog manager as its modal loop does.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (Dialog == nullptr || !IsDialogMessageW(Dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// Runs one action of the user with the watcher on: any message box or chooser it opens is
// answered while the action waits for it.
template <typename Action> void Act(Action action) {
    WatchTimer = SetTimer(nullptr, 0, 30, OnWatchTimer);
    ASSERT_NE(WatchTimer, 0u);
    TicksSinceLastAnswer = 0;
    action();
    Pump();
    KillTimer(nullptr, WatchTimer);
    WatchTimer = 0;
}

// A key as the keyboard delivers it to the window with the focus.
void PostKey(UINT down, UINT up, WPARAM key, LPARAM flags) {
    HWND target = GetFocus() != nullptr ? GetFocus() : Dialog;
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(key), 0)) << 16;
    PostMessageW(target, down, key, 1 | scan | flags);
    PostMessageW(target, up, key, 1 | scan | flags | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

void PressKey(WPARAM key) {
    if (Dialog == nullptr || !IsWindowVisible(Dialog)) {
        return;
    }
    Act([&] { PostKey(WM_KEYDOWN, WM_KEYUP, key, 0); });
}

void WriteValue(HKEY key, int index, const StoredOptions& options) {
    LONG status = ERROR_SUCCESS;
    if (const std::string* text = StoredText(options, index)) {
        status = RegSetValueExA(key, StoredValueNames[index], 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text->c_str()),
                                static_cast<DWORD>(text->size() + 1));
    } else {
        const DWORD number = *StoredNumber(options, index);
        status = RegSetValueExA(key, StoredValueNames[index], 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
    EXPECT_EQ(status, ERROR_SUCCESS) << StoredValueNames[index];
}

} // namespace

void ResetDialogDriver() {
    CloseDialog();
    if (StartFolder.empty()) {
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        StartFolder = folder;
    }
    SetCurrentDirectoryA(StartFolder.c_str()); // a chooser may have moved it
    RecordChooserCalls();
    DeleteStore();
    Answers.clear();
}

bool DialogShowsJapanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

bool FieldsHoldJapanese() {
    return GetACP() == 932;
}

void PresetStore(const StoredOptions& options) {
    DeleteStore();
    if (!options.Present) {
        return;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, StoreKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (int i = 0; i < options.ValueCount && i < 6; ++i) {
        WriteValue(key, i, options);
    }
    RegCloseKey(key);
}

StoredOptions ReadStore() {
    StoredOptions options;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, StoreKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return options;
    }
    options.Present = true;
    for (int i = 0; i < 6; ++i) {
        char data[1024];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegQueryValueExA(key, StoredValueNames[i], nullptr, &type,
                             reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) {
            continue;
        }
        ++options.ValueCount;
        // The program's own values: numbers as REG_DWORD, texts as REG_SZ with a terminator.
        if (uint32_t* number = StoredNumber(options, i)) {
            EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << StoredValueNames[i];
            EXPECT_EQ(size, 4u) << StoredValueNames[i];
            std::memcpy(number, data, 4);
        } else {
            EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << StoredValueNames[i];
            const bool terminated = size > 0 && data[size - 1] == '\0';
            EXPECT_TRUE(terminated) << StoredValueNames[i];
            *StoredText(options, i) = std::string(data, terminated ? size - 1 : size);
        }
    }
    RegCloseKey(key);
    return options;
}

void OpenDialog() {
    CloseDialog();
    AppInstance = GetModuleHandleA(nullptr);
    Act([] {
        Dialog = CreateDialogIndirectParamW(AppInstance, MainDialogTemplate(), nullptr,
                                            MainDialogProc, 0);
    });
    ASSERT_NE(Dialog, nullptr) << "no display? run through scripts/with-wine.sh";
}

void CloseDialog() {
    if (Dialog != nullptr) {
        DestroyWindow(Dialog);
        Dialog = nullptr;
        Pump();
    }
    MessageBoxes.clear();
    Choosers.clear();
    ChooserWindows.clear();
    Handled.clear();
}

bool DialogIsOpen() {
    return Dialog != nullptr && IsWindowVisible(Dialog);
}

int DialogResult() {
    // The modeless dialog keeps its result to itself; its caller here only sees it end.
    return DialogIsOpen() ? DialogStillOpen : DialogResultUnseen;
}

bool DialogShowsIcon() {
    return SendMessageA(Dialog, WM_GETICON, ICON_BIG, 0) != 0 &&
           SendMessageA(Dialog, WM_GETICON, ICON_SMALL, 0) != 0;
}

void TypeInto(int id, const std::string& text) {
    HWND field = Item(id);
    if (!Usable(field)) {
        return;
    }
    Act([&] {
        SetFocus(field);
        const int end = GetWindowTextLengthW(field);
        SendMessageW(field, EM_SETSEL, end, end);
        for (wchar_t c : Wide(text)) {
            PostMessageW(field, WM_CHAR, c, 1);
        }
    });
}

void PasteOver(int id, const std::string& text) {
    HWND field = Item(id);
    if (!Usable(field)) {
        return;
    }
    const std::wstring wide = Wide(text);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    std::memcpy(GlobalLock(memory), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(Dialog));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    Act([&] {
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        SendMessageW(field, WM_PASTE, 0, 0);
    });
}

void PressCaretKey(CaretKey key) {
    PressKey(key == CaretHome ? VK_HOME : VK_END);
}

void TypeAtCaret(const std::string& text) {
    HWND field = GetFocus();
    if (!Usable(field)) {
        return;
    }
    Act([&] {
        for (wchar_t c : Wide(text)) {
            PostMessageW(field, WM_CHAR, c, 1);
        }
    });
}

void Click(int id) {
    HWND button = Item(id);
    if (!Usable(button)) {
        return;
    }
    Act([&] { SendMessageA(button, BM_CLICK, 0, 0); });
}

void FocusOn(int id) {
    HWND control = Item(id);
    if (!Usable(control)) {
        return;
    }
    Act([&] { SetFocus(control); });
}

void PressEnter() {
    PressKey(VK_RETURN);
}

void PressEscape() {
    PressKey(VK_ESCAPE);
}

void PressTab() {
    PressKey(VK_TAB);
}

void PressAccessKey(char letter) {
    if (Dialog == nullptr || !IsWindowVisible(Dialog)) {
        return;
    }
    const LPARAM alt = LPARAM(1) << 29; // the context code: Alt is held
    const WPARAM key = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(letter)));
    Act([&] { PostKey(WM_SYSKEYDOWN, WM_SYSKEYUP, key, alt); });
}

void PressCloseBox() {
    if (!DialogIsOpen()) {
        return;
    }
    Act([] { SendMessageA(Dialog, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

void SetText(int id, const std::string& text) {
    Act([&] { SetDlgItemTextW(Dialog, id, Wide(text).c_str()); });
}

void SetChecked(int id, bool checked) {
    CheckDlgButton(Dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void DeliverCommand(int id, int code, bool withControlWindow) {
    Act([&] {
        SendMessageA(Dialog, WM_COMMAND, MAKEWPARAM(id, code),
                     withControlWindow ? reinterpret_cast<LPARAM>(Item(id)) : 0);
    });
}

void SetImeOpen(int id, bool open) {
    EXPECT_EQ(GetFocus(), Item(id)) << "the input method is switched in the focused control";
    HIMC context = ImmGetContext(Item(id));
    ASSERT_NE(context, nullptr);
    ImmSetOpenStatus(context, open ? TRUE : FALSE);
    ImmReleaseContext(Item(id), context);
}

std::string TextOf(int id) {
    return NarrowOf(932, WindowTextW(Item(id)));
}

int CaretOf(int id) {
    DWORD start = 0, end = 0;
    SendMessageW(Item(id), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end);
}

bool IsEnabled(int id) {
    return IsWindowEnabled(Item(id)) != FALSE;
}

bool IsChecked(int id) {
    return IsDlgButtonChecked(Dialog, id) == BST_CHECKED;
}

int FocusedControl() {
    HWND focus = GetFocus();
    return focus != nullptr && IsChild(Dialog, focus) ? GetDlgCtrlID(focus) : 0;
}

bool ImeOpen(int id) {
    HIMC context = ImmGetContext(Item(id));
    const bool open = context != nullptr && ImmGetOpenStatus(context);
    ImmReleaseContext(Item(id), context);
    return open;
}

std::vector<SeenMessageBox> MessageBoxesSeen() {
    return MessageBoxes;
}

bool AnswerChooser(const ChooserAnswer& answer) {
    if (answer.What == ChooserAnswer::Fail) {
        return false; // the system's chooser cannot be made to fail from outside
    }
    Answers.push_back(answer);
    return true;
}

std::vector<SeenChooser> ChoosersSeen() {
    return Choosers;
}

std::string DialogPath(const std::string& name) {
    return StartFolder + "\\" + name;
}
