// The real dialog template and procedure in this process, under Wine with a virtual display
// and the Japanese code page: what a user sees and what reaches the registry and the disk.

#include "wine_dialog_support.h"

#include "resources/resource_ids.h"
#include "ui/main_dialog_win32.h"

#include <gtest/gtest.h>

#include <dlgs.h>
#include <imm.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Code page 932 texts.
const std::string CannotCreate =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xc5"
    "\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42";    // ファイルを作成できません。
const std::string MsJapanese = "\x82\x6c\x82\x72"; // ＭＳ
const std::string JapaneseSample = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x54\x83\x93\x83\x76"
                                   "\x83\x8b ABC"; // 日本語のサンプル ABC
const std::string RtfFilter = "\x83\x8a\x83\x62\x83\x60\x83\x65\x83\x4c\x83\x58\x83\x67\x8c\x60"
                              "\x8e\xae (*.rtf)"; // リッチテキスト形式 (*.rtf)

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DialogWineTest : public ::testing::Test {
protected:
    HWND Dialog = nullptr;

    void SetUp() override {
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

    void Open() {
        AppInstance = GetModuleHandleA(nullptr);
        Dialog =
            CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
        ASSERT_NE(Dialog, nullptr) << "no display? run through scripts/with-wine.sh";
    }
    HWND Item(int id) { return GetDlgItem(Dialog, id); }
    bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
    UINT Checked(int id) { return IsDlgButtonChecked(Dialog, id); }
    void Click(int id) { SendMessageA(Item(id), BM_CLICK, 0, 0); }
    // A paste over the whole text, as the user does it: the field's limit applies.
    void PasteOver(int id, const std::string& text) {
        SendMessageA(Item(id), EM_SETSEL, 0, -1);
        SendMessageA(Item(id), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Type(int id, const std::string& text) {
        for (unsigned char c : text) {
            SendMessageA(Item(id), WM_CHAR, c, 1);
        }
    }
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

TEST_F(DialogWineTest, TemplateGivesEveryControlInTabOrder) {
    Open();
    struct Expected {
        int Id;
        const char* Class;
        DWORD Style; // beyond WS_CHILD and WS_VISIBLE
        RECT Place;  // dialog units: left, top, width, height
        const wchar_t* Text;
    } controls[] = {
        {0xFFFF, "Static", SS_LEFT | WS_GROUP, {5, 5, 55, 15}, L"保存ファイル名(&F)"},
        {IDC_SAVEFILE, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, {65, 5, 124, 12}, L""},
        {IDC_BROWSE, "Button", BS_PUSHBUTTON | WS_TABSTOP, {192, 5, 33, 15}, L"参照(&B)..."},
        {0xFFFF, "Button", BS_GROUPBOX, {5, 25, 125, 90}, L"日本語フォント(&D)"},
        {IDC_DBCS,
         "Button",
         BS_AUTOCHECKBOX | WS_TABSTOP,
         {15, 40, 95, 15},
         L"日本語フォントも出力(&J)"},
        {IDC_VERTICAL,
         "Button",
         BS_AUTOCHECKBOX | WS_TABSTOP,
         {15, 60, 100, 15},
         L"縦書きフォントも対象とする(&V)"},
        {IDC_ADDSAMPLE_LABEL,
         "Static",
         SS_LEFT | WS_GROUP,
         {15, 80, 70, 10},
         L"追加サンプル文字列(&A)"},
        {IDC_ADDSAMPLE, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, {15, 90, 105, 12}, L""},
        {0xFFFF, "Button", BS_GROUPBOX, {135, 25, 90, 55}, L"フォントの大きさ(&O)"},
        {0xFFFF, "Static", SS_LEFT | WS_GROUP, {145, 40, 40, 10}, L"フォント名(&N)"},
        {IDC_NAMESIZE, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, {190, 40, 20, 12}, nullptr},
        {0xFFFF, "Static", SS_LEFT | WS_GROUP, {145, 55, 35, 10}, L"サンプル(&S)"},
        {IDC_SAMPLESIZE,
         "Edit",
         ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
         {190, 55, 20, 12},
         nullptr},
        {IDC_DEFAULTS, "Button", BS_PUSHBUTTON | WS_TABSTOP, {15, 120, 50, 15}, L"標準値(&T)"},
        {IDC_CLEARSAVED,
         "Button",
         BS_PUSHBUTTON | WS_TABSTOP,
         {70, 120, 55, 15},
         L"保存値クリア(&L)"},
        {IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, {175, 100, 50, 15}, L"実行(&G)"},
        {IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, {175, 120, 50, 15}, L"閉じる(&C)"},
        {0xFFFF, "Static", SS_BLACKRECT, {5, 140, 220, 1}, L""},
        {0xFFFF, "Static", SS_LEFT | WS_GROUP, {140, 145, 60, 8}, L"Tavik\tVersion 1.0"},
        {0xFFFF, "Static", SS_LEFT | WS_GROUP, {55, 155, 144, 8}, nullptr},
        {0xFFFF, "Static", SS_ICON | SS_SUNKEN | WS_BORDER, {205, 145, 20, 20}, nullptr},
    };
    std::vector<HWND> children;
    HWND child = GetWindow(Dialog, GW_CHILD);
    for (const Expected& c : controls) {
        SCOPED_TRACE(c.Id);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), c.Id);
        char className[32] = {};
        GetClassNameA(child, className, sizeof className);
        EXPECT_STRCASEEQ(className, c.Class);
        // The button kinds share the low bits; the rest of the style must match exactly.
        const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        const DWORD compared = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_BORDER |
                               SS_SUNKEN | ES_AUTOHSCROLL | 0x1F;
        EXPECT_EQ(style & compared, (WS_CHILD | WS_VISIBLE | c.Style) & compared)
            << std::hex << style;
        RECT expected = {c.Place.left, c.Place.top, c.Place.left + c.Place.right,
                         c.Place.top + c.Place.bottom};
        MapDialogRect(Dialog, &expected);
        RECT actual;
        GetWindowRect(child, &actual);
        MapWindowPoints(nullptr, Dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        EXPECT_EQ(actual.bottom, expected.bottom);
        if (c.Text != nullptr) {
            EXPECT_EQ(WindowTextW(child), c.Text);
        }
        children.push_back(child);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);
    ASSERT_EQ(children.size(), 21u);

    const std::string notice = WindowTextA(children[19]);
    EXPECT_NE(notice.find("Brelmwick"), std::string::npos) << notice;
    EXPECT_NE(notice.find("2026"), std::string::npos) << notice;

    // The dialog itself: title, styles, font, size, language and icons.
    EXPECT_EQ(WindowTextA(Dialog), "Tavik");
    char className[32] = {};
    GetClassNameA(Dialog, className, sizeof className);
    EXPECT_STREQ(className, "#32770");
    const DWORD style = static_cast<DWORD>(GetWindowLongA(Dialog, GWL_STYLE));
    const DWORD wanted = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    EXPECT_EQ(style & wanted, wanted);
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageA(Dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"ＭＳ Ｐゴシック");
    RECT size = {0, 0, 235, 175};
    MapDialogRect(Dialog, &size);
    RECT client;
    GetClientRect(Dialog, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    EXPECT_NE(FindResourceExA(AppInstance, MAKEINTRESOURCEA(5) /* RT_DIALOG */,
                              MAKEINTRESOURCEA(IDD_MAIN),
                              MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)),
              nullptr);
    EXPECT_NE(SendMessageA(Dialog, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(Dialog, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(DialogWineTest, IconHoldsA32And16PixelImageOf16Colours) {
    HRSRC found = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN),
                                MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */);
    ASSERT_NE(found, nullptr);
    const BYTE* group = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group[4], 2); // image count
    const int sizes[] = {32, 16};
    for (int i = 0; i < 2; ++i) {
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
    const auto seen = WhileWatching(
        [&] { Click(IDOK); }, [](const SeenWindow& w) { PostMessageA(w.Window, WM_CLOSE, 0, 0); });
    EXPECT_TRUE(seen.empty()) << "a successful run shows nothing";
    EXPECT_EQ(ReadFile("tk.rtf").rfind("{\\rtf1", 0), 0u);
    EXPECT_TRUE(Enabled(IDOK));
    const std::vector<RawValue> expected = {Number(11), Number(18), Text("tk.rtf"),
                                            Number(0),  Number(0),  Text("")};
    EXPECT_EQ(ReadStore(), expected);
}

TEST_F(DialogWineTest, FailedRunShowsOneMessageBoxAndLeavesTheRegistry) {
    WriteStore(12, 20, "before.rtf", 1, 0, MsJapanese);
    const std::vector<RawValue> before = ReadStore();
    Open();
    SetDlgItemTextA(Dialog, IDC_SAVEFILE, "no-such-folder\\tk.rtf");
    SetDlgItemTextA(Dialog, IDC_NAMESIZE, "14");
    const auto seen =
        WhileWatching([&] { Click(IDOK); },
                      [](const SeenWindow& w) { PostMessageA(w.Window, WM_COMMAND, IDOK, 0); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Caption, "Tavik");
    ASSERT_EQ(seen[0].Statics.size(), 1u) << "no icon, one text";
    EXPECT_EQ(seen[0].Statics[0], CannotCreate);
    EXPECT_EQ(ReadStore(), before);
    EXPECT_TRUE(Enabled(IDOK));

    // The next successful run stores all six again.
    SetDlgItemTextA(Dialog, IDC_SAVEFILE, "tk.rtf");
    Click(IDOK);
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

    Click(IDC_DBCS);
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), "");
    EXPECT_FALSE(Enabled(IDC_ADDSAMPLE));
    EXPECT_FALSE(Enabled(IDC_ADDSAMPLE_LABEL));
    EXPECT_FALSE(Enabled(IDC_VERTICAL));
    EXPECT_EQ(Checked(IDC_VERTICAL), 0u);

    Click(IDC_DBCS);
    EXPECT_TRUE(Enabled(IDC_ADDSAMPLE));
    EXPECT_TRUE(Enabled(IDC_VERTICAL));
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), "");
}

TEST_F(DialogWineTest, StoredJapaneseSampleComesBackWholeAndIsStoredAgain) {
    WriteStore(10, 16, "tk.rtf", 1, 1, JapaneseSample);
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
    const auto seen =
        WhileWatching([&] { Click(IDC_CLEARSAVED); },
                      [](const SeenWindow& w) { PostMessageA(w.Window, WM_CLOSE, 0, 0); });
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(StoreExists());
    HKEY maker = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, MakerKey, 0, KEY_READ, &maker), ERROR_SUCCESS);
    RegCloseKey(maker);
    EXPECT_EQ(ItemText(Dialog, IDC_SAVEFILE), "kept.rtf");
    EXPECT_EQ(ItemText(Dialog, IDC_NAMESIZE), "11");
}

TEST_F(DialogWineTest, SizeFilterAndRunReadiness) {
    Open();
    struct Case {
        const char* Name;
        int Field;
        bool Paste; // else typed after emptying the field
        std::string Input;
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
    EXPECT_TRUE(StoreExists());
}

TEST_F(DialogWineTest, AdditionalSampleRefusesDoubleByteTextWhileJapaneseIsOff) {
    Open();
    ASSERT_EQ(Checked(IDC_DBCS), 0u);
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
    EXPECT_EQ(ItemText(Dialog, IDC_ADDSAMPLE), forty.substr(0, 62));
}

TEST_F(DialogWineTest, SizeFieldsCloseAnOpenInputMethodWhileFocused) {
    Open();
    struct Case {
        const char* Name;
        int Size;
        BOOL OpenBefore;
    } cases[] = {
        {"sample size, open", IDC_SAMPLESIZE, TRUE},
        {"name size, open", IDC_NAMESIZE, TRUE},
        {"name size, closed", IDC_NAMESIZE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetFocus(Item(IDC_SAVEFILE));
        HIMC context = ImmGetContext(Item(IDC_SAVEFILE));
        ASSERT_NE(context, nullptr);
        ImmSetOpenStatus(context, c.OpenBefore);
        ImmReleaseContext(Item(IDC_SAVEFILE), context);

        SetFocus(Item(c.Size));
        context = ImmGetContext(Item(c.Size));
        EXPECT_FALSE(ImmGetOpenStatus(context));
        ImmReleaseContext(Item(c.Size), context);

        SetFocus(Item(IDC_ADDSAMPLE));
        context = ImmGetContext(Item(IDC_ADDSAMPLE));
        EXPECT_EQ(ImmGetOpenStatus(context), c.OpenBefore);
        ImmReleaseContext(Item(IDC_ADDSAMPLE), context);
    }
}

TEST_F(DialogWineTest, BrowseOpensSaveAsWithTheRtfFilter) {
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
        std::string filter, initialName;
        const auto seen = WhileWatching(
            [&] { Click(IDC_BROWSE); },
            [&](const SeenWindow& w) {
                HWND types = GetDlgItem(w.Window, cmb1);
                char text[256] = {};
                const LRESULT chosen = SendMessageA(types, CB_GETCURSEL, 0, 0);
                SendMessageA(types, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text));
                filter = text;
                initialName = WindowTextA(GetDlgItem(w.Window, edt1));
                if (c.Confirm) {
                    SetWindowTextA(GetDlgItem(w.Window, edt1), "chosen");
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
        SetCurrentDirectoryA(folder);
    }
}

TEST_F(DialogWineTest, CloseEndsTheDialog) {
    Open();
    Click(IDCANCEL);
    EXPECT_FALSE(IsWindowVisible(Dialog)); // EndDialog hides it; the loop's caller gets 0
}

} // namespace
