// The code page 932 backend's Unicode values against the system's own conversion, for every
// single byte and every pair of bytes: the Linux and portable catalogues write the same \u
// numbers as Windows does.

#include "catalog/dbcs.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

unsigned SystemValue(const char* bytes, int length) {
    wchar_t wide[2] = {};
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, length, wide, 2) == 1
               ? static_cast<unsigned>(wide[0])
               : 0;
}

TEST(Cp932Table, EveryCodeAsTheSystemConvertsIt) {
    ASSERT_EQ(IsValidCodePage(932), TRUE);
    int differences = 0;
    for (unsigned first = 1; first < 0x100; ++first) {
        const char one[2] = {static_cast<char>(first), '\0'};
        if (!IsLeadByte(static_cast<unsigned char>(first))) {
            const unsigned want = SystemValue(one, 1);
            EXPECT_EQ(CharToUnicode(one, 1), want) << std::hex << first;
            differences += CharToUnicode(one, 1) != want;
            continue;
        }
        for (unsigned second = 1; second < 0x100 && differences < 20; ++second) {
            const char two[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
            const unsigned want = SystemValue(two, 2);
            const unsigned got = CharToUnicode(two, 2);
            EXPECT_EQ(got, want) << std::hex << first << " " << second;
            differences += got != want;
        }
    }
    EXPECT_EQ(AnsiCodePage(), 932u);
}

} // namespace
