// Dialog 107 as the resource holds it in each language and as the dialog manager builds it,
// under Wine with a virtual display. Its behaviour is the rule suite's.

#include "wine_dialog_support.h"

#include "resources/resource_ids.h"
#include "resources/version.h"
#include "ui/main_dialog_win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

#define WIDE_LITERAL(text) L##text
#define Wide(text) WIDE_LITERAL(text)

class TemplateWineTest : public ::testing::Test {
public:
    HWND Dialog = nullptr;

    void TearDown() override {
        if (Dialog != nullptr) {
            DestroyWindow(Dialog);
        }
    }

    // The dialog as the program opens it, in the user's interface language.
    void Open() {
        AppInstance = GetModuleHandleA(nullptr);
        Dialog = CreateDialogIndirectParamW(AppInstance, MainDialogTemplate(), nullptr,
                                            MainDialogProc, 0);
        ASSERT_NE(Dialog, nullptr) << "no display? run through scripts/with-wine.sh";
    }
};

// One control of the template as the resource holds it.
struct TemplateItem {
    DWORD Style;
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
    WORD PointSize;
    std::wstring Font;
    std::vector<TemplateItem> Items;
};

// Reads the classic dialog template: header, menu, class, caption, font, then the items,
// each on a four-byte boundary.
DialogTemplate ReadDialogTemplate(const BYTE* data) {
    const BYTE* p = data;
    auto word = [&p] {
        WORD w;
        memcpy(&w, p, 2);
        p += 2;
        return w;
    };
    auto dword = [&] {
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
    word();
    word();
    t.Width = static_cast<short>(word());
    t.Height = static_cast<short>(word());
    WORD number = 0;
    t.HasMenu = !nameOrNumber(number).empty() || number != 0;
    t.HasClass = !nameOrNumber(number).empty() || number != 0;
    t.Caption = text();
    if (t.Style & DS_SETFONT) {
        t.PointSize = word();
        t.Font = text();
    }
    for (WORD i = 0; i < count; ++i) {
        p = data + ((p - data + 3) & ~3);
        TemplateItem item = {};
        item.Style = dword();
        dword();
        item.X = static_cast<short>(word());
        item.Y = static_cast<short>(word());
        item.Width = static_cast<short>(word());
        item.Height = static_cast<short>(word());
        item.Id = word();
        WORD atom = 0;
        item.ClassName = nameOrNumber(atom);
        const wchar_t* const standard[] = {L"Button", L"Edit", L"Static"};
        if (atom >= 0x80 && atom <= 0x82) {
            item.ClassName = standard[atom - 0x80];
        }
        item.Text = nameOrNumber(item.TextOrdinal);
        p += word(); // creation data
        t.Items.push_back(item);
    }
    return t;
}

// The language the dialog must show: TAVIK_EXPECTED_LANGUAGE names the one this run's locale
// gives (ctest runs the test under a Japanese and an English interface).
LANGID ExpectedLanguage() {
    const char* expected = std::getenv("TAVIK_EXPECTED_LANGUAGE");
    EXPECT_NE(expected, nullptr) << "run by ctest, with the locale and the language it gives";
    return expected != nullptr && std::string(expected) == "ja"
               ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
               : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

TEST_F(TemplateWineTest, TemplateGivesEveryControlInTabOrderInBothLanguages) {
    const wchar_t *button = L"Button", *edit = L"Edit", *label = L"Static";
    const DWORD shown = WS_CHILD | WS_VISIBLE;
    const DWORD field = shown | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const struct {
        WORD Id;
        const wchar_t* Class;
        DWORD Style;
        short X, Y, Width, Height;
        const wchar_t* Japanese; // null: checked below
        const wchar_t* English;
    } controls[] = {
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 5, 5, 55, 15, L"保存ファイル名(&F)",
         L"Output &file:"},
        {IDC_SAVEFILE, edit, field, 65, 5, 124, 12, L"", L""},
        {IDC_BROWSE, button, shown | BS_PUSHBUTTON | WS_TABSTOP, 192, 5, 33, 15, L"参照(&B)...",
         L"&Browse..."},
        {0xFFFF, button, shown | BS_GROUPBOX, 5, 25, 125, 90, L"日本語フォント(&D)",
         L"Japanese fonts an&d sample"},
        {IDC_DBCS, button, shown | BS_AUTOCHECKBOX | WS_TABSTOP, 15, 40, 95, 15,
         L"日本語フォントも出力(&J)", L"List &Japanese fonts"},
        {IDC_VERTICAL, button, shown | BS_AUTOCHECKBOX | WS_TABSTOP, 15, 60, 100, 15,
         L"縦書きフォントも対象とする(&V)", L"Include &vertical fonts"},
        {IDC_ADDSAMPLE_LABEL, label, shown | SS_LEFT | WS_GROUP, 15, 80, 70, 10,
         L"追加サンプル文字列(&A)", L"&Additional sample:"},
        {IDC_ADDSAMPLE, edit, field, 15, 90, 105, 12, L"", L""},
        {0xFFFF, button, shown | BS_GROUPBOX, 135, 25, 90, 55, L"フォントの大きさ(&O)",
         L"F&ont sizes"},
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 145, 40, 40, 10, L"フォント名(&N)", L"&Names:"},
        {IDC_NAMESIZE, edit, field, 190, 40, 20, 12, L"", L""},
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 145, 55, 35, 10, L"サンプル(&S)", L"&Samples:"},
        {IDC_SAMPLESIZE, edit, field, 190, 55, 20, 12, L"", L""},
        {IDC_DEFAULTS, button, shown | BS_PUSHBUTTON | WS_TABSTOP, 15, 120, 50, 15, L"標準値(&T)",
         L"Defaul&ts"},
        {IDC_CLEARSAVED, button, shown | BS_PUSHBUTTON | WS_TABSTOP, 70, 120, 55, 15,
         L"保存値クリア(&L)", L"C&lear saved"},
        {IDOK, button, shown | BS_DEFPUSHBUTTON | WS_TABSTOP, 175, 100, 50, 15, L"実行(&G)",
         L"&Generate"},
        {IDCANCEL, button, shown | BS_PUSHBUTTON | WS_TABSTOP, 175, 120, 50, 15, L"閉じる(&C)",
         L"&Close"},
        {0xFFFF, label, shown | SS_BLACKRECT, 5, 140, 220, 1, L"", L""},
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 120, 145, 80, 8, Wide(TAVIK_VERSION_LINE),
         Wide(TAVIK_VERSION_LINE)},
        {0xFFFF, label, shown | SS_LEFT | WS_GROUP, 55, 155, 144, 8, nullptr, nullptr},
        {0xFFFF, label, shown | SS_ICON | SS_SUNKEN | WS_BORDER, 205, 145, 20, 20, nullptr,
         nullptr},
    };
    const struct {
        const char* What;
        LANGID Language;
        WORD PointSize;
        const wchar_t* Font;
    } languages[] = {
        {"Japanese", MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), 9, L"ＭＳ Ｐゴシック"},
        {"English", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 8, L"MS Shell Dlg 2"},
    };
    const LANGID expected = ExpectedLanguage();
    EXPECT_EQ(DialogLanguage(), expected);
    for (const auto& language : languages) {
        SCOPED_TRACE(language.What);
        const bool japanese = PRIMARYLANGID(language.Language) == LANG_JAPANESE;
        HRSRC found =
            FindResourceExA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5) /* RT_DIALOG */,
                            MAKEINTRESOURCEA(IDD_MAIN), language.Language);
        ASSERT_NE(found, nullptr) << "dialog 107";
        const DialogTemplate dialog = ReadDialogTemplate(
            static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found))));
        EXPECT_EQ(dialog.Style,
                  static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                     DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_SETFOREGROUND));
        EXPECT_EQ(dialog.Width, 235);
        EXPECT_EQ(dialog.Height, 175);
        EXPECT_FALSE(dialog.HasMenu);
        EXPECT_FALSE(dialog.HasClass);
        EXPECT_EQ(dialog.Caption, L"Tavik");
        EXPECT_EQ(dialog.PointSize, language.PointSize);
        EXPECT_EQ(dialog.Font, language.Font);
        ASSERT_EQ(dialog.Items.size(), std::size(controls));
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
            if (c.Japanese != nullptr) {
                EXPECT_EQ(item.Text, japanese ? c.Japanese : c.English);
            }
        }
        const std::wstring& notice = dialog.Items[19].Text;
        EXPECT_NE(notice.find(L"Brelmwick"), std::wstring::npos);
        EXPECT_NE(notice.find(L"2026"), std::wstring::npos);
        EXPECT_EQ(dialog.Items[20].TextOrdinal, IDI_MAIN);
        if (language.Language != expected) {
            continue;
        }

        // The dialog the program opens: the same controls in the same order, placed as the
        // template says, with its texts as the user reads them, whatever the code page.
        Open();
        HWND child = GetWindow(Dialog, GW_CHILD);
        HWND iconControl = nullptr;
        for (size_t i = 0; i < std::size(controls); ++i) {
            const auto& c = controls[i];
            SCOPED_TRACE(i);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(GetDlgCtrlID(child), static_cast<int>(c.Id));
            RECT place = {c.X, c.Y, c.Width, c.Height}; // each field scaled on its own
            MapDialogRect(Dialog, &place);
            RECT actual;
            GetWindowRect(child, &actual);
            MapWindowPoints(nullptr, Dialog, reinterpret_cast<POINT*>(&actual), 2);
            EXPECT_EQ(actual.left, place.left);
            EXPECT_EQ(actual.top, place.top);
            if (i != 20) { // the icon control takes the icon's size
                EXPECT_EQ(actual.right - actual.left, place.right);
                EXPECT_EQ(actual.bottom - actual.top, place.bottom);
            }
            if (c.Class != edit && c.Japanese != nullptr) {
                EXPECT_EQ(WindowTextW(child), japanese ? c.Japanese : c.English);
            }
            iconControl = child;
            child = GetWindow(child, GW_HWNDNEXT);
        }
        EXPECT_EQ(child, nullptr);
        EXPECT_NE(SendMessageA(iconControl, STM_GETICON, 0, 0), 0) << "the icon control shows it";

        // The dialog itself: title, class, font, size and icons.
        EXPECT_EQ(WindowTextA(Dialog), "Tavik");
        char className[32] = {};
        GetClassNameA(Dialog, className, sizeof className);
        EXPECT_STREQ(className, "#32770");
        EXPECT_TRUE(IsWindowUnicode(Dialog));
        LOGFONTW font = {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Dialog, WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        EXPECT_STREQ(font.lfFaceName, language.Font);
        RECT size = {0, 0, 235, 175};
        MapDialogRect(Dialog, &size);
        RECT client;
        GetClientRect(Dialog, &client);
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);
        EXPECT_NE(SendMessageA(Dialog, WM_GETICON, ICON_BIG, 0), 0);
        EXPECT_NE(SendMessageA(Dialog, WM_GETICON, ICON_SMALL, 0), 0);
    }
}

// The dialog's other texts, in the language it shows: the messages and the chooser's type.
TEST_F(TemplateWineTest, TheOtherTextsAreInTheDialogsLanguage) {
    AppInstance = GetModuleHandleA(nullptr);
    const bool japanese = PRIMARYLANGID(ExpectedLanguage()) == LANG_JAPANESE;
    const struct {
        int Id;
        const wchar_t* Japanese;
        const wchar_t* English;
    } texts[] = {
        {IDS_NO_MEMORY, L"作業用のメモリを確保できません。", L"Cannot obtain working memory."},
        {IDS_CANNOT_CREATE, L"ファイルを作成できません。", L"Cannot create the file."},
        {IDS_NO_FACE, L"TrueType フォントが見つかりません。", L"No TrueType font was found."},
        {IDS_CREATE_DETAIL, L"'%1': %2", L"'%1': %2"},
        {IDS_WRITE_DETAIL, L"ファイルに書き込めません。'%1': %2", L"Cannot write '%1': %2"},
        {IDS_REPLACE_DETAIL, L"ファイルを置き換えられません。'%1': %2", L"Cannot replace '%1': %2"},
        {IDS_PATH_TOO_LONG, L"パスが 259 バイトを超えています。",
         L"The path is longer than 259 bytes."},
        {IDS_RTF_FILTER, L"リッチテキスト形式 (*.rtf)", L"Rich Text Format (*.rtf)"},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.Id);
        wchar_t loaded[128];
        const std::wstring expected = japanese ? text.Japanese : text.English;
        EXPECT_EQ(LoadDialogText(text.Id, loaded, 128), static_cast<int>(expected.size()));
        EXPECT_EQ(std::wstring(loaded), expected);
        // A text longer than the buffer is refused whole.
        EXPECT_EQ(LoadDialogText(text.Id, loaded, static_cast<int>(expected.size())), 0);
        EXPECT_EQ(std::wstring(loaded), L"");
    }
    wchar_t missing[8];
    EXPECT_EQ(LoadDialogText(IDS_RTF_FILTER + 1, missing, 8), 0);
}

// Icon 111 as the resource holds it: the 32 and 16 pixel images in 16 colours, then the sizes
// that Windows takes from 100 % to 200 % and up, in 32-bit colour (256 pixels as PNG).
TEST_F(TemplateWineTest, IconHoldsItsImagesIn16And32BitColour) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found =
        FindResourceA(module, MAKEINTRESOURCEA(IDI_MAIN), MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */);
    ASSERT_NE(found, nullptr);
    const BYTE* group = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(group, nullptr);
    struct Entry {
        int Pixels;
        int Colours; // 0: more than 256
        int Bits;
        bool Png;
    } entries[] = {{32, 16, 4, false}, {16, 16, 4, false}, {16, 0, 32, false}, {24, 0, 32, false},
                   {32, 0, 32, false}, {48, 0, 32, false}, {256, 0, 32, true}};
    ASSERT_EQ(group[4] | group[5] << 8, static_cast<int>(std::size(entries))); // image count
    for (size_t i = 0; i < std::size(entries); ++i) {
        const Entry& e = entries[i];
        SCOPED_TRACE(e.Pixels);
        // width, height, colours, reserved, planes (2), bits (2), bytes (4), image id (2)
        const BYTE* entry = group + 6 + 14 * i;
        EXPECT_EQ(entry[0], e.Pixels & 0xFF); // 256 is written as 0
        EXPECT_EQ(entry[1], e.Pixels & 0xFF);
        EXPECT_EQ(entry[2], e.Colours);
        EXPECT_EQ(entry[6], e.Bits);
        // The image itself: a PNG, or a bitmap header of that size and depth.
        const WORD id = static_cast<WORD>(entry[12] | entry[13] << 8);
        HRSRC image =
            FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3) /* RT_ICON */);
        ASSERT_NE(image, nullptr);
        const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, image)));
        ASSERT_NE(bytes, nullptr);
        if (e.Png) {
            EXPECT_EQ(std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8), 0);
            EXPECT_EQ(bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19], e.Pixels);
            EXPECT_EQ(bytes[24], 8); // bits per channel
            EXPECT_EQ(bytes[25], 6); // red, green, blue and alpha
        } else {
            BITMAPINFOHEADER header;
            std::memcpy(&header, bytes, sizeof header);
            EXPECT_EQ(header.biWidth, e.Pixels);
            EXPECT_EQ(header.biHeight, 2 * e.Pixels); // the colours and the mask
            EXPECT_EQ(header.biBitCount, e.Bits);
        }
    }
}

} // namespace
