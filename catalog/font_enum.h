#pragma once

#include <cstdint>

// The enumeration's font type bits: TrueType outlines, and the device bit that OpenType
// faces with CFF outlines carry instead.
enum : uint32_t { DeviceFontType = 2, TrueTypeFontType = 4 };

// A face name holds at most this many bytes before its terminator (LF_FACESIZE less one).
enum { FaceNameBytes = 31 };

// The character sets that the catalogue asks for.
enum : uint8_t {
    AnsiCharSet = 0,
    SymbolCharSet = 2,
    MacCharSet = 77,
    ShiftJisCharSet = 128,
};

// The family in the high nibble of the pitch-and-family byte.
enum : uint8_t {
    DontCareFamily = 0x00,
    RomanFamily = 0x10,
    SwissFamily = 0x20,
    ModernFamily = 0x30,
    ScriptFamily = 0x40,
    DecorativeFamily = 0x50,
};

// The pitch in its low bits.
enum : uint8_t { FixedPitch = 1, VariablePitch = 2 };

// One face as the system reports it for one requested character set.
struct FontAnswer {
    // NUL-terminated, at most FaceNameBytes bytes: code page 932 for a Shift-JIS answer (set
    // 128), whatever the system's code page is; the ANSI code page for any other.
    const char* FaceName;
    uint8_t PitchAndFamily;
    uint8_t CharSet;
    uint32_t FontType; // the enumeration's font type bits
    // 1 where the face holds the letters A to Z and a to z. Decided for the roman faces of
    // the ANSI set, among which the names' face is chosen; 0 for every other answer.
    uint8_t LatinLetters;
};

// Receives the answers; returns 1 to go on, 0 to end the current request.
using FontAnswerSink = int (*)(const FontAnswer& font, void* context);

// Issues one request per character set, in the order given. Each request answers once per
// face that supports the set, in the system's order, and ends after its last face or when
// the sink returns 0.
void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context);

// Called once a run's catalogue is in place (or has failed): what the enumeration keeps for
// the next run (a cache) is stored now, so that it never takes the catalogue's room or time.
// Its failure never fails the run.
void FinishFontEnumeration();
