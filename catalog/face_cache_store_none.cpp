// No face cache: every run reads every face's file (the tests of that reading).

#include "catalog/face_cache_store.h"

uint64_t FaceCacheKey() {
    return 0;
}

unsigned char* LoadFaceCache(size_t& length) {
    length = 0;
    return nullptr;
}

void StoreFaceCache(const unsigned char*, size_t) {}

void TidyFaceCache() {}
