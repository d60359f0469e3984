#pragma once

#include <cstddef>

// Conversions between UTF-8 and code page 932 at the edges of the Linux backends; the core
// keeps code page 932 bytes throughout. Both write a terminated string and return false,
// with out set to the empty string, when the input is invalid, a character has no
// equivalent, or the result does not fit.
bool Utf8ToAnsi(const char* utf8, char* out, size_t capacity);
bool AnsiToUtf8(const char* ansi, char* out, size_t capacity);

// The same for text a user can see, where a bad character must not lose the rest: each
// character without an equivalent (or a byte that starts no character) becomes replacement
// in code page 932, the code page's default character ・ (U+30FB) in UTF-8. They stop before a
// character that would not fit, write a terminated string and return its length.
size_t Utf8ToAnsiReplacing(const char* utf8, char* out, size_t capacity, char replacement);
size_t AnsiToUtf8Replacing(const char* ansi, char* out, size_t capacity);
