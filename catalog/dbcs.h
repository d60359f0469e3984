#pragma once

#include <cstddef>

// Characters of the system's ANSI code page (932 on the target machines). Windows asks the
// system; elsewhere code page 932's rule and table apply.

bool IsLeadByte(unsigned char byte);

// The next character after text, as CharNextA steps: a lead byte and the byte after it form
// one character unless that byte is the terminator; at the terminator text does not advance.
const char* NextChar(const char* text);

// The number of the ANSI code page, as RTF's \cpg names it.
unsigned AnsiCodePage();

// The Unicode value of the one character in the length bytes at character (as NextChar
// steps), or 0 when the code page gives it none or it lies outside the Basic Multilingual
// Plane.
unsigned CharToUnicode(const char* character, size_t length);
