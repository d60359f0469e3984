#pragma once

#include <cstdint>

// The characters of font names (UTF-16 in the name table) in code page 932, one character at
// a time, so that a name can be cut between characters. Each thread opens its own converter.

struct NameTextConverter {
    void* State; // the platform's, null where it needs none
};

// Returns false when the platform cannot convert to code page 932 at all.
bool OpenNameTextConverter(NameTextConverter& converter);
void CloseNameTextConverter(NameTextConverter& converter);

enum { NameCharMaxBytes = 2 }; // a code page 932 character

// Converts one character outside ASCII: a UTF-16 unit, or a surrogate pair (count 2), into
// out (room for NameCharMaxBytes). Returns the number of bytes written, or -1 when code page
// 932 has no such character.
int ConvertNameChar(NameTextConverter& converter, const uint16_t* units, int count, char* out);
