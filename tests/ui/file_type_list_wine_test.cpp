// The Save As chooser's list of file types, built into a buffer full of other bytes: exactly
// one entry and its closing terminator, nothing written past them, nothing when it does not
// fit. The rule suite sees the same list handed to the system's chooser; here no byte left on
// the stack by chance can stand in for a terminator that was never written.

#include "ui/main_dialog_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileTypeList, OneEntryAndItsClosingTerminatorAndNothingMore) {
    struct Case {
        const char* What;
        std::string Name;
        size_t Capacity;
        bool Fits;
    } cases[] = {
        {"the RTF type in the chooser's buffer", "RTF (*.rtf)", 128, true},
        {"a list that fills the buffer exactly", std::string(120, 'n'), 128, true},
        {"one byte more than the buffer holds", std::string(121, 'n'), 128, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        char list[160];
        std::string(sizeof list, '\xA5').copy(list, sizeof list);
        const size_t length = BuildFileTypeList(c.Name.c_str(), "*.rtf", list, c.Capacity);
        const std::string expected = c.Name + '\0' + "*.rtf" + '\0' + '\0';
        if (c.Fits) {
            EXPECT_EQ(length, expected.size());
            EXPECT_EQ(std::string(list, expected.size()), expected);
        } else {
            EXPECT_EQ(length, 0u);
        }
        const size_t untouched = c.Fits ? expected.size() : 0;
        EXPECT_EQ(std::string(list + untouched, sizeof list - untouched),
                  std::string(sizeof list - untouched, '\xA5'));
    }
}

} // namespace
