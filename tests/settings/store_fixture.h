#pragma once

#include "catalog/font_job.h"
#include "settings/settings.h"

#include <cstdint>
#include <string>
#include <vector>

// What the tests of every key store share. Each test program defines ResetStore for its
// store: afterwards nothing is stored, not even the maker's key.
void ResetStore();

// A job with its own buffers, prepared as the dialog prepares one: the defaults.
struct TestJob {
    FontJob Job;
    char SaveFile[SaveFileBufferSize];
    char AdditionalSample[AdditionalSampleBufferSize];
};
void PrepareDefaults(TestJob& job);

// One stored value, written through the key store itself.
enum StoredKind { StoredNumber, StoredText, StoredPath };
struct StoredValue {
    const char* Name;
    StoredKind Kind;
    uint32_t Number;
    std::string Text;
};
StoredValue Number(const char* name, uint32_t value);
StoredValue Text(const char* name, std::string value);
StoredValue Path(const char* name, std::string value); // the file system's bytes
// Creates the options key and writes the values; false when the store refused one.
bool StoreValues(const std::vector<StoredValue>& values);

// The names of the six options that are present in the store, with their types, in order:
// "NameFontSize SaveFile" or "(no key)".
std::string StoredNames();

// The six options of a job, for comparisons and failure messages.
struct JobOptions {
    uint32_t NameFontSize;
    uint32_t SampleFontSize;
    std::string SaveFile;
    int32_t Dbcs;
    int32_t Vertical;
    std::string AdditionalSample;
    bool operator==(const JobOptions& other) const;
};
JobOptions OptionsOf(const FontJob& job);
JobOptions DefaultOptions();
std::ostream& operator<<(std::ostream& out, const JobOptions& options);

// Stores raw bytes under the options key with a registry value type, for the values that the
// program never writes itself (no terminator, another type). Defined by the stores that keep
// raw bytes: the in-memory one and the registry.
enum RawType : uint32_t { RawString = 1, RawBinary = 3, RawDword = 4, RawQword = 11 };
void PutRawValue(const char* name, RawType type, const void* bytes, uint32_t size);
