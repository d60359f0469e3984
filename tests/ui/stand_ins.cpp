#include "stand_ins.h"

#include "catalog/font_enum.h"
#include "catalog/font_list.h"
#include "catalog/list_heap.h"
#include "catalog/output_file.h"
#include "settings/settings.h"

#include <cstdlib>
#include <cstring>

StoredOptions Stored;
SettingsCalls StoreCalls;

namespace {

std::vector<ScriptFace> Faces;
int Requests = 0;

void CopyString(const std::string& text, char* buffer, int32_t capacity) {
    std::strncpy(buffer, text.c_str(), static_cast<size_t>(capacity) - 1);
    buffer[capacity - 1] = '\0';
}

} // namespace

void ResetStore() {
    Stored = StoredOptions();
    StoreCalls = SettingsCalls();
}

const char DefaultSaveFile[] = "tk.rtf";

void SetDefaultSettings(FontJob& job) {
    job.Dbcs = 0;
    job.Vertical = 0;
    job.NameFontSize = DefaultNameFontSize;
    job.SampleFontSize = DefaultSampleFontSize;
    CopyString(DefaultSaveFile, job.SaveFile, job.SaveFileCapacity);
    job.AdditionalSample[0] = '\0';
}

int LoadSettings(FontJob& job) {
    ++StoreCalls.Loads;
    if (!Stored.Present) {
        return 0;
    }
    job.NameFontSize = Stored.NameFontSize;
    job.SampleFontSize = Stored.SampleFontSize;
    CopyString(Stored.SaveFile, job.SaveFile, job.SaveFileCapacity);
    job.Dbcs = Stored.Dbcs == 1 ? 1 : 0;
    job.Vertical = Stored.Vertical == 1 ? 1 : 0;
    CopyString(Stored.AdditionalSample, job.AdditionalSample, job.AdditionalSampleCapacity);
    return 1;
}

int SaveSettings(const FontJob& job) {
    ++StoreCalls.Saves;
    StoreCalls.SavedSaveFileCapacity = job.SaveFileCapacity;
    StoreCalls.SavedAdditionalSampleCapacity = job.AdditionalSampleCapacity;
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
    Stored = StoredOptions();
    return 1;
}

void ScriptFaces(const std::vector<ScriptFace>& faces) {
    Faces = faces;
    Requests = 0;
}

int EnumerationRequests() {
    return Requests;
}

void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context) {
    for (int i = 0; i < count; ++i) {
        ++Requests;
        for (const ScriptFace& face : Faces) {
            if (face.CharSet != charSets[i]) {
                continue;
            }
            const FontAnswer answer = {face.Name.c_str(), RomanFamily, face.CharSet,
                                       TrueTypeFontType};
            if (!sink(answer, context)) {
                break;
            }
        }
    }
}

void* ListAllocate(size_t size) {
    return std::calloc(1, size);
}

void* ListReallocate(void* block, size_t oldSize, size_t newSize) {
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr && newSize > oldSize) {
        std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    }
    return grown;
}

void ListFree(void* block) {
    std::free(block);
}

std::FILE* OpenCatalogFile(const char* path) {
    return std::fopen(path, "wb");
}
