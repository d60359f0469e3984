#include "settings/settings.h"

#include "settings/key_store.h"

#include <cstring>

namespace {

const char OptionsKeyPath[] = "Software\\Brelmwick\\Tavik";
const char MakerKeyPath[] = "Software\\Brelmwick";
const char OptionsSubkeyName[] = "Tavik";

// A string value is read into scratch first, so that a failed read leaves the caller's
// buffer as it was; the program's buffers are 260 and 64 bytes.
const uint32_t LongestStringRead = 1024;

// "SaveFile" is a path (the file system's bytes, where they differ from text) and
// "AdditionalSample" text in the program's code page: each goes through its own store calls.
using StringReader = int (*)(StoreKey key, const char* name, char* buffer, uint32_t capacity,
                             uint32_t* size);
using StringWriter = int (*)(StoreKey key, const char* name, const char* value);

// The stored bytes need not end with a terminator (the registry does not promise one): they
// count up to the first terminator, and they must leave room for one inside the buffer.
int ReadString(StoreKey key, const char* name, char* buffer, int32_t capacity, StringReader read) {
    if (buffer == nullptr || capacity <= 0) {
        return 0;
    }
    const uint32_t wanted = static_cast<uint32_t>(capacity);
    const uint32_t room = wanted < LongestStringRead ? wanted : LongestStringRead;
    char scratch[LongestStringRead];
    uint32_t size = 0;
    if (!read(key, name, scratch, room, &size) || size > room) {
        return 0;
    }
    const void* terminator = std::memchr(scratch, '\0', size);
    size_t length = 0;
    if (terminator != nullptr) {
        length = static_cast<size_t>(static_cast<const char*>(terminator) - scratch);
    } else if (size < room) {
        length = size;
    } else {
        return 0; // fills the buffer without a terminator
    }
    std::memcpy(buffer, scratch, length);
    buffer[length] = '\0';
    return 1;
}

int WriteString(StoreKey key, const char* name, const char* text, int32_t capacity,
                StringWriter write) {
    // Never read past the caller's buffer: an unterminated string is not stored.
    if (text == nullptr || capacity <= 0 ||
        std::memchr(text, '\0', static_cast<size_t>(capacity)) == nullptr) {
        return 0;
    }
    return write(key, name, text);
}

int ReadValues(StoreKey key, FontJob& job) {
    uint32_t number = 0;
    if (!ReadStoreNumber(key, "NameFontSize", &number)) {
        return 0;
    }
    job.NameFontSize = number;
    if (!ReadStoreNumber(key, "SampleFontSize", &number)) {
        return 0;
    }
    job.SampleFontSize = number;
    if (!ReadString(key, "SaveFile", job.SaveFile, job.SaveFileCapacity, ReadStorePath)) {
        return 0;
    }
    if (!ReadStoreNumber(key, "Dbcs", &number)) {
        return 0;
    }
    job.Dbcs = number == 1 ? 1 : 0;
    if (!ReadStoreNumber(key, "Vertical", &number)) {
        return 0;
    }
    job.Vertical = number == 1 ? 1 : 0;
    return ReadString(key, "AdditionalSample", job.AdditionalSample, job.AdditionalSampleCapacity,
                      ReadStoreString);
}

int WriteValues(StoreKey key, const FontJob& job) {
    return WriteStoreNumber(key, "NameFontSize", job.NameFontSize) &&
           WriteStoreNumber(key, "SampleFontSize", job.SampleFontSize) &&
           WriteString(key, "SaveFile", job.SaveFile, job.SaveFileCapacity, WriteStorePath) &&
           WriteStoreNumber(key, "Dbcs", job.Dbcs == 1 ? 1u : 0u) &&
           WriteStoreNumber(key, "Vertical", job.Vertical == 1 ? 1u : 0u) &&
           WriteString(key, "AdditionalSample", job.AdditionalSample, job.AdditionalSampleCapacity,
                       WriteStoreString);
}

} // namespace

int LoadSettings(FontJob& job) {
    StoreKey key = 0;
    if (!OpenStoreKey(OptionsKeyPath, &key)) {
        return 0;
    }
    // Each value is applied as soon as it is read; the first failed read ends the load.
    const int allRead = ReadValues(key, job);
    CloseStoreKey(key);
    return allRead;
}

int SaveSettings(const FontJob& job) {
    StoreKey key = 0;
    if (!CreateStoreKey(OptionsKeyPath, &key)) {
        return 0;
    }
    // The values written before a failed one are stored all the same: the store may hold
    // them until the close, which then stores them.
    const int allWritten = WriteValues(key, job);
    const int stored = CloseStoreKey(key);
    return allWritten && stored;
}

int ClearSettings() {
    StoreKey key = 0;
    if (!OpenStoreKey(OptionsKeyPath, &key)) {
        return 0;
    }
    // The three values go first: when "NameFontSize" is missing nothing is deleted at all.
    const int valuesDeleted = DeleteStoreValue(key, "NameFontSize") &&
                              DeleteStoreValue(key, "SampleFontSize") &&
                              DeleteStoreValue(key, "SaveFile");
    const int stored = CloseStoreKey(key);
    if (!valuesDeleted || !stored) {
        return 0;
    }
    StoreKey maker = 0;
    if (!OpenStoreKey(MakerKeyPath, &maker)) {
        return 1; // the key stays; its three values are gone, which is what a load looks at
    }
    const int keyDeleted = DeleteStoreSubkey(maker, OptionsSubkeyName);
    CloseStoreKey(maker);
    return keyDeleted;
}
