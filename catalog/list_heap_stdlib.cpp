/*
 * Backs the font list with the C heap.
 */
#include "catalog/list_heap.h"

#include <cstdlib>
#include <cstring>

void* ListAllocate(size_t size) {
    return std::calloc(1, size);
}

void* ListReallocate(void* block, size_t oldSize, size_t newSize) {
    void* grown = std::realloc(block, newSize);
    // realloc leaves the added bytes indeterminate: growing from 34 to 68 bytes clears bytes 34 to
    // 67.
    if (grown && newSize > oldSize) {
        std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    }
    return grown;
}

void ListFree(void* block) {
    std::free(block);
}
