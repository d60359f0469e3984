/*
 * Keeps the options in one in-memory record, so a load returns what the last save left, and passes
 * listed faces on to the scripted enumeration. Both globals outlive a test, so ResetStore must run
 * between tests that should not share state.
 */
#include "stand_ins.h"

#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"
#include "settings/settings.h"

#include <cstdlib>
#include <cstring>

StoredOptions Stored;
SettingsCalls StoreCalls;

namespace {

// The capacity includes the terminator and must be at least 1: with 4, "abcdef" is cut to "abc".
void CopyString(const std::string& text, char* buffer, int32_t capacity) {
    std::strncpy(buffer, text.c_str(), static_cast<size_t>(capacity) - 1);
    buffer[capacity - 1] = '\0';
}

} // namespace

void ResetStore() {
    Stored = StoredOptions();
    StoreCalls = SettingsCalls();
}

int LoadSettings(FontJob& job) {
    ++StoreCalls.Loads;
    // With nothing stored the job keeps its values, though the load is still counted.
    if (!Stored.Present) {
        return 0;
    }
    job.NameFontSize = Stored.NameFontSize;
    job.SampleFontSize = Stored.SampleFontSize;
    CopyString(Stored.SaveFile, job.SaveFile, job.SaveFileCapacity);
    // Only exactly 1 means on: a stored 2 loads as 0.
    job.Dbcs = Stored.Dbcs == 1 ? 1 : 0;
    job.Vertical = Stored.Vertical == 1 ? 1 : 0;
    CopyString(Stored.AdditionalSample, job.AdditionalSample, job.AdditionalSampleCapacity);
    return 1;
}

int SaveSettings(const FontJob& job) {
    ++StoreCalls.Saves;
    StoreCalls.SavedSaveFileCapacity = job.SaveFileCapacity;
    StoreCalls.SavedAdditionalSampleCapacity = job.AdditionalSampleCapacity;
    // Positional, so the values must follow the member order of StoredOptions.
    Stored = {true,
              job.NameFontSize,
              job.SampleFontSize,
              job.SaveFile,
              job.Dbcs == 1 ? 1 : 0,
              job.Vertical == 1 ? 1 : 0,
              job.AdditionalSample};
    return 1;
}

int ClearSettings() {
    ++StoreCalls.Clears;
    // Unlike ResetStore, this keeps the call counts.
    Stored = StoredOptions();
    return 1;
}

void ScriptFaces(const std::vector<ScriptFace>& faces) {
    std::vector<ScriptedFace> script;
    for (const ScriptFace& face : faces) {
        script.push_back({face.Name, RomanFamily, face.CharSet, TrueTypeFontType});
    }
    ScriptFonts(script);
}

int EnumerationRequests() {
    return static_cast<int>(RequestedCharSets().size());
}
