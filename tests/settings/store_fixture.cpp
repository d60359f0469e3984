/*
 * Builds jobs with known contents, and writes and inspects stored options for the tests of load,
 * save and clear. Values go in and are looked up through the key store's own functions rather than
 * through load and save, so a mistake shared by those two cannot hide itself. Jobs are compared as
 * JobOptions, which own copies of the strings and therefore compare text, not addresses.
 */
#include "tests/settings/store_fixture.h"

#include "settings/key_store.h"

#include <cstring>
#include <ostream>

// The pointers and capacities must be set after the fill, which would overwrite them, and before
// the defaults are put in. The job points into its own TestJob, so a copy of that struct would
// still point at the first one's buffers.
void PrepareDefaults(TestJob& job) {
    std::memset(&job, 0x5A, sizeof job); // no stale zero may pass for a result
    job.Job.SaveFile = job.SaveFile;
    job.Job.SaveFileCapacity = SaveFileBufferSize;
    job.Job.AdditionalSample = job.AdditionalSample;
    job.Job.AdditionalSampleCapacity = AdditionalSampleBufferSize;
    SetDefaultSettings(job.Job);
}

StoredValue Number(const char* name, uint32_t value) {
    return {name, StoredNumber, value, {}};
}

StoredValue Text(const char* name, std::string value) {
    return {name, StoredText, 0, std::move(value)};
}

StoredValue Path(const char* name, std::string value) {
    return {name, StoredPath, 0, std::move(value)};
}

// After the first refusal no further value is written, but the earlier ones stay. The return
// expression closes the key before it looks at the outcome, so the key is closed after a refusal
// too.
bool StoreValues(const std::vector<StoredValue>& values) {
    StoreKey key = 0;
    if (!CreateStoreKey("Software\\Brelmwick\\Tavik", &key)) {
        return false;
    }
    bool written = true;
    for (const StoredValue& value : values) {
        const char* text = value.Text.c_str();
        written =
            written && (value.Kind == StoredNumber ? WriteStoreNumber(key, value.Name, value.Number)
                        : value.Kind == StoredText ? WriteStoreString(key, value.Name, text)
                                                   : WriteStorePath(key, value.Name, text));
    }
    return CloseStoreKey(key) && written;
}

// Asks for the options in a fixed order, each through the read function of its kind, so the result
// does not depend on the order in which they were stored.
std::string StoredNames() {
    StoreKey key = 0;
    if (!OpenStoreKey("Software\\Brelmwick\\Tavik", &key)) {
        return "(no key)";
    }
    const struct {
        const char* Name;
        StoredKind Kind;
    } options[] = {{"NameFontSize", StoredNumber}, {"SampleFontSize", StoredNumber},
                   {"SaveFile", StoredPath},       {"Dbcs", StoredNumber},
                   {"Vertical", StoredNumber},     {"AdditionalSample", StoredText}};
    std::string names;
    for (const auto& option : options) {
        uint32_t number = 0;
        char text[2048];
        uint32_t size = 0;
        const int present = option.Kind == StoredNumber ? ReadStoreNumber(key, option.Name, &number)
                            : option.Kind == StoredText
                                ? ReadStoreString(key, option.Name, text, sizeof text, &size)
                                : ReadStorePath(key, option.Name, text, sizeof text, &size);
        if (present) {
            names += names.empty() ? "" : " ";
            names += option.Name;
        }
    }
    CloseStoreKey(key);
    return names;
}

bool JobOptions::operator==(const JobOptions& other) const {
    return NameFontSize == other.NameFontSize && SampleFontSize == other.SampleFontSize &&
           SaveFile == other.SaveFile && Dbcs == other.Dbcs && Vertical == other.Vertical &&
           AdditionalSample == other.AdditionalSample;
}

JobOptions OptionsOf(const FontJob& job) {
    return {job.NameFontSize, job.SampleFontSize, job.SaveFile,
            job.Dbcs,         job.Vertical,       job.AdditionalSample};
}

// Written out here rather than taken from SetDefaultSettings, so that a change of the defaults
// there makes the tests fail.
JobOptions DefaultOptions() {
    return {11, 18, "tk.rtf", 0, 0, ""};
}

std::ostream& operator<<(std::ostream& out, const JobOptions& options) {
    return out << "{" << options.NameFontSize << ", " << options.SampleFontSize << ", \""
               << options.SaveFile << "\", Dbcs " << options.Dbcs << ", Vertical "
               << options.Vertical << ", \"" << options.AdditionalSample << "\"}";
}
