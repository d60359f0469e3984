// The Linux store's file parser: any bytes as the options' file. Load, save, load again: the
// second load equals the first, and the save keeps every line that it does not replace,
// as it was or as the comment of an unreadable line.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "settings/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace {

const char* const ValueNames[] = {"NameFontSize", "SampleFontSize", "SaveFile",
                                  "Dbcs",         "Vertical",       "AdditionalSample"};
const char DamagedLinePrefix[] = "# unreadable line, kept as found: ";
// Far below the store's largest file even when every byte of every line grows fourfold as
// the comment of an unreadable line: a save of such a file must succeed.
const size_t SurelySaved = 200 * 1024;

std::string Folder; // the private configuration folder
std::string OptionsFile;

void MakeConfigurationFolder() {
    Folder = MakePrivateFolder("store");
    OptionsFile = Folder + "/Brelmwick/Tavik.conf";
    FUZZ_CHECK(setenv("XDG_CONFIG_HOME", Folder.c_str(), 1) == 0);
    FUZZ_CHECK(mkdir((Folder + "/Brelmwick").c_str(), 0700) == 0);
}

void WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

// The options as the dialog loads them: over the defaults, in the program's buffers.
struct Loaded {
    int AllRead;
    FontJob Job;
    char SaveFile[SaveFileBufferSize];
    char Sample[AdditionalSampleBufferSize];
};

void Load(Loaded& loaded) {
    std::memset(&loaded, 0x5A, sizeof loaded); // no byte left as zero by chance
    loaded.Job.SaveFile = loaded.SaveFile;
    loaded.Job.SaveFileCapacity = SaveFileBufferSize;
    loaded.Job.AdditionalSample = loaded.Sample;
    loaded.Job.AdditionalSampleCapacity = AdditionalSampleBufferSize;
    SetDefaultSettings(loaded.Job);
    loaded.AllRead = LoadSettings(loaded.Job);
    FUZZ_CHECK(loaded.AllRead == 0 || loaded.AllRead == 1);
    FUZZ_CHECK(std::memchr(loaded.SaveFile, '\0', sizeof loaded.SaveFile) != nullptr);
    FUZZ_CHECK(std::memchr(loaded.Sample, '\0', sizeof loaded.Sample) != nullptr);
    FUZZ_CHECK(loaded.Job.Dbcs == 0 || loaded.Job.Dbcs == 1);
    FUZZ_CHECK(loaded.Job.Vertical == 0 || loaded.Job.Vertical == 1);
}

bool SameOptions(const Loaded& a, const Loaded& b) {
    return a.Job.NameFontSize == b.Job.NameFontSize &&
           a.Job.SampleFontSize == b.Job.SampleFontSize && a.Job.Dbcs == b.Job.Dbcs &&
           a.Job.Vertical == b.Job.Vertical && std::strcmp(a.SaveFile, b.SaveFile) == 0 &&
           std::strcmp(a.Sample, b.Sample) == 0;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// A line that may name one of the six values ("  dbcs = ..."): the save may replace it.
bool MayHoldOption(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) {
        return false;
    }
    for (const char* name : ValueNames) {
        const size_t length = std::strlen(name);
        if (line.size() - at >= length && strncasecmp(line.c_str() + at, name, length) == 0 &&
            (line.size() - at == length || !IsNameChar(line[at + length]))) {
            return true;
        }
    }
    return false;
}

// The comment that an unreadable line becomes: its bytes beyond printable ASCII as \xHH.
std::string AsDamagedComment(const std::string& line) {
    std::string comment = DamagedLinePrefix;
    for (unsigned char c : line) {
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            comment += escape;
        } else {
            comment += static_cast<char>(c);
        }
    }
    return comment;
}

std::set<std::string> LinesOf(const std::string& text) {
    std::set<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t feed = text.find('\n', start);
        if (feed == std::string::npos) {
            feed = text.size();
        }
        lines.insert(text.substr(start, feed - start));
        start = feed + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Folder.empty()) {
        MakeConfigurationFolder();
    }
    WriteWhole(OptionsFile, data, size);
    const std::string input(reinterpret_cast<const char*>(data), size);

    Loaded first;
    Load(first);
    const int saved = SaveSettings(first.Job);
    FUZZ_CHECK(saved == 1 || size > SurelySaved);
    std::string written;
    FUZZ_CHECK(ReadWholeFile(OptionsFile, written));
    Loaded second;
    Load(second);
    if (!saved) {
        return 0;
    }
    FUZZ_CHECK(second.AllRead == 1);
    FUZZ_CHECK(SameOptions(first, second));

    // Nothing else is lost: every other line is still there.
    const std::set<std::string> kept = LinesOf(written);
    for (const std::string& line : LinesOf(input)) {
        if (!MayHoldOption(line)) {
            FUZZ_CHECK(kept.count(line) == 1 || kept.count(AsDamagedComment(line)) == 1);
        }
    }
    return 0;
}
