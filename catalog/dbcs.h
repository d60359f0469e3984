#pragma once

// Double-byte characters of the system's ANSI code page (932 on the target machines).
// Windows asks the system; elsewhere the code page 932 rule applies.

bool IsLeadByte(unsigned char byte);

// The next character after text, as CharNextA steps: a lead byte and the byte after it form
// one character unless that byte is the terminator; at the terminator text does not advance.
const char* NextChar(const char* text);
