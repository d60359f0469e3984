#pragma once

#include <cstddef>

// Conversions between UTF-8 and code page 932 at the edges of the Linux backends; the core
// keeps code page 932 bytes throughout. Both write a terminated string and return false,
// with out set to the empty string, when the input is invalid, a character has no
// equivalent, or the result does not fit.
bool Utf8ToAnsi(const char* utf8, char* out, size_t capacity);
bool AnsiToUtf8(const char* ansi, char* out, size_t capacity);
