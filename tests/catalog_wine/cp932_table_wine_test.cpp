// The code page backend of the Linux and portable builds against the system's own
// conversions: code page 932's Unicode values for every single byte and every pair of bytes,
// so that the Linux catalogues write the same \u numbers as Windows does, and the bytes of
// every Unicode value in code pages 932 and 1252, the fallbacks that follow them.

#include "catalog/dbcs.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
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
            EXPECT_EQ(CharToUnicode(932, one, 1), want) << std::hex << first;
            differences += CharToUnicode(932, one, 1) != want;
            continue;
        }
        for (unsigned second = 1; second < 0x100 && differences < 20; ++second) {
            const char two[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
            const unsigned want = SystemValue(two, 2);
            const unsigned got = CharToUnicode(932, two, 2);
            EXPECT_EQ(got, want) << std::hex << first << " " << second;
            differences += got != want;
        }
    }
    EXPECT_EQ(AnsiCodePage(), 932u);
}

// The system's bytes for a Unicode value, without best-fit replacements, where they read back
// as that value (U+F8F0 to U+F8F3 have bytes in code page 932 that read as no character).
std::string SystemBytes(unsigned codePage, unsigned code) {
    const wchar_t wide = static_cast<wchar_t>(code);
    char bytes[4];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes,
                                      nullptr, &usedDefault);
    wchar_t back[2] = {};
    const bool readsBack =
        n > 0 && !usedDefault &&
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, n, back, 2) == 1 &&
        back[0] == wide;
    return readsBack ? std::string(bytes, static_cast<size_t>(n)) : std::string();
}

TEST(Cp932Table, EveryUnicodeValueInCodePages932And1252) {
    for (const unsigned codePage : {932u, 1252u}) {
        int differences = 0;
        int withForm = 0;
        for (unsigned code = 1; code <= 0xFFFF && differences < 20; ++code) {
            if (code >= 0xD800 && code <= 0xDFFF) {
                continue; // surrogates: no character of their own
            }
            char bytes[2];
            const int n = UnicodeToChar(codePage, code, bytes);
            const std::string got(bytes, static_cast<size_t>(n));
            const std::string want = SystemBytes(codePage, code);
            EXPECT_EQ(got, want) << codePage << ": U+" << std::hex << code;
            differences += got != want;
            withForm += !want.empty();
        }
        EXPECT_GT(withForm, codePage == 932 ? 7000 : 250) << codePage;
    }
    char bytes[2];
    EXPECT_EQ(UnicodeToChar(437, 'A', bytes), 0) << "a code page the backend does not know";
}

} // namespace
