/*
 * Backs the font list with the process heap, whose zero-memory flag also clears the tail that a
 * reallocation adds.
 */
#include "catalog/list_heap.h"

#include <windows.h>

void* ListAllocate(size_t size) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}

void* ListReallocate(void* block, size_t /*oldSize*/, size_t newSize) {
    return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, block, newSize);
}

void ListFree(void* block) {
    HeapFree(GetProcessHeap(), 0, block);
}
