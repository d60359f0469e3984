#pragma once

#include <cstddef>

// The memory behind the font list. Null means the block could not be obtained.
void* ListAllocate(size_t size); // zero-filled
// Grows block to newSize, zero-filling the new tail. On failure block stays valid.
void* ListReallocate(void* block, size_t oldSize, size_t newSize);
void ListFree(void* block);
