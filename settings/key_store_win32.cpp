/*
 * Passes the store's calls on to the ANSI registry functions and turns ERROR_SUCCESS into 1 and
 * any other result into 0. Opening or creating a key yields the handle that the later calls take,
 * and it stays open until CloseStoreKey. Nothing is remembered here between calls.
 */
#include "settings/key_store.h"

#include <windows.h>

#include <cstring>

// The registry below HKEY_CURRENT_USER; a StoreKey is the HKEY itself. Each change is stored
// at once, and a path is a string in the ANSI code page like any other.

namespace {

HKEY AsHandle(StoreKey key) {
    return reinterpret_cast<HKEY>(key);
}

} // namespace

int OpenStoreKey(const char* path, StoreKey* key) {
    HKEY handle = nullptr;
    // The same handle later reads, writes and deletes, so full access is asked for now: a user who
    // lacks it fails here and not halfway through a save.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) {
        return 0;
    }
    *key = reinterpret_cast<StoreKey>(handle);
    return 1;
}

int CreateStoreKey(const char* path, StoreKey* key) {
    HKEY handle = nullptr;
    // A key that exists is opened with its values untouched; the caller is not told which of the
    // two happened.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
        return 0;
    }
    *key = reinterpret_cast<StoreKey>(handle);
    return 1;
}

int ReadStoreNumber(StoreKey key, const char* name, uint32_t* value) {
    // Zeroed first: a shorter value of another type must not leave stray bytes in the number.
    DWORD number = 0;
    // The room on the way in: a value longer than 4 bytes fails with ERROR_MORE_DATA. The type is
    // not asked for, so a short string is read as a number too.
    DWORD size = sizeof number;
    if (RegQueryValueExA(AsHandle(key), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                         &size) != ERROR_SUCCESS) {
        return 0;
    }
    *value = number;
    return 1;
}

int ReadStoreString(StoreKey key, const char* name, char* buffer, uint32_t capacity,
                    uint32_t* size) {
    // Goes in as the buffer's size and comes back as the count of bytes copied.
    DWORD read = capacity;
    if (RegQueryValueExA(AsHandle(key), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                         &read) != ERROR_SUCCESS) {
        return 0;
    }
    *size = read;
    return 1;
}

int ReadStorePath(StoreKey key, const char* name, char* buffer, uint32_t capacity, uint32_t* size) {
    return ReadStoreString(key, name, buffer, capacity, size);
}

int WriteStoreNumber(StoreKey key, const char* name, uint32_t value) {
    const DWORD number = value;
    return RegSetValueExA(AsHandle(key), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof number) == ERROR_SUCCESS;
}

int WriteStoreString(StoreKey key, const char* name, const char* value) {
    // Counts the terminator: "tk.rtf" is stored as 7 bytes.
    const DWORD size = static_cast<DWORD>(std::strlen(value) + 1);
    return RegSetValueExA(AsHandle(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          size) == ERROR_SUCCESS;
}

int WriteStorePath(StoreKey key, const char* name, const char* value) {
    return WriteStoreString(key, name, value);
}

int DeleteStoreValue(StoreKey key, const char* name) {
    return RegDeleteValueA(AsHandle(key), name) == ERROR_SUCCESS;
}

int DeleteStoreSubkey(StoreKey key, const char* name) {
    // The registry refuses this while the subkey has subkeys of its own.
    return RegDeleteKeyA(AsHandle(key), name) == ERROR_SUCCESS;
}

int CloseStoreKey(StoreKey key) {
    return RegCloseKey(AsHandle(key)) == ERROR_SUCCESS;
}
