#pragma once

// A scripted font enumeration, for tests and for replaying the answers of another system:
// each request answers the scripted faces of its character set, in script order.

#include "catalog/font_enum.h"

#include <cstdint>
#include <string>
#include <vector>

struct ScriptedFace {
    std::string Name; // ANSI code page bytes (932 for set 128), at most FaceNameBytes
    uint8_t PitchAndFamily;
    uint8_t CharSet;
    uint32_t FontType;
    uint8_t LatinLetters = 1; // answered for a roman face of set 0 only, as the systems do
};

// Replaces the script and forgets the requests made so far.
void ScriptFonts(const std::vector<ScriptedFace>& faces);

// Reads the script from a file of answer lines, "<set> <font type> <pitch and family, hex>
// <Latin letters, 0 or 1> <face name>", the name's other bytes as \xHH. False, with a
// message on stderr naming the file and line, when it cannot be read whole; the script is
// then empty.
bool ScriptFontsFromFile(const char* path);

// The character sets requested since the last script, in order.
const std::vector<int>& RequestedCharSets();
