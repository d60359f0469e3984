#pragma once

#include <cstdint>

// The per-user key store behind the settings: a tree of keys below the user's root, each
// holding named values that are 32-bit numbers or byte strings. Paths are relative to that
// root and separate keys with a backslash ("Software\\Brelmwick\\Tavik"). Every function
// that can fail returns 1 on success and 0 on failure and reports nothing else.
//
// A store may collect the changes made through an open key and store them all at once when
// the key is closed (the registry stores each at once). A change that fails is never stored;
// the changes before it are.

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
// The same for a file's path. Text is in the program's code page; a path is the file
// system's own bytes, which a store that converts text keeps as they are.
int ReadStorePath(StoreKey key, const char* name, char* buffer, uint32_t capacity, uint32_t* size);

int WriteStoreNumber(StoreKey key, const char* name, uint32_t value);
// Stores a terminated string together with its terminator.
int WriteStoreString(StoreKey key, const char* name, const char* value);
int WriteStorePath(StoreKey key, const char* name, const char* value);

int DeleteStoreValue(StoreKey key, const char* name);
// Deletes the direct subkey name of key together with its values.
int DeleteStoreSubkey(StoreKey key, const char* name);

// Closes the key, storing the changes made through it that are not stored yet: 0 when that
// failed (none of them is then stored). The key is closed either way.
int CloseStoreKey(StoreKey key);
