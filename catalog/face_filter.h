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

// What makes a pattern malformed, where a user means something the matcher cannot do.
enum FacePatternProblem : int32_t {
    FacePatternWellFormed = 0,
    FacePatternOpenSet = 1,        // a '[' without its ']': "[", "IPA[Go"
    FacePatternBackwardRange = 2,  // a range whose end comes before its start: "[z-a]"
    FacePatternTrailingEscape = 3, // a '\' with nothing after it to take as it is
};
FacePatternProblem CheckFacePattern(const char* pattern);
