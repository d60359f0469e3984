#pragma once

#include <cstddef>

// Characters of the system's ANSI code page (932 on the target machines), and of code page
// 932 itself: the Japanese sample and the Shift-JIS faces' names are code page 932 whatever
// the system's code page is. Windows asks the system; elsewhere the ANSI code page is 932 and
// code page 932's rule and table apply.

enum : unsigned {
    ShiftJisCodePage = 932,
    WesternCodePage = 1252, // what readers take an ANSI face's bytes in
    MacRomanCodePage = 10000,
};

bool IsLeadByte(unsigned char byte);

// The next character after text, as CharNextA steps: a lead byte and the byte after it form
// one character unless that byte is the terminator; at the terminator text does not advance.
const char* NextChar(const char* text);

// The number of the ANSI code page, as RTF's \cpg names it.
unsigned AnsiCodePage();

// As NextChar, in codePage: the ANSI code page or ShiftJisCodePage.
const char* NextCharIn(unsigned codePage, const char* text);

// The Unicode value of the one character in the length bytes at character (as NextCharIn
// steps in codePage, the ANSI code page or ShiftJisCodePage), or 0 when the code page gives it
// none or it lies outside the Basic Multilingual Plane.
unsigned CharToUnicode(unsigned codePage, const char* character, size_t length);

// The bytes of the Unicode value code in codePage (a code page's number, not 0), into out
// (room for two); returns their number, or 0 when codePage has no form for code that reads
// back as code, or is not known here.
int UnicodeToChar(unsigned codePage, unsigned code, char* out);
