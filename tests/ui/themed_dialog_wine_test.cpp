// The real dialog with Tavik.exe's manifest, under Wine: the themed controls (version 6 of the
// common controls), laid out at the screen's DPI, every text inside its control, and what
// those controls notify the dialog procedure of. The same program runs once at 96 DPI and once
// in a prefix at 144 DPI; TAVIK_TEST_DPI says which.

#include "wine_dialog_support.h"

#include "resources/resource_ids.h"
#include "ui/main_dialog_win32.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

const int PushButtons[] = {IDC_BROWSE, IDC_DEFAULTS, IDC_CLEARSAVED, IDOK, IDCANCEL};
const int CheckBoxes[] = {IDC_DBCS, IDC_VERTICAL};
const int Fields[] = {IDC_SAVEFILE, IDC_ADDSAMPLE, IDC_NAMESIZE, IDC_SAMPLESIZE};

int ExpectedDpi() {
    const char* dpi = std::getenv("TAVIK_TEST_DPI");
    return dpi != nullptr ? std::atoi(dpi) : 96;
}

// One notification that reached the dialog procedure, and what the procedure answered.
struct Seen {
    UINT Message; // WM_COMMAND or WM_NOTIFY
    int Id;
    int Code;
    INT_PTR Answer;
    bool operator==(const Seen& o) const {
        return Message == o.Message && Id == o.Id && Code == o.Code && Answer == o.Answer;
    }
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << (s.Message == WM_COMMAND ? "command " : "notify ") << s.Id << " code " << s.Code
               << " answer " << s.Answer;
}

std::vector<Seen> Recorded;

// The dialog procedure under test, with every command and notification written down.
// Each is written down as it arrives, so that notifications raised inside another's handling
// follow it.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    size_t entry = SIZE_MAX;
    if (message == WM_COMMAND) {
        entry = Recorded.size();
        Recorded.push_back({message, LOWORD(wParam), HIWORD(wParam), -1});
    } else if (message == WM_NOTIFY) {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        entry = Recorded.size();
        Recorded.push_back(
            {message, static_cast<int>(header->idFrom), static_cast<int>(header->code), -1});
    }
    const INT_PTR answer = MainDialogProc(dialog, message, wParam, lParam);
    if (entry != SIZE_MAX) {
        Recorded[entry].Answer = answer;
    }
    return answer;
}

class ThemedDialogWineTest : public ::testing::Test {
public:
    HWND Dialog = nullptr;

    void SetUp() override {
        DeleteStore();
        AppInstance = GetModuleHandleA(nullptr);
        Open(MainDialogTemplate());
    }
    // The dialog of a template (the program's: in the user's interface language).
    void Open(const DLGTEMPLATE* dialog) {
        if (Dialog != nullptr) {
            DestroyWindow(Dialog);
        }
        Dialog = CreateDialogIndirectParamW(AppInstance, dialog, nullptr, RecordingProc, 0);
        ASSERT_NE(Dialog, nullptr) << "no display? run through scripts/with-wine.sh";
        Pump();
    }
    void TearDown() override {
        if (Dialog != nullptr) {
            DestroyWindow(Dialog);
        }
        DeleteStore();
    }
    HWND Item(int id) { return GetDlgItem(Dialog, id); }
    void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(Dialog, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
    void ExpectEveryTextFits();
    // The size of a text in a control's font, tabs expanded as a static control does.
    SIZE TextSize(HWND control, const std::wstring& text, UINT flags, int width) {
        HDC dc = GetDC(control);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        RECT box = {0, 0, width, 0};
        DrawTextW(dc, text.c_str(), -1, &box, flags | DT_CALCRECT | DT_EXPANDTABS);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        return {box.right, box.bottom};
    }
};

TEST_F(ThemedDialogWineTest, LaidOutAtTheScreensDpi) {
    const int dpi = ExpectedDpi();
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetDpiForWindow(Dialog), static_cast<UINT>(dpi));

    // The 9-point font at this DPI, and the dialog sized by its units in that font.
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    const int points = PRIMARYLANGID(DialogLanguage()) == LANG_JAPANESE ? 9 : 8;
    EXPECT_EQ(font.lfHeight, -MulDiv(points, dpi, 72));
    RECT size = {0, 0, 235, 175};
    MapDialogRect(Dialog, &size);
    RECT client;
    GetClientRect(Dialog, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    EXPECT_GE(size.bottom, MulDiv(175 * 12, dpi, 96 * 8)) << "at least 12 pixels a line at 96 DPI";
}

// The window's big and small icons and the icon control's: each at the system's size for the
// dialog's DPI (never one enlarged from 32 pixels), each an image in 32-bit colour.
TEST_F(ThemedDialogWineTest, IconsAreDrawnForTheDpi) {
    const int dpi = ExpectedDpi();
    HWND iconControl = nullptr;
    for (HWND child = GetWindow(Dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = {};
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Static") == 0 &&
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            iconControl = child;
        }
    }
    ASSERT_NE(iconControl, nullptr);
    struct Case {
        const char* What;
        HICON Icon;
        int Pixels;
    } cases[] = {
        {"the window's big icon",
         reinterpret_cast<HICON>(SendMessageA(Dialog, WM_GETICON, ICON_BIG, 0)),
         MulDiv(32, dpi, 96)},
        {"the window's small icon",
         reinterpret_cast<HICON>(SendMessageA(Dialog, WM_GETICON, ICON_SMALL, 0)),
         MulDiv(16, dpi, 96)},
        {"the icon control's",
         reinterpret_cast<HICON>(SendMessageA(iconControl, STM_GETICON, 0, 0)),
         MulDiv(32, dpi, 96)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(c.Icon, &info));
        BITMAP colour = {};
        GetObjectA(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, c.Pixels);
        EXPECT_EQ(colour.bmHeight, c.Pixels);
        // Drawn from a 32-bit image: its alpha is kept (one from 16 colours has none).
        std::vector<uint32_t> pixels(static_cast<size_t>(c.Pixels) * c.Pixels);
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        format.bmiHeader.biWidth = c.Pixels;
        format.bmiHeader.biHeight = -c.Pixels; // top down
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(
            GetDIBits(screen, info.hbmColor, 0, c.Pixels, pixels.data(), &format, DIB_RGB_COLORS),
            c.Pixels);
        ReleaseDC(nullptr, screen);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        int opaque = 0;
        for (uint32_t pixel : pixels) {
            opaque += pixel >> 24 == 0xFF ? 1 : 0;
        }
        EXPECT_GT(opaque, c.Pixels * c.Pixels / 2) << "the sheet is opaque";
    }
    // The whole icon inside the control's border, none of it cut.
    RECT inside;
    GetClientRect(iconControl, &inside);
    EXPECT_EQ(inside.right, MulDiv(32, dpi, 96));
    EXPECT_EQ(inside.bottom, MulDiv(32, dpi, 96));
}

TEST_F(ThemedDialogWineTest, ButtonsAndFieldsAreTheThemedControls) {
    // Only version 6 of the buttons reports an ideal size, only version 6 of the edit keeps a
    // cue banner; the controls without the manifest answer neither.
    for (int id : PushButtons) {
        SCOPED_TRACE(id);
        SIZE ideal = {};
        EXPECT_TRUE(SendMessageW(Item(id), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    }
    for (int id : CheckBoxes) {
        SCOPED_TRACE(id);
        SIZE ideal = {};
        EXPECT_TRUE(SendMessageW(Item(id), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    }
    for (int id : Fields) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(
            SendMessageW(Item(id), EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(L"cue")));
        wchar_t cue[8] = {};
        EXPECT_TRUE(SendMessageW(Item(id), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 8));
        EXPECT_STREQ(cue, L"cue");
    }
}

// Both languages, whichever the interface shows: the English texts must fit the geometry
// that was drawn for the Japanese ones, at every DPI the tests run at.
TEST_F(ThemedDialogWineTest, EveryTextFitsItsControlInBothLanguages) {
    for (const LANGID language : {MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}) {
        SCOPED_TRACE(language);
        HRSRC found = FindResourceExW(AppInstance, MAKEINTRESOURCEW(5) /* RT_DIALOG */,
                                      MAKEINTRESOURCEW(IDD_MAIN), language);
        ASSERT_NE(found, nullptr);
        Open(static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(AppInstance, found))));
        ExpectEveryTextFits();
    }
}

void ThemedDialogWineTest::ExpectEveryTextFits() {
    // Japanese on, so that the sample's label is drawn as a user reads it.
    SendMessageA(Item(IDC_DBCS), BM_CLICK, 0, 0);
    int checked = 0;
    for (HWND control = GetWindow(Dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        const std::wstring text = WindowTextW(control);
        char className[16] = {};
        GetClassNameA(control, className, sizeof className);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        RECT client;
        GetClientRect(control, &client);
        char utf8[256] = {};
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
        SCOPED_TRACE(testing::Message()
                     << className << " " << GetDlgCtrlID(control) << " \"" << utf8 << "\"");

        if (lstrcmpiA(className, "Static") == 0) {
            if (text.empty() || (style & SS_TYPEMASK) != SS_LEFT) {
                continue; // the rule and the icon
            }
            // Wrapped at the control's width as it is drawn, the text keeps to its lines.
            const SIZE need = TextSize(control, text, DT_WORDBREAK, client.right);
            EXPECT_LE(need.cx, client.right);
            EXPECT_LE(need.cy, client.bottom);
        } else if (lstrcmpiA(className, "Button") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX) {
            // The caption sits one character in from the frame on either side.
            const SIZE need = TextSize(control, text, DT_SINGLELINE, 0);
            const SIZE indent = TextSize(control, L"x", DT_SINGLELINE, 0);
            EXPECT_LE(need.cx + 2 * indent.cx, client.right);
        } else if (lstrcmpiA(className, "Button") == 0) {
            // Push buttons and check boxes: what the control itself needs, box and margins
            // included.
            SIZE ideal = {};
            ASSERT_TRUE(
                SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
            EXPECT_LE(ideal.cx, client.right);
            EXPECT_LE(ideal.cy, client.bottom);
        } else if (GetDlgCtrlID(control) == IDC_NAMESIZE ||
                   GetDlgCtrlID(control) == IDC_SAMPLESIZE) {
            // The size fields show their three digits whole, inside the margins.
            const LRESULT margins = SendMessageW(control, EM_GETMARGINS, 0, 0);
            const SIZE need = TextSize(control, L"999", DT_SINGLELINE, 0);
            EXPECT_LE(need.cx + LOWORD(margins) + HIWORD(margins), client.right);
            EXPECT_LE(need.cy, client.bottom);
        } else {
            continue; // the path and the sample scroll
        }
        ++checked;
    }
    EXPECT_EQ(checked, 17);
}

TEST_F(ThemedDialogWineTest, NotificationsReachTheDialogAsWithoutThemes) {
    const auto command = [](int id, int code) { return Seen{WM_COMMAND, id, code, TRUE}; };
    // What the themed controls send for each action: the same commands as the controls without
    // the manifest (an edit's update, then its change, before the call returns; a button's
    // click), and nothing else.
    struct Case {
        const char* What;
        std::function<void(ThemedDialogWineTest&)> Do;
        std::vector<Seen> Expected;
    } cases[] = {
        {"text set by the program",
         [](ThemedDialogWineTest& t) { SetDlgItemTextA(t.Dialog, IDC_SAVEFILE, "a.rtf"); },
         {command(IDC_SAVEFILE, EN_UPDATE), command(IDC_SAVEFILE, EN_CHANGE)}},
        {"a paste over the field",
         [](ThemedDialogWineTest& t) {
             SendMessageA(t.Item(IDC_NAMESIZE), EM_SETSEL, 0, -1);
             SendMessageA(t.Item(IDC_NAMESIZE), EM_REPLACESEL, TRUE,
                          reinterpret_cast<LPARAM>("12"));
         },
         {command(IDC_NAMESIZE, EN_UPDATE), command(IDC_NAMESIZE, EN_CHANGE)}},
        {"a typed digit",
         [](ThemedDialogWineTest& t) { SendMessageW(t.Item(IDC_NAMESIZE), WM_CHAR, L'3', 1); },
         {command(IDC_NAMESIZE, EN_UPDATE), command(IDC_NAMESIZE, EN_CHANGE)}},
        {"a letter typed after the digits, taken out again by the guard inside the update",
         [](ThemedDialogWineTest& t) {
             SendMessageA(t.Item(IDC_SAMPLESIZE), EM_SETSEL, 2, 2);
             SendMessageW(t.Item(IDC_SAMPLESIZE), WM_CHAR, L'x', 1);
         },
         {command(IDC_SAMPLESIZE, EN_UPDATE), command(IDC_SAMPLESIZE, EN_UPDATE),
          command(IDC_SAMPLESIZE, EN_CHANGE), command(IDC_SAMPLESIZE, EN_CHANGE)}},
        {"the focus moves from field to field",
         [](ThemedDialogWineTest& t) { SetFocus(t.Item(IDC_NAMESIZE)); },
         {command(IDC_SAVEFILE, EN_KILLFOCUS), command(IDC_NAMESIZE, EN_SETFOCUS)}},
        {"a click on a check box",
         [](ThemedDialogWineTest& t) { SendMessageA(t.Item(IDC_DBCS), BM_CLICK, 0, 0); },
         {command(IDC_NAMESIZE, EN_KILLFOCUS), command(IDC_DBCS, BN_CLICKED)}},
        {"the space bar on a check box",
         [](ThemedDialogWineTest& t) {
             SetFocus(t.Item(IDC_VERTICAL));
             SendMessageA(t.Item(IDC_VERTICAL), WM_KEYDOWN, VK_SPACE, 0);
             SendMessageA(t.Item(IDC_VERTICAL), WM_KEYUP, VK_SPACE, 0xC0000001);
         },
         {command(IDC_VERTICAL, BN_CLICKED)}},
        {"the mouse passes over a button",
         [](ThemedDialogWineTest& t) {
             SendMessageA(t.Item(IDC_CLEARSAVED), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
             SendMessageA(t.Item(IDC_CLEARSAVED), WM_MOUSELEAVE, 0, 0);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Pump();
        Recorded.clear();
        c.Do(*this);
        std::vector<Seen> commands;
        for (const Seen& s : Recorded) {
            if (s.Message == WM_COMMAND) {
                commands.push_back(s);
            } else {
                EXPECT_EQ(s.Code, NM_CUSTOMDRAW) << s; // the control redrawing itself
            }
        }
        EXPECT_EQ(commands, c.Expected);
    }
    EXPECT_EQ(ItemText(Dialog, IDC_NAMESIZE), "123");
    EXPECT_EQ(ItemText(Dialog, IDC_SAMPLESIZE), "18");
    EXPECT_EQ(IsDlgButtonChecked(Dialog, IDC_VERTICAL), 1u);
}

TEST_F(ThemedDialogWineTest, ButtonsAskTheDialogBeforeTheyPaintAndDrawThemselves) {
    // New with the themes: every push button and check box sends a custom-draw notification
    // while it paints. The dialog procedure leaves them to the dialog manager, whose answer 0
    // is "draw as usual"; nothing else reacts.
    Recorded.clear();
    RedrawWindow(Dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    std::set<int> notifying;
    for (const Seen& s : Recorded) {
        SCOPED_TRACE(testing::Message() << s);
        EXPECT_EQ(s.Message, static_cast<UINT>(WM_NOTIFY));
        EXPECT_EQ(s.Code, NM_CUSTOMDRAW);
        EXPECT_EQ(s.Answer, FALSE);
        notifying.insert(s.Id);
    }
    std::set<int> expected(std::begin(PushButtons), std::end(PushButtons));
    expected.insert(std::begin(CheckBoxes), std::end(CheckBoxes));
    EXPECT_EQ(notifying, expected);
    EXPECT_TRUE(IsWindowEnabled(Item(IDOK)));
    EXPECT_FALSE(StoreExists());
}

} // namespace
