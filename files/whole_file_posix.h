#pragma once

#include <cstddef>

// Whole files through POSIX descriptors, for the Linux stores.

// Reads the regular file at path into *bytes (malloc'd, the caller frees; *size its length),
// when it is at most largest bytes and does not grow while it is read. Returns 1, or 0 with
// *missing set when there is no file at path.
int ReadWholeFile(const char* path, size_t largest, char** bytes, size_t* size, int* missing);

// Writes the size bytes at data to fd, going on after interrupted writes. Returns 1, or 0
// with errno set (left as it was where a write took nothing).
int WriteAll(int fd, const void* data, size_t size);

// Flushes the folder that holds path to the disk: a name made or removed in it survives a
// crash.
void SyncFolderOf(const char* path);
