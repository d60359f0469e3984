#include "settings/settings.h"

#include <cstring>

// The built-in options, apart from the store so that a program can start from them without
// linking a store (the command-line tool never reads or writes one).

const char DefaultSaveFile[] = "tk.rtf";

namespace {

void CopyString(char* buffer, int32_t capacity, const char* text) {
    if (buffer == nullptr || capacity <= 0) {
        return;
    }
    const size_t length = std::strlen(text);
    if (length < static_cast<size_t>(capacity)) {
        std::memcpy(buffer, text, length + 1);
    } else {
        buffer[0] = '\0';
    }
}

} // namespace

void SetDefaultSettings(FontJob& job) {
    job.Dbcs = 0;
    job.Vertical = 0;
    job.NameFontSize = DefaultNameFontSize;
    job.SampleFontSize = DefaultSampleFontSize;
    CopyString(job.SaveFile, job.SaveFileCapacity, DefaultSaveFile);
    CopyString(job.AdditionalSample, job.AdditionalSampleCapacity, "");
}
