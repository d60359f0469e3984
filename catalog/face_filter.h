#pragma once

#include <cstdint>

// The faces a run keeps, chosen by name with shell-style patterns ("IPA*", "Tavik ?ono",
// "[A-C]*"), compared with the face name as the catalogue writes it (ANSI code page bytes;
// a vertical face's name begins with "@"), the letters A to Z in either case. With no
// pattern every face is kept. The patterns stay the caller's; the filter holds the pointers
// until it is set again.
void SetFaceFilter(const char* const* patterns, int32_t count);

// True when no pattern is set or one of them matches name.
bool FaceFilterKeeps(const char* name);

// One pattern against one name: '*' any run of characters, '?' one character (a double-byte
// character is one), "[...]" one character of a set with ranges ("[!...]" or "[^...]": none
// of them), '\' takes the next character as it is. A '[' without its ']' is itself.
bool MatchFacePattern(const char* pattern, const char* name);
