#pragma once

#include <cstdint>
#include <string>

// An in-memory key store that behaves like the registry (values are typed byte blobs and a
// read hands back their raw bytes, terminated or not) and can be told to fail at any step.
// The step counter counts every call that can fail: open, create, read, write, delete.

void MemoryStoreReset();              // no keys, no planned failure, counters and log cleared
void MemoryStoreFailAtStep(int step); // the step-th fallible call from now fails (1-based)
int MemoryStoreSteps();               // fallible calls since the reset
int MemoryStoreOpenKeys();            // keys opened and not yet closed
std::string MemoryStoreLog();         // "open <path>|read <name>|..." in call order

// Stores raw bytes under a key, creating the key; what the program could never write itself.
void MemoryStorePutRaw(const char* path, const char* name, const void* bytes, uint32_t size);
