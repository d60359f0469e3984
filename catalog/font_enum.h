#pragma once

#include <cstdint>

enum : uint32_t { TrueTypeFontType = 4 }; // TRUETYPE_FONTTYPE

// One face as the system reports it for one requested character set.
struct FontAnswer {
    const char* FaceName; // ANSI code page, NUL-terminated, at most 31 bytes
    uint8_t PitchAndFamily;
    uint8_t CharSet;
    uint32_t FontType; // the enumeration's font type bits
};

// Receives the answers; returns 1 to go on, 0 to end the current request.
using FontAnswerSink = int (*)(const FontAnswer& font, void* context);

// Issues one request per character set, in the order given. Each request answers once per
// face that supports the set, in the system's order, and ends after its last face or when
// the sink returns 0.
void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context);
