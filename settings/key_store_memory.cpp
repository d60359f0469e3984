/*
 * Keeps the whole key store in two maps: one leads from a key's full path to its values, the other
 * from an open handle to the path it was opened by. Calls that can fail go through Step first,
 * which logs and counts them and refuses the planned one before it has touched either map. Reads,
 * writes and deletes then go from handle to path to key anew on each call, so handles opened on
 * the same path work on the same values.
 */
#include "settings/key_store_memory.h"

#include "settings/key_store.h"

#include <cstring>
#include <map>
#include <string>

namespace {

using Values = std::map<std::string, std::string>; // name to raw bytes

std::map<std::string, Values> Keys;      // by path
std::map<StoreKey, std::string> Handles; // open key to its path
// Starts at 1 because 0 means no key. A reset leaves it running, so a handle from before the reset
// does not match a key opened after it.
StoreKey NextHandle = 1;
int Steps = 0;
int FailingStep = 0;
std::string Log;

// Counts one fallible call; 0 when it is the one planned to fail.
int Step(const char* what, const char* name) {
    Log += Log.empty() ? "" : "|";
    Log += std::string(what) + " " + (name != nullptr ? name : "(null)");
    ++Steps;
    // Steps is raised before this test and so is at least 1 here: a FailingStep of 0 matches no
    // call.
    return Steps != FailingStep;
}

// Null for a handle that is not open, and also for one whose key was deleted after it was opened:
// the handle holds a path, not a pointer that the deletion would leave dangling.
Values* KeyOf(StoreKey key) {
    const auto handle = Handles.find(key);
    if (handle == Handles.end()) {
        return nullptr;
    }
    const auto found = Keys.find(handle->second);
    return found != Keys.end() ? &found->second : nullptr;
}

int Hand(const std::string& path, StoreKey* key) {
    *key = NextHandle++;
    Handles[*key] = path;
    return 1;
}

// "Software\\Maker\\Name" adds "Software", then "Software\\Maker", then the whole path. Indexing
// the map adds only what is missing, so a key that exists keeps its values.
void CreateWithParents(const std::string& path) {
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
        Keys[path.substr(0, at)];
    }
    Keys[path];
}

// Counts one read; the stored bytes of the value, or null when the step fails or the key or
// the value is not there.
const std::string* Read(StoreKey key, const char* name) {
    if (!Step("read", name)) {
        return nullptr;
    }
    const Values* values = KeyOf(key);
    if (values == nullptr) {
        return nullptr;
    }
    const auto found = values->find(name);
    return found != values->end() ? &found->second : nullptr;
}

int Write(StoreKey key, const char* name, const void* bytes, size_t size) {
    if (!Step("write", name)) {
        return 0;
    }
    Values* values = KeyOf(key);
    if (values == nullptr) {
        return 0;
    }
    (*values)[name] = std::string(static_cast<const char*>(bytes), size);
    return 1;
}

} // namespace

void MemoryStoreReset() {
    Keys.clear();
    Handles.clear();
    Steps = 0;
    FailingStep = 0;
    Log.clear();
}

void MemoryStoreFailAtStep(int step) {
    // After 3 calls, a step of 2 gives 5: the next call passes and the one after it fails. Zero or
    // less cancels the plan.
    FailingStep = step > 0 ? Steps + step : 0;
}

int MemoryStoreSteps() {
    return Steps;
}

int MemoryStoreOpenKeys() {
    return static_cast<int>(Handles.size());
}

std::string MemoryStoreLog() {
    return Log;
}

void MemoryStorePutRaw(const char* path, const char* name, const void* bytes, uint32_t size) {
    CreateWithParents(path);
    Keys[path][name] = std::string(static_cast<const char*>(bytes), size);
}

int OpenStoreKey(const char* path, StoreKey* key) {
    if (!Step("open", path) || Keys.count(path) == 0) {
        return 0;
    }
    return Hand(path, key);
}

int CreateStoreKey(const char* path, StoreKey* key) {
    if (!Step("create", path)) {
        return 0;
    }
    CreateWithParents(path);
    return Hand(path, key);
}

int ReadStoreNumber(StoreKey key, const char* name, uint32_t* value) {
    const std::string* bytes = Read(key, name);
    if (bytes == nullptr || bytes->size() > sizeof *value) {
        return 0;
    }
    // A value shorter than 4 bytes leaves the rest zero, so an empty one reads as 0.
    uint32_t number = 0;
    std::memcpy(&number, bytes->data(), bytes->size());
    *value = number;
    return 1;
}

int ReadStoreString(StoreKey key, const char* name, char* buffer, uint32_t capacity,
                    uint32_t* size) {
    const std::string* bytes = Read(key, name);
    if (bytes == nullptr || bytes->size() > capacity) {
        return 0;
    }
    // Stale bytes after the value: nothing behind it may be taken for a terminator.
    std::memset(buffer, '#', capacity);
    std::memcpy(buffer, bytes->data(), bytes->size());
    *size = static_cast<uint32_t>(bytes->size());
    return 1;
}

int ReadStorePath(StoreKey key, const char* name, char* buffer, uint32_t capacity, uint32_t* size) {
    return ReadStoreString(key, name, buffer, capacity, size);
}

int WriteStoreNumber(StoreKey key, const char* name, uint32_t value) {
    return Write(key, name, &value, sizeof value);
}

int WriteStoreString(StoreKey key, const char* name, const char* value) {
    return Write(key, name, value, std::strlen(value) + 1);
}

int WriteStorePath(StoreKey key, const char* name, const char* value) {
    return WriteStoreString(key, name, value);
}

int DeleteStoreValue(StoreKey key, const char* name) {
    if (!Step("delete", name)) {
        return 0;
    }
    Values* values = KeyOf(key);
    // Erasing a name that is not there removes nothing and counts as a failure.
    return values != nullptr && values->erase(name) == 1;
}

int DeleteStoreSubkey(StoreKey key, const char* name) {
    if (!Step("deletekey", name)) {
        return 0;
    }
    const auto handle = Handles.find(key);
    if (handle == Handles.end() || KeyOf(key) == nullptr) {
        return 0;
    }
    const std::string path = handle->second + "\\" + name;
    if (Keys.count(path) == 0) {
        return 0;
    }
    for (const auto& other : Keys) {
        // The backslash is part of the comparison, so "Maker\\Name2" does not pass for a subkey of
        // "Maker\\Name".
        if (other.first.compare(0, path.size() + 1, path + "\\") == 0) {
            return 0; // the registry deletes only keys without subkeys
        }
    }
    Keys.erase(path);
    return 1;
}

int CloseStoreKey(StoreKey key) {
    // Like the registry's, every change is stored at once: closing has nothing left to fail.
    Log += Log.empty() ? "close" : "|close";
    Handles.erase(key);
    return 1;
}
