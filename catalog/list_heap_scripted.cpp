/*
 * Serves zeroed calloc blocks and records their addresses in a set, so that leaks and stray frees
 * can be counted. Allocations and reallocations share one failure countdown.
 */
#include "catalog/list_heap_scripted.h"

#include "catalog/list_heap.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

int CallsUntilFailure = 0;
int Misuses = 0;
std::set<void*> LiveBlocks;

bool RequestFails() {
    // With 2 set, the first request leaves 1 and succeeds, the second reaches 0 and fails; at 0
    // the countdown is off, so later requests are not failed by it.
    return CallsUntilFailure > 0 && --CallsUntilFailure == 0;
}

} // namespace

void FailListHeapAt(int n) {
    CallsUntilFailure = n;
}

int LiveListBlocks() {
    return static_cast<int>(LiveBlocks.size());
}

int ListHeapMisuses() {
    return Misuses;
}

void* ListAllocate(size_t size) {
    if (RequestFails()) {
        return nullptr;
    }
    void* block = std::calloc(1, size);
    LiveBlocks.insert(block);
    return block;
}

void* ListReallocate(void* block, size_t oldSize, size_t newSize) {
    // Checked before the countdown, so a misuse does not use up a request.
    if (LiveBlocks.count(block) == 0) {
        ++Misuses;
        return nullptr;
    }
    if (RequestFails()) {
        return nullptr;
    }
    void* grown = std::calloc(1, newSize);
    if (grown == nullptr) {
        return nullptr;
    }
    std::memcpy(grown, block, oldSize < newSize ? oldSize : newSize);
    LiveBlocks.erase(block);
    std::free(block);
    LiveBlocks.insert(grown);
    return grown;
}

void ListFree(void* block) {
    if (LiveBlocks.erase(block) != 1) {
        ++Misuses;
        return;
    }
    std::free(block);
}
