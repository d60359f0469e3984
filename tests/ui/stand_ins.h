#pragma once

// What the dialog calls beyond the dialog manager, for its tests: a stand-in for the stored
// options that counts its calls, and the scripted font enumeration, so that real catalogue
// runs write real files.

#include <cstdint>
#include <string>
#include <vector>

struct StoredOptions {
    bool Present;
    uint32_t NameFontSize;
    uint32_t SampleFontSize;
    std::string SaveFile;
    int32_t Dbcs;
    int32_t Vertical;
    std::string AdditionalSample;
};

struct SettingsCalls {
    int Loads;
    int Saves;
    int Clears;
    int32_t SavedSaveFileCapacity;
    int32_t SavedAdditionalSampleCapacity;
};

extern StoredOptions Stored; // the store's content
extern SettingsCalls StoreCalls;
void ResetStore();

// The faces every request answers (all TrueType, in the set they are listed under).
struct ScriptFace {
    std::string Name;
    uint8_t CharSet;
};
void ScriptFaces(const std::vector<ScriptFace>& faces);
int EnumerationRequests(); // requests since the last ScriptFaces
