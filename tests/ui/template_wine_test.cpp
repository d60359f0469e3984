// Dialog 107 as the resource holds it and as the dialog manager builds it, under Wine with a
// virtual display and the Japanese code page. Its behaviour is the rule suite's.

#include "wine_dialog_support.h"

#include "resources/resource_ids.h"
#include "resources/version.h"
#include "ui/main_dialog_win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace {

#define WIDE_LITERAL(text) L##text
#define Wide(text) WIDE_LITERAL(text)

class TemplateWineTest : public ::testing::Test {
public:
    HWND Dialog = nullptr;

    void SetUp() override { ASSERT_EQ(GetACP(), 932u) << "run under Wine with LANG=ja_JP.UTF-8"; }
    void TearDown() override {
        if (Dialog != nullptr) {
            DestroyWindow(Dialog);
        }
    }

    void Open() {
        AppInstance = GetModuleHandleA(nullptr);
        Dialog =
            CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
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

TEST_F(TemplateWineTest, TemplateGivesEveryControlInTabOrder) {
    HRSRC found =
        FindResourceExA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5) /* RT_DIALOG */,
                        MAKEINTRESOURCEA(IDD_MAIN), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    ASSERT_NE(found, nullptr) << "dialog 107 in Japanese";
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

    const wchar_t *button = L"Button", *edit = L"Edit", *label = L"Static";
    const DWORD shown = WS_CHILD | WS_VISIBLE;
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
    ASSERT_EQ(dialog.Items.size(), std::size(controls));

    // The dialog built from it: the same controls in the same order, placed as the template
    // says, with their texts read back through the Japanese code page.
    Open();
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
        if (c.Class != edit && c.Text != nullptr) {
            char ansi[256] = {};
            WideCharToMultiByte(932, 0, c.Text, -1, ansi, sizeof ansi, nullptr, nullptr);
            EXPECT_EQ(WindowTextW(child), c.Text);
            EXPECT_EQ(WindowTextA(child), ansi);
        }
        iconControl = child;
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);

    const std::wstring& notice = dialog.Items[19].Text;
    EXPECT_NE(notice.find(L"Brelmwick"), std::wstring::npos);
    EXPECT_NE(notice.find(L"2026"), std::wstring::npos);
    EXPECT_EQ(dialog.Items[20].TextOrdinal, IDI_MAIN);
    EXPECT_NE(SendMessageA(iconControl, STM_GETICON, 0, 0), 0) << "the icon control shows it";

    // The dialog itself: title, class, font, size and icons.
    EXPECT_EQ(WindowTextA(Dialog), "Tavik");
    char className[32] = {};
    GetClassNameA(Dialog, className, sizeof className);
    EXPECT_STREQ(className, "#32770");
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageA(Dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"ＭＳ Ｐゴシック");
    RECT size = {0, 0, 235, 175};
    MapDialogRect(Dialog, &size);
    RECT client;
    GetClientRect(Dialog, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    EXPECT_NE(SendMessageA(Dialog, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(Dialog, WM_GETICON, ICON_SMALL, 0), 0);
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
