/*
 * Answers font enumeration and list heap calls from memory, as a test directs. EnumerateFonts
 * records each requested character set and passes the scripted faces of that set to the sink. The
 * heap functions keep the live blocks in a set, which exposes leaks and foreign blocks. Allocation
 * and reallocation share one countdown to a forced failure.
 */
#include "scripted_backends.h"

#include "catalog/list_heap.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

std::vector<ScriptedFace> Script;
std::vector<int> Requests;

int HeapCallsUntilFailure = 0;
std::set<void*> LiveBlocks;

// Set to 3, the counter goes 2, 1, 0 and the third request fails. At 0 the left side stops the
// decrement, so later requests succeed.
bool HeapRequestFails() {
    return HeapCallsUntilFailure > 0 && --HeapCallsUntilFailure == 0;
}

} // namespace

void ScriptFonts(const std::vector<ScriptedFace>& faces) {
    Script = faces;
    Requests.clear();
}

const std::vector<int>& RequestedCharSets() {
    return Requests;
}

void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context) {
    for (int i = 0; i < count; ++i) {
        Requests.push_back(charSets[i]);
        for (const ScriptedFace& face : Script) {
            if (face.CharSet != charSets[i]) {
                continue;
            }
            const FontAnswer answer = {face.Name.c_str(), face.PitchAndFamily, face.CharSet,
                                       face.FontType};
            if (sink(answer, context) == 0) {
                break;
            }
        }
    }
}

void FailListHeapAt(int n) {
    HeapCallsUntilFailure = n;
}

int LiveListBlocks() {
    return static_cast<int>(LiveBlocks.size());
}

void* ListAllocate(size_t size) {
    if (HeapRequestFails()) {
        return nullptr;
    }
    void* block = std::calloc(1, size);
    LiveBlocks.insert(block);
    return block;
}

void* ListReallocate(void* block, size_t oldSize, size_t newSize) {
    EXPECT_EQ(LiveBlocks.count(block), 1u) << "the list reallocated a block it does not own";
    // Fails before the block is touched: as with realloc, the caller still owns it.
    if (HeapRequestFails()) {
        return nullptr;
    }
    // Always move, so a stale pointer to the old block is caught by AddressSanitizer.
    void* grown = std::calloc(1, newSize);
    std::memcpy(grown, block, oldSize < newSize ? oldSize : newSize);
    LiveBlocks.erase(block);
    std::free(block);
    LiveBlocks.insert(grown);
    return grown;
}

void ListFree(void* block) {
    EXPECT_EQ(LiveBlocks.erase(block), 1u) << "the list freed a block it does not own";
    std::free(block);
}
