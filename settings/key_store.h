#pragma once

#include <cstdint>

// The per-user key store behind the settings: a tree of keys below the user's root, each
// holding named values that are 32-bit numbers or byte strings. Paths are relative to that
// root and separate keys with a backslash ("Software\\Brelmwick\\Tavik"). Every function
// that can fail returns 1 on success and 0 on failure and reports nothing else.

using StoreKey = uintptr_t; // an open key; 0 is none

// Opens an existing key.
int OpenStoreKey(const char* path, StoreKey* key);
// Opens a key, creating it and its missing parents first.
int CreateStoreKey(const char* path, StoreKey* key);

// Reads a value of at most 4 bytes as a 32-bit number.
int ReadStoreNumber(StoreKey key, const char* name, uint32_t* value);
// Copies the bytes of a value into buffer, which holds capacity bytes, and sets size to their
// count. Fails when the value does not fit. The bytes need not end with a terminator: the
// caller checks that.
int ReadStoreString(StoreKey key, const char* name, char* buffer, uint32_t capacity,
                    uint32_t* size);

int WriteStoreNumber(StoreKey key, const char* name, uint32_t value);
// Stores a terminated string together with its terminator.
int WriteStoreString(StoreKey key, const char* name, const char* value);

int DeleteStoreValue(StoreKey key, const char* name);
// Deletes the direct subkey name of key together with its values.
int DeleteStoreSubkey(StoreKey key, const char* name);

void CloseStoreKey(StoreKey key);
