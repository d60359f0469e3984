// The fields' texts between the screen's UTF-16 and the logic's ANSI code page, under Wine in
// whichever code page the run has (932, or 1252 on a Western system): the sample keeps every
// character the code page holds, the euro sign of 1252 too, and refuses the others; a path
// never becomes a look-alike of what was typed.

#include "wine_dialog_support.h"

#include "resources/resource_ids.h"
#include "ui/dialog_services.h"
#include "ui/main_dialog_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CodePageWineTest : public ::testing::Test {
public:
    HWND Dialog = nullptr;

    void SetUp() override {
        DeleteStore();
        AppInstance = GetModuleHandleA(nullptr);
        Dialog = CreateDialogIndirectParamW(AppInstance, MainDialogTemplate(), nullptr,
                                            MainDialogProc, 0);
        ASSERT_NE(Dialog, nullptr) << "no display? run through scripts/with-wine.sh";
    }
    void TearDown() override {
        DestroyWindow(Dialog);
        DeleteStore();
    }
};

TEST_F(CodePageWineTest, TheSampleKeepsWhatTheCodePageHolds) {
    const bool japanese = GetACP() == 932;
    ASSERT_TRUE(japanese || GetACP() == 1252) << GetACP();
    SendMessageW(GetDlgItem(Dialog, IDC_DBCS), BM_CLICK, 0, 0);
    const struct {
        const char* What;
        const wchar_t* Set;
        const wchar_t* Kept932;
        const wchar_t* Kept1252;
    } cases[] = {
        {"an accented letter", L"Caf\u00e9 au lait", L"Caf", L"Caf\u00e9 au lait"},
        {"the euro sign, 0x80 in 1252", L"5\u20ac!", L"5", L"5\u20ac!"},
        {"kana and kanji", L"a\u304b\u6f22b", L"a\u304b\u6f22b", L"a"},
        {"Hangul, in neither", L"x\ud55cy", L"x", L"x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetDlgItemTextW(Dialog, IDC_ADDSAMPLE, c.Set);
        EXPECT_EQ(WindowTextW(GetDlgItem(Dialog, IDC_ADDSAMPLE)),
                  japanese ? c.Kept932 : c.Kept1252);
    }
    // The byte that stands for a character the code page lacks is none a user types there.
    EXPECT_EQ(UnmappableCharacter(), japanese ? 0x80 : 0x81);
}

TEST_F(CodePageWineTest, APathOutsideTheCodePageNamesNoOtherFile) {
    // "ā" has the look-alike "a" in both code pages: best fit would run a catalogue into
    // "tavik-a.rtf", a file nobody named. The logic gets "?" in its place, which no file name
    // has, and the run fails with the system's reason.
    DeleteFileA("tavik-a.rtf");
    SetDlgItemTextW(Dialog, IDC_SAVEFILE, L"tavik-\u0101.rtf");
    char path[64];
    GetItemText(Dialog, IDC_SAVEFILE, path, sizeof path);
    EXPECT_STREQ(path, "tavik-?.rtf");
    EXPECT_EQ(GetFileAttributesA("tavik-a.rtf"), INVALID_FILE_ATTRIBUTES);
}

} // namespace
