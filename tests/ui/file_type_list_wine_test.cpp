// The Save As chooser's list of file types, built into a buffer full of other units: exactly
// one entry and its closing terminator, nothing written past them, nothing when it does not
// fit. The rule suite sees the same list handed to the system's chooser; here no unit left on
// the stack by chance can stand in for a terminator that was never written.

#include "ui/main_dialog_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileTypeList, OneEntryAndItsClosingTerminatorAndNothingMore) {
    struct Case {
        const char* What;
        std::wstring Name;
        size_t Capacity;
        bool Fits;
    } cases[] = {
        {"the RTF type in the chooser's buffer", L"リッチテキスト形式 (*.rtf)", 160, true},
        {"a list that fills the buffer exactly", std::wstring(152, L'n'), 160, true},
        {"one unit more than the buffer holds", std::wstring(153, L'n'), 160, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        wchar_t list[192];
        std::wstring(192, L'\xA5A5').copy(list, 192);
        const size_t length = BuildFileTypeList(c.Name.c_str(), L"*.rtf", list, c.Capacity);
        const std::wstring expected = c.Name + L'\0' + L"*.rtf" + L'\0' + L'\0';
        if (c.Fits) {
            EXPECT_EQ(length, expected.size());
            EXPECT_EQ(std::wstring(list, expected.size()), expected);
        } else {
            EXPECT_EQ(length, 0u);
        }
        const size_t untouched = c.Fits ? expected.size() : 0;
        EXPECT_EQ(std::wstring(list + untouched, 192 - untouched),
                  std::wstring(192 - untouched, L'\xA5A5'));
    }
}

} // namespace
