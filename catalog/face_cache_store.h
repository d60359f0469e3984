#pragma once

// Where a program keeps its face cache (face_cache.h) between runs. The cache only saves
// time: a store that fails, or holds nothing, costs the next run its reading.

#include <cstddef>
#include <cstdint>

// The key of this build of the program; 0 when no cache is kept.
uint64_t FaceCacheKey();

// The bytes last stored (from malloc, the caller frees them), or null.
unsigned char* LoadFaceCache(size_t& length);

// Replaces the stored bytes, whole or not at all.
void StoreFaceCache(const unsigned char* bytes, size_t length);

// Clears what killed stores left beside the stored bytes (never a live store's file), as a
// store does first: for a run that found the cache current and stores nothing.
void TidyFaceCache();
