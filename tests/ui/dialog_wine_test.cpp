// The real dialog template and procedure in this process, under Wine with a virtual display
// and the Japanese code page: what a user sees and what reaches the registry and the disk.

#include "wine_dialog_support.h"

#include "resources/resource_ids.h"
#include "resources/version.h"
#include "ui/main_dialog_win32.h"

#include <gtest/gtest.h>

#include <dlgs.h>
#include <imm.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Runs the real dialog as a modeless window and checks its template, its icon and its behaviour
// through window messages, the registry and the written file. The fixture's Open creates the
// window, and its helpers click, paste, type and read controls. Commands that may open another
// window go through WhileWatching, because such a window blocks the click until it is closed.
// Posted keys take effect only once Pump has run. The store is read when the dialog is created, so
// a test that needs stored values writes them before Open. ReadDialogTemplate decodes the resource
// for the comparison with the live controls.
#define WIDE_LITERAL(text) L##text
// The extra step expands a macro argument before L is pasted on: Wide(TAVIK_VERSION_LINE) becomes
// a wide string, while WIDE_LITERAL alone would paste L onto the macro's name.
#define Wide(text) WIDE_LITERAL(text)

// Code page 932 texts.
const std::string CannotCreate =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xc5"
    "\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42";    // ファイルを作成できません。
const std::string MsJapanese = "\x82\x6c\x82\x72"; // ＭＳ
// The space before ABC also ends the last hex escape; A, B and C are hex digits and would
// otherwise be read as part of it.
const std::string JapaneseSample = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x54\x83\x93\x83\x76"
                                   "\x83\x8b ABC"; // 日本語のサンプル ABC
const std::string RtfFilter = "\x83\x8a\x83\x62\x83\x60\x83\x65\x83\x4c\x83\x58\x83\x67\x8c\x60"
                              "\x8e\xae (*.rtf)"; // リッチテキスト形式 (*.rtf)

// A file that cannot be opened reads as an empty string, so the tests' check for the RTF start
// fails instead of throwing. Binary mode keeps line ends as they are on disk.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds at most one dialog at a time. The registry key and tk.rtf are removed both before and
// after each test, so neither an aborted earlier run nor the test itself leaves state for the
// next.
class DialogWineTest : public ::testing::Test {
public:
    // Null while no dialog exists. TearDown destroys whatever is here, so a test that destroys the
    // window itself has to set it back to null.
    HWND Dialog = nullptr;

    void SetUp() override {
        // The byte strings above and the A functions mean the intended characters only under code
        // page 932. A fatal failure in SetUp keeps the test's body from running.
        ASSERT_EQ(GetACP(), 932u) << "run under Wine with LANG=ja_JP.UTF-8";
        DeleteStore();
        std::remove("tk.rtf");
    }
    void TearDown() override {
        if (Dialog != nullptr) {
            DestroyWindow(Dialog);
        }
        DeleteStore();
        std::remove("tk.rtf");
    }

    // CreateDialogParamA runs the dialog's initialization and then returns without a message loop
    // of its own, which leaves the test in control. It also means that queued messages wait until
    // Pump.
    void Open() {
        AppInstance = GetModuleHandleA(nullptr);
        Dialog =
            CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
        ASSERT_NE(Dialog, nullptr) << "no display? run through scripts/with-wine.sh";
    }
    HWND Item(int id) { return GetDlgItem(Dialog, id); }
    bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
    UINT Checked(int id) { return IsDlgButtonChecked(Dialog, id); }
    // SendMessageA returns only when the button's command has been handled. If that command opens
    // a message box or the chooser, the call stays inside it until someone closes the window;
    // hence WhileWatching.
    void Click(int id) { SendMessageA(Item(id), BM_CLICK, 0, 0); }
    // A paste over the whole text, as the user does it: the field's limit applies.
    void PasteOver(int id, const std::string& text) {
        // 0 and -1 select the whole text. EM_REPLACESEL then respects the field's text limit,
        // which SetDlgItemTextA does not, so the tests of limits paste.
        SendMessageA(Item(id), EM_SETSEL, 0, -1);
        SendMessageA(Item(id), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Typing delivers characters: single bytes as they are, Japanese ones as the input
    // method commits them, one Unicode character each.
    void Type(int id, const std::string& text) {
        // Room for 255 characters and the terminator, which the length of -1 below makes the
        // conversion copy too; the loop stops at it.
        wchar_t wide[256] = {};
        MultiByteToWideChar(932, 0, text.c_str(), -1, wide, 256);
        for (const wchar_t* c = wide; *c != 0; ++c) {
            // The W form hands over a UTF-16 unit, so a double-byte character arrives as one
            // WM_CHAR. The message goes straight to the control, whether it has the focus or not.
            SendMessageW(Item(id), WM_CHAR, *c, 1);
        }
    }
    BOOL IsOpen(int id) {
        HIMC context = ImmGetContext(Item(id));
        // A control without an input context counts as closed.
        const BOOL open = context != nullptr && ImmGetOpenStatus(context);
        ImmReleaseContext(Item(id), context);
        return open;
    }
    void SetOpen(int id, BOOL open) {
        HIMC context = ImmGetContext(Item(id));
        ASSERT_NE(context, nullptr);
        ImmSetOpenStatus(context, open);
        ImmReleaseContext(Item(id), context);
    }
    // Stands in for the loop of a modal dialog and returns once the queue is empty.
    // IsDialogMessageA turns Enter and Escape into the dialog's commands; a message it has handled
    // must not be dispatched a second time.
    void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(Dialog, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }
    // Runs a command while the watcher closes whatever dialog it opens.
    std::vector<SeenWindow> WhileWatching(const std::function<void()>& command,
                                          std::function<void(const SeenWindow&)> act) {
        // The watcher has to be running before the command, which may not return until the watcher
        // has closed the window it opened. The result lists the windows seen, and is empty if
        // there were none.
        WatchOwnedDialogs(Dialog, std::move(act));
        command();
        return StopWatching();
    }
    void ExpectDefaultsShown() {
        EXPECT_EQ(ItemText(Dialog, IDC_NAMESIZE), "11");
        EXPECT_EQ(ItemText(Dialog, IDC_SAMPLESIZE), "18");
        EXPECT_EQ(ItemText(Dialog, IDC_SAVEFILE), "tk.rtf");
        EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), "");
        EXPECT_EQ(Checked(IDC_DBCS), 0u);
        EXPECT_EQ(Checked(IDC_VERTICAL), 0u);
        EXPECT_FALSE(Enabled(IDC_VERTICAL));
        EXPECT_FALSE(Enabled(IDC_ADDSAMPLE));
        EXPECT_FALSE(Enabled(IDC_ADDSAMPLE_LABEL));
        EXPECT_TRUE(Enabled(IDOK));
    }
};

// One control of the template as the resource holds it.
struct TemplateItem {
    DWORD Style;
    // In dialog units, which depend on the dialog's font, not in pixels.
    short X, Y, Width, Height;
    WORD Id;
    std::wstring ClassName; // a standard class given by its atom reads as its name
    WORD TextOrdinal;       // a resource number instead of a text, else 0
    std::wstring Text;
};
struct DialogTemplate {
    DWORD Style;
    short Width, Height;
    bool HasMenu, HasClass;
    std::wstring Caption;
    // This and Font stay 0 and empty when the style lacks DS_SETFONT.
    WORD PointSize;
    std::wstring Font;
    // In template order, which is also the order in which the child windows are created and Tab
    // visits them.
    std::vector<TemplateItem> Items;
};

// Reads the classic dialog template: header, menu, class, caption, font, then the items,
// each on a four-byte boundary.
DialogTemplate ReadDialogTemplate(const BYTE* data) {
    // The one read position. The lambdas below hold it by reference and each moves it past what it
    // has read, so the order of the calls is the layout of the resource.
    const BYTE* p = data;
    auto word = [&p] {
        WORD w;
        memcpy(&w, p, 2);
        p += 2;
        return w;
    };
    auto dword = [&] {
        // Read in a statement of its own, because the two operands of | may be evaluated in either
        // order and the low word comes first in the data.
        DWORD low = word();
        return low | static_cast<DWORD>(word()) << 16;
    };
    auto text = [&] {
        std::wstring s;
        for (WORD c = word(); c != 0; c = word()) {
            s += static_cast<wchar_t>(c);
        }
        return s;
    };
    // A name or a number: 0xFFFF then the number, or a text (empty when absent).
    auto nameOrNumber = [&](WORD& number) {
        number = 0;
        WORD first;
        // Looks at the first word without moving on, since in a text it is already the first
        // character. The words FFFF 0080 give the number 0x80 and an empty name; a single 0000
        // gives an empty name and the number 0.
        memcpy(&first, p, 2);
        if (first == 0xFFFF) {
            p += 2;
            number = word();
            return std::wstring();
        }
        return text();
    };
    DialogTemplate t = {};
    t.Style = dword();
    dword(); // extended style
    const WORD count = word();
    // This word and the next are the dialog's x and y, which no test compares.
    word();
    word();
    t.Width = static_cast<short>(word());
    t.Height = static_cast<short>(word());
    WORD number = 0;
    // Either form counts as present. nameOrNumber sets number before the right side of || reads
    // it.
    t.HasMenu = !nameOrNumber(number).empty() || number != 0;
    t.HasClass = !nameOrNumber(number).empty() || number != 0;
    t.Caption = text();
    // The font's size and name are in the data only with this style; reading them without it would
    // shift every item after them.
    if (t.Style & DS_SETFONT) {
        t.PointSize = word();
        t.Font = text();
    }
    for (WORD i = 0; i < count; ++i) {
        // Rounds the offset from the template's start up to a multiple of four: 54 becomes 56, and
        // 56 stays 56.
        p = data + ((p - data + 3) & ~3);
        TemplateItem item = {};
        item.Style = dword();
        // The item's extended style, read only to get past it.
        dword();
        item.X = static_cast<short>(word());
        item.Y = static_cast<short>(word());
        item.Width = static_cast<short>(word());
        item.Height = static_cast<short>(word());
        item.Id = word();
        WORD atom = 0;
        item.ClassName = nameOrNumber(atom);
        // In the order of the class atoms 0x80, 0x81 and 0x82, so the atom less 0x80 is the index:
        // 0x81 gives Edit. Another atom would leave the name empty.
        const wchar_t* const standard[] = {L"Button", L"Edit", L"Static"};
        if (atom >= 0x80 && atom <= 0x82) {
            item.ClassName = standard[atom - 0x80];
        }
        item.Text = nameOrNumber(item.TextOrdinal);
        // The call moves p past the length word before the length is added, because C++17
        // evaluates the right side of += first.
        p += word(); // creation data
        t.Items.push_back(item);
    }
    return t;
}

TEST_F(DialogWineTest, TemplateGivesEveryControlInTabOrder) {
    // Asks for the Japanese resource by language, so a template under another language alone would
    // not satisfy the test.
    HRSRC found =
        FindResourceExA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5) /* RT_DIALOG */,
                        MAKEINTRESOURCEA(IDD_MAIN), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    ASSERT_NE(found, nullptr) << "dialog 107 in Japanese";
    // The memory belongs to the loaded module and is not freed here. ReadDialogTemplate copies
    // what it needs into its result.
    const DialogTemplate dialog =
        ReadDialogTemplate(static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found))));
    EXPECT_EQ(dialog.Style,
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                 DS_SETFONT | DS_CENTER | DS_SETFOREGROUND));
    EXPECT_EQ(dialog.Width, 235);
    EXPECT_EQ(dialog.Height, 175);
    EXPECT_FALSE(dialog.HasMenu);
    EXPECT_FALSE(dialog.HasClass);
    EXPECT_EQ(dialog.Caption, L"Tavik");
    EXPECT_EQ(dialog.PointSize, 9);
    EXPECT_EQ(dialog.Font, L"ＭＳ Ｐゴシック");

    // The rows share these pointers, so the loop below can tell an edit field by comparing c.Class
    // with edit, without comparing strings.
    const wchar_t *button = L"Button", *edit = L"Edit", *label = L"Static";
    const DWORD shown = WS_CHILD | WS_VISIBLE;
    // ES_NUMBER is not part of the style, so the refusal of letters in the size fields has to come
    // from the program and not from the control.
    const DWORD field = shown | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const struct {
        WORD Id;
        const wchar_t* Class;
        DWORD Style;
        short X, Y, Width, Height;
        const wchar_t* Text; // null: checked below
    } controls[] = {
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 5, 5, 55, 15, L"保存ファイル名(&F)"},
        {IDC_SAVEFILE, edit, field, 65, 5, 124, 12, L""},
        {IDC_BROWSE, button, shown | BS_PUSHBUTTON | WS_TABSTOP, 192, 5, 33, 15, L"参照(&B)..."},
        {0xFFFF, button, shown | BS_GROUPBOX, 5, 25, 125, 90, L"日本語フォント(&D)"},
        {IDC_DBCS, button, shown | BS_AUTOCHECKBOX | WS_TABSTOP, 15, 40, 95, 15,
         L"日本語フォントも出力(&J)"},
        {IDC_VERTICAL, button, shown | BS_AUTOCHECKBOX | WS_TABSTOP, 15, 60, 100, 15,
         L"縦書きフォントも対象とする(&V)"},
        {IDC_ADDSAMPLE_LABEL, label, shown | SS_LEFT | WS_GROUP, 15, 80, 70, 10,
         L"追加サンプル文字列(&A)"},
        {IDC_ADDSAMPLE, edit, field, 15, 90, 105, 12, L""},
        {0xFFFF, button, shown | BS_GROUPBOX, 135, 25, 90, 55, L"フォントの大きさ(&O)"},
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 145, 40, 40, 10, L"フォント名(&N)"},
        {IDC_NAMESIZE, edit, field, 190, 40, 20, 12, L""},
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 145, 55, 35, 10, L"サンプル(&S)"},
        {IDC_SAMPLESIZE, edit, field, 190, 55, 20, 12, L""},
        {IDC_DEFAULTS, button, shown | BS_PUSHBUTTON | WS_TABSTOP, 15, 120, 50, 15, L"標準値(&T)"},
        {IDC_CLEARSAVED, button, shown | BS_PUSHBUTTON | WS_TABSTOP, 70, 120, 55, 15,
         L"保存値クリア(&L)"},
        {IDOK, button, shown | BS_DEFPUSHBUTTON | WS_TABSTOP, 175, 100, 50, 15, L"実行(&G)"},
        {IDCANCEL, button, shown | BS_PUSHBUTTON | WS_TABSTOP, 175, 120, 50, 15, L"閉じる(&C)"},
        {0xFFFF, label, shown | SS_BLACKRECT, 5, 140, 220, 1, L""},
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 120, 145, 80, 8, Wide(TAVIK_VERSION_LINE)},
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 55, 155, 144, 8, nullptr},
        {0xFFFF, label, shown | SS_ICON | SS_SUNKEN | WS_BORDER, 205, 145, 20, 20, nullptr},
    };
    // The loop uses one index for both lists, so a difference in length has to stop the test here.
    ASSERT_EQ(dialog.Items.size(), std::size(controls));

    // The dialog built from it: the same controls in the same order, placed as the template
    // says, with their texts read back through the Japanese code page.
    Open();
    // The first child belongs to the template's first item and GW_HWNDNEXT leads to the next, so
    // the windows can be walked in step with the table.
    HWND child = GetWindow(Dialog, GW_CHILD);
    HWND iconControl = nullptr;
    for (size_t i = 0; i < std::size(controls); ++i) {
        const auto& c = controls[i];
        const TemplateItem& item = dialog.Items[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(item.Id, c.Id);
        EXPECT_EQ(_wcsicmp(item.ClassName.c_str(), c.Class), 0) << item.ClassName.size();
        EXPECT_EQ(item.Style, c.Style) << std::hex << item.Style;
        EXPECT_EQ(item.X, c.X);
        EXPECT_EQ(item.Y, c.Y);
        EXPECT_EQ(item.Width, c.Width);
        EXPECT_EQ(item.Height, c.Height);
        if (c.Text != nullptr) {
            EXPECT_EQ(item.Text, c.Text);
        }

        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), static_cast<int>(c.Id));
        // Width and height sit in right and bottom, which therefore come back as a size in pixels
        // and not as an edge. Scaling left plus width as one number could round differently.
        RECT place = {c.X, c.Y, c.Width, c.Height}; // each field scaled on its own
        MapDialogRect(Dialog, &place);
        RECT actual;
        GetWindowRect(child, &actual);
        // Turns the two corners from screen to client coordinates of the dialog, the system in
        // which the template places its controls.
        MapWindowPoints(nullptr, Dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, place.left);
        EXPECT_EQ(actual.top, place.top);
        if (i != 20) { // the icon control takes the icon's size
            EXPECT_EQ(actual.right - actual.left, place.right);
            EXPECT_EQ(actual.bottom - actual.top, place.bottom);
        }
        // Edit fields are left out because opening has already filled them with the defaults,
        // while the template's text for them is empty.
        if (c.Class != edit && c.Text != nullptr) {
            char ansi[256] = {};
            WideCharToMultiByte(932, 0, c.Text, -1, ansi, sizeof ansi, nullptr, nullptr);
            EXPECT_EQ(WindowTextW(child), c.Text);
            EXPECT_EQ(WindowTextA(child), ansi);
        }
        // After the last pass this is the window of row 20, the icon control.
        iconControl = child;
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // A window left over here would be a control the table does not list.
    EXPECT_EQ(child, nullptr);

    // Rows 19 and 20 have no text in the table. The first is checked for parts of its text, the
    // second for the number of its icon resource.
    const std::wstring& notice = dialog.Items[19].Text;
    EXPECT_NE(notice.find(L"Brelmwick"), std::wstring::npos);
    EXPECT_NE(notice.find(L"2026"), std::wstring::npos);
    EXPECT_EQ(dialog.Items[20].TextOrdinal, IDI_MAIN);
    EXPECT_NE(SendMessageA(iconControl, STM_GETICON, 0, 0), 0) << "the icon control shows it";

    // The dialog itself: title, class, font, size and icons.
    EXPECT_EQ(WindowTextA(Dialog), "Tavik");
    char className[32] = {};
    GetClassNameA(Dialog, className, sizeof className);
    // The system's own dialog class, which fits a template that names no class.
    EXPECT_STREQ(className, "#32770");
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageA(Dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"ＭＳ Ｐゴシック");
    // The template's size covers the client area alone, so it is compared with the client
    // rectangle and not with the window including its caption.
    RECT size = {0, 0, 235, 175};
    MapDialogRect(Dialog, &size);
    RECT client;
    GetClientRect(Dialog, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    EXPECT_NE(SendMessageA(Dialog, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(Dialog, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(DialogWineTest, IconHoldsA32And16PixelImageOf16Colours) {
    HRSRC found = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN),
                                MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */);
    ASSERT_NE(found, nullptr);
    const BYTE* group = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(group, nullptr);
    // The low byte of the third word in the header, after the reserved word and the type.
    ASSERT_EQ(group[4], 2); // image count
    const int sizes[] = {32, 16};
    for (int i = 0; i < 2; ++i) {
        // The header takes 6 bytes and each entry 14, so the second entry starts at byte 20. Entry
        // byte 6 is the low byte of the bits per pixel, and 4 bits make the 16 colours.
        const BYTE* entry = group + 6 + 14 * i; // width, height, colours, reserved, planes, bits
        EXPECT_EQ(entry[0], sizes[i]);
        EXPECT_EQ(entry[1], sizes[i]);
        EXPECT_EQ(entry[2], 16);
        EXPECT_EQ(entry[6], 4);
    }
}

TEST_F(DialogWineTest, FirstStartShowsTheDefaults) {
    Open();
    ExpectDefaultsShown();
    // The limits stop typing: a fourth digit is refused.
    PasteOver(IDC_NAMESIZE, "123");
    Type(IDC_NAMESIZE, "4");
    EXPECT_EQ(ItemText(Dialog, IDC_NAMESIZE), "123");
    EXPECT_FALSE(StoreExists()); // opening writes nothing
}

TEST_F(DialogWineTest, RunWithTheDefaultsWritesTheFileAndStoresSixValues) {
    Open();
    // No window is expected. If a message box does appear, the watcher closes it, so the test
    // fails on seen instead of hanging in the click.
    const auto seen = WhileWatching(
        [&] { Click(IDOK); }, [](const SeenWindow& w) { PostMessageA(w.Window, WM_CLOSE, 0, 0); });
    EXPECT_TRUE(seen.empty()) << "a successful run shows nothing";
    EXPECT_EQ(ReadFile("tk.rtf").rfind("{\\rtf1", 0), 0u);
    EXPECT_TRUE(Enabled(IDOK));
    // Name size, sample size, path, Japanese, vertical and sample, in the order in which the store
    // is read back.
    const std::vector<RawValue> expected = {Number(11), Number(18), Text("tk.rtf"),
                                            Number(0),  Number(0),  Text("")};
    EXPECT_EQ(ReadStore(), expected);
}

TEST_F(DialogWineTest, FailedRunShowsOneMessageBoxAndLeavesTheRegistry) {
    WriteStore(12, 20, "before.rtf", 1, 0, MsJapanese);
    const std::vector<RawValue> before = ReadStore();
    Open();
    SetDlgItemTextA(Dialog, IDC_SAVEFILE, "no-such-folder\\tk.rtf");
    // A valid change next to the bad path: the failed run must not store the 14 either.
    SetDlgItemTextA(Dialog, IDC_NAMESIZE, "14");
    const auto seen =
        WhileWatching([&] { Click(IDOK); },
                      [](const SeenWindow& w) { PostMessageA(w.Window, WM_COMMAND, IDOK, 0); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Caption, "Tavik");
    EXPECT_FALSE(seen[0].ShowsIcon);
    // A single static control means that the message is the box's whole content, with no icon
    // beside it.
    ASSERT_EQ(seen[0].Statics.size(), 1u);
    EXPECT_EQ(seen[0].Statics[0], CannotCreate);
    EXPECT_EQ(ReadStore(), before);
    EXPECT_TRUE(Enabled(IDOK));

    // The next successful run stores all six again.
    SetDlgItemTextA(Dialog, IDC_SAVEFILE, "tk.rtf");
    Click(IDOK);
    // The path and the 14 come from the fields as edited; 20, the Japanese tick and the sample are
    // the values loaded at opening, which the failed run left in place.
    const std::vector<RawValue> after = {Number(14), Number(20), Text("tk.rtf"),
                                         Number(1),  Number(0),  Text(MsJapanese)};
    EXPECT_EQ(ReadStore(), after);
}

TEST_F(DialogWineTest, JapaneseBoxDrivesVerticalAndSample) {
    Open();
    Click(IDC_DBCS);
    EXPECT_EQ(Checked(IDC_DBCS), 1u);
    EXPECT_TRUE(Enabled(IDC_VERTICAL));
    EXPECT_TRUE(Enabled(IDC_ADDSAMPLE));
    EXPECT_TRUE(Enabled(IDC_ADDSAMPLE_LABEL));
    Click(IDC_VERTICAL);
    Type(IDC_ADDSAMPLE, MsJapanese);
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), MsJapanese); // typed double-byte text stays

    // Unticking Japanese does more than disable the dependent controls: it also empties the sample
    // and unticks vertical.
    Click(IDC_DBCS);
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), "");
    EXPECT_FALSE(Enabled(IDC_ADDSAMPLE));
    EXPECT_FALSE(Enabled(IDC_ADDSAMPLE_LABEL));
    EXPECT_FALSE(Enabled(IDC_VERTICAL));
    EXPECT_EQ(Checked(IDC_VERTICAL), 0u);

    // Ticking again enables the controls but does not bring back the sample that was there before.
    Click(IDC_DBCS);
    EXPECT_TRUE(Enabled(IDC_ADDSAMPLE));
    EXPECT_TRUE(Enabled(IDC_VERTICAL));
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), "");
}

TEST_F(DialogWineTest, StoredJapaneseSampleComesBackWholeAndIsStoredAgain) {
    WriteStore(10, 16, "tk.rtf", 1, 1, JapaneseSample);
    // Taken before the run, which writes the values again; the comparison at the end covers every
    // stored byte of the sample.
    const std::vector<RawValue> stored = ReadStore();
    Open();
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), JapaneseSample);
    EXPECT_EQ(Checked(IDC_DBCS), 1u);
    EXPECT_EQ(Checked(IDC_VERTICAL), 1u);
    EXPECT_TRUE(Enabled(IDC_VERTICAL));
    EXPECT_TRUE(Enabled(IDC_ADDSAMPLE));
    EXPECT_EQ(ItemText(Dialog, IDC_NAMESIZE), "10");
    EXPECT_EQ(ItemText(Dialog, IDC_SAMPLESIZE), "16");
    Click(IDOK);
    EXPECT_EQ(ReadStore(), stored);
}

TEST_F(DialogWineTest, DefaultsLeaveTheStoreAndClearLeavesTheFields) {
    WriteStore(30, 40, "mine.rtf", 1, 1, "abc");
    const std::vector<RawValue> stored = ReadStore();
    Open();
    EXPECT_EQ(ItemText(Dialog, IDC_SAVEFILE), "mine.rtf");
    Click(IDC_DEFAULTS);
    ExpectDefaultsShown();
    EXPECT_EQ(ReadStore(), stored);

    SetDlgItemTextA(Dialog, IDC_SAVEFILE, "kept.rtf");
    // Closes a box if one appears, so an unexpected question shows up in seen and does not block
    // the click.
    const auto seen =
        WhileWatching([&] { Click(IDC_CLEARSAVED); },
                      [](const SeenWindow& w) { PostMessageA(w.Window, WM_CLOSE, 0, 0); });
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(StoreExists());
    HKEY maker = nullptr;
    // Clearing removes the program's own key and leaves the key above it.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, MakerKey, 0, KEY_READ, &maker), ERROR_SUCCESS);
    RegCloseKey(maker);
    EXPECT_EQ(ItemText(Dialog, IDC_SAVEFILE), "kept.rtf");
    // This 11 comes from the click on Defaults; the stored size was 30.
    EXPECT_EQ(ItemText(Dialog, IDC_NAMESIZE), "11");
}

// All cases share one dialog and build on each other, so their order matters. Run needs both sizes
// and the path: the 0 in the sample size is tried while the name size holds the 9 of the case
// before.
TEST_F(DialogWineTest, SizeFilterAndRunReadiness) {
    Open();
    struct Case {
        const char* Name;
        int Field;
        bool Paste; // else typed after emptying the field
        std::string Input;
        // What the filter leaves. It cuts at the first character that is no digit and does not
        // close the gap: 1a2 becomes 1, not 12.
        std::string Shown;
        bool RunEnabled;
    } cases[] = {
        {"pasted 1a2 leaves 1", IDC_NAMESIZE, true, "1a2", "1", true},
        {"12 stays", IDC_NAMESIZE, false, "12", "12", true},
        {"a letter typed third goes", IDC_SAMPLESIZE, false, "12b", "12", true},
        {"empty disables Run", IDC_NAMESIZE, true, "", "", false},
        {"typing 9 enables it again", IDC_NAMESIZE, false, "9", "9", true},
        {"0 disables Run", IDC_SAMPLESIZE, true, "0", "0", false},
        {"a full-width digit is no digit", IDC_SAMPLESIZE, true, "\x82\x50", "", false},
        {"a digit enables Run again", IDC_SAMPLESIZE, false, "7", "7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Paste) {
            PasteOver(c.Field, c.Input);
        } else {
            PasteOver(c.Field, "");
            Type(c.Field, c.Input);
        }
        EXPECT_EQ(ItemText(Dialog, c.Field), c.Shown);
        EXPECT_EQ(Enabled(IDOK), c.RunEnabled);
    }
    // Both sizes are valid by now, 9 and 7, so the empty path is the only thing that can disable
    // Run.
    PasteOver(IDC_SAVEFILE, "");
    EXPECT_FALSE(Enabled(IDOK));
    PasteOver(IDC_SAVEFILE, "x.rtf");
    EXPECT_TRUE(Enabled(IDOK));
}

TEST_F(DialogWineTest, EnterWhileRunIsDisabledDoesNothing) {
    Open();
    PasteOver(IDC_SAVEFILE, "");
    ASSERT_FALSE(Enabled(IDOK));
    SetFocus(Item(IDC_NAMESIZE));
    // Posted and not sent, because only a message taken from the queue passes through
    // IsDialogMessageA, which makes Enter a command.
    PostMessageA(Item(IDC_NAMESIZE), WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    // However the dialog manager passes it on, Run with its disabled button does nothing.
    SendMessageA(Dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(IDOK)));
    EXPECT_FALSE(StoreExists());
    EXPECT_FALSE(std::ifstream("tk.rtf").good());
    EXPECT_FALSE(Enabled(IDOK));

    // With the path back, Enter runs.
    PasteOver(IDC_SAVEFILE, "tk.rtf");
    SetFocus(Item(IDC_NAMESIZE));
    PostMessageA(Item(IDC_NAMESIZE), WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    // The stored job is the sign that this time the run took place.
    EXPECT_TRUE(StoreExists());
}

TEST_F(DialogWineTest, AdditionalSampleRefusesDoubleByteTextWhileJapaneseIsOff) {
    Open();
    ASSERT_EQ(Checked(IDC_DBCS), 0u);
    // The field is disabled at this point, but setting its text from the program still works. The
    // text is cut at the first double-byte character, so the cd after it goes as well.
    SetDlgItemTextA(Dialog, IDC_ADDSAMPLE, ("ab" + MsJapanese + "cd").c_str());
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), "ab");

    Click(IDC_DBCS);
    SetDlgItemTextA(Dialog, IDC_ADDSAMPLE, ("ab" + MsJapanese + "cd").c_str());
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), "ab" + MsJapanese + "cd");

    // The field takes 64 characters; 40 double-byte ones would not fit the 64-byte sample
    // buffer: the field keeps the 31 that do, never half a character.
    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty += "\x8a\xbf"; // 漢
    }
    PasteOver(IDC_ADDSAMPLE, forty);
    // 31 characters take 62 bytes and 63 with the terminator; a 32nd would need 65.
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), forty.substr(0, 62));
}

TEST_F(DialogWineTest, SizeFieldsCloseAnOpenInputMethodWhileFocused) {
    Open();
    struct Case {
        const char* Name;
        int Size;
        // The input method's state in the path field before the size field gets the focus, and
        // again after the focus returns.
        BOOL OpenBefore;
    } cases[] = {
        {"sample size, open", IDC_SAMPLESIZE, TRUE},
        {"name size, open", IDC_NAMESIZE, TRUE},
        {"name size, closed", IDC_NAMESIZE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetFocus(Item(IDC_SAVEFILE));
        ASSERT_EQ(GetFocus(), Item(IDC_SAVEFILE));
        // Set while the path field has the focus, so that moving to the size field is what has to
        // close it.
        SetOpen(IDC_SAVEFILE, c.OpenBefore);
        ASSERT_EQ(IsOpen(IDC_SAVEFILE), c.OpenBefore);

        SetFocus(Item(c.Size));
        ASSERT_EQ(GetFocus(), Item(c.Size));
        EXPECT_FALSE(IsOpen(c.Size));

        SetFocus(Item(IDC_SAVEFILE));
        // Leaving the size field restores the earlier state: an open input method opens again, and
        // the closed one of the last case stays closed.
        EXPECT_EQ(IsOpen(IDC_SAVEFILE), c.OpenBefore);
    }
}

TEST_F(DialogWineTest, BrowseOpensSaveAsWithTheRtfFilter) {
    // The confirmed choice is shown as a full path in this folder, so the folder has to be known
    // before the chooser opens.
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    Open();
    SetDlgItemTextA(Dialog, IDC_SAVEFILE, "start.rtf");
    struct Case {
        const char* Name;
        bool Confirm;
        std::string Shown;
    } cases[] = {
        {"cancel leaves the field", false, "start.rtf"},
        {"a typed name gets the rtf extension", true, std::string(folder) + "\\chosen.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Filled by the watcher while the chooser is open and compared after it has closed, so
        // they live outside the callback.
        std::string filter, initialName;
        const auto seen = WhileWatching(
            [&] { Click(IDC_BROWSE); },
            [&](const SeenWindow& w) {
                // The list of file types. The selected entry is read, which is the one the chooser
                // offers at the start.
                HWND types = GetDlgItem(w.Window, cmb1);
                char text[256] = {};
                const LRESULT chosen = SendMessageA(types, CB_GETCURSEL, 0, 0);
                SendMessageA(types, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text));
                filter = text;
                // The file name box: an edit inside a combo box, all numbered cmb13.
                HWND name = GetDlgItem(w.Window, cmb13);
                initialName = WindowTextA(name);
                if (c.Confirm) {
                    // The callback captures nothing, so it returns the edit window through the
                    // address passed as its LPARAM.
                    HWND typed = nullptr;
                    EnumChildWindows(
                        name,
                        [](HWND child, LPARAM found) -> BOOL {
                            char className[16] = {};
                            GetClassNameA(child, className, sizeof className);
                            if (lstrcmpiA(className, "Edit") == 0) {
                                *reinterpret_cast<HWND*>(found) = child;
                            }
                            return TRUE;
                        },
                        reinterpret_cast<LPARAM>(&typed));
                    ASSERT_NE(typed, nullptr);
                    // Typed without an extension, so the .rtf in the expected path can only have
                    // been added.
                    SetWindowTextA(typed, "chosen");
                    // Posted, so the callback can return before the chooser acts on the button and
                    // closes.
                    PostMessageA(w.Window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(w.Window, IDOK)));
                } else {
                    PostMessageA(w.Window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(w.Window, IDCANCEL)));
                }
            });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(filter, RtfFilter);
        EXPECT_EQ(initialName, "start.rtf");
        EXPECT_EQ(ItemText(Dialog, IDC_SAVEFILE), c.Shown);
        // A file chooser can change the process's current folder, on which the next case and the
        // removal of tk.rtf in TearDown depend.
        SetCurrentDirectoryA(folder);
    }
}

TEST_F(DialogWineTest, CloseEscapeAndTheCloseBoxEndTheDialog) {
    const struct {
        const char* Name;
        // Takes the fixture as an argument, so the lambdas need no capture to reach its dialog and
        // helpers.
        std::function<void(DialogWineTest&)> Do;
    } ways[] = {
        {"Close", [](DialogWineTest& t) { t.Click(IDCANCEL); }},
        {"Escape",
         [](DialogWineTest& t) {
             SetFocus(t.Item(IDC_SAVEFILE));
             // Escape has to pass through Pump to become the Cancel command, as Enter does for
             // Run.
             PostMessageA(t.Item(IDC_SAVEFILE), WM_KEYDOWN, VK_ESCAPE, 1);
             t.Pump();
         }},
        {"close box",
         [](DialogWineTest& t) {
             SendMessageA(t.Dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
             t.Pump(); // the dialog manager posts the Cancel command
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        Open();
        ASSERT_TRUE(IsWindowVisible(Dialog));
        way.Do(*this);
        EXPECT_FALSE(IsWindowVisible(Dialog)); // EndDialog hides it; the loop's caller gets 0
        // EndDialog does not destroy a modeless dialog, so each pass removes its own window before
        // the next Open; the null keeps TearDown from destroying it again.
        DestroyWindow(Dialog);
        Dialog = nullptr;
    }
    EXPECT_FALSE(StoreExists()); // nothing is saved on the way out
}

} // namespace
