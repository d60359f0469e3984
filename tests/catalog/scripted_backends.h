#pragma once

// Scripted stand-ins for the font enumeration and the list's heap, so the catalogue's rules
// can be tested without a system's fonts.

#include "catalog/font_enum.h"

#include <cstdint>
#include <string>
#include <vector>

struct ScriptedFace {
    std::string Name;
    uint8_t PitchAndFamily;
    uint8_t CharSet;
    uint32_t FontType;
};

// Each request answers the scripted faces of its character set, in script order.
void ScriptFonts(const std::vector<ScriptedFace>& faces);
// The character sets requested since the last ScriptFonts, in order.
const std::vector<int>& RequestedCharSets();

// Makes the n-th heap request from now on (1 = the next) fail; 0 never fails.
void FailListHeapAt(int n);
// Blocks allocated and not yet freed.
int LiveListBlocks();
