// The face cache's parser: any records behind an intact header (the input's first two bytes
// give the number of records). What it accepts is well formed and writes back as the same
// bytes: a cache has one form.

#include "catalog/face_cache.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Wraps the input in a 32-byte header computed here, so that changed record bytes still carry a
// matching checksum. A negative result from counting or parsing is a plain refusal and ends the
// run; accepted faces are checked one by one, then serialised again for comparison.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint64_t key = 0x1234;
    // Low byte first: input bytes 2 and 1 give 2 + 256 = 258 records, whether or not that many
    // follow.
    const unsigned count = data[0] | data[1] << 8;
    // Zero-filled, so header bytes 18 to 23, which nothing below sets, stay 0.
    std::vector<unsigned char> bytes(32 + size - 2);
    std::memcpy(bytes.data() + 32, data + 2, size - 2);
    const uint64_t hash = FaceCacheChecksum(bytes.data() + 32, bytes.size() - 32);
    const unsigned char magic[8] = {'T', 'a', 'v', 'i', 'k', 'F', 'C', 1};
    std::memcpy(bytes.data(), magic, 8);
    for (int i = 0; i < 8; ++i) {
        bytes[8 + i] = static_cast<unsigned char>(key >> (8 * i));
        bytes[24 + i] = static_cast<unsigned char>(hash >> (8 * i));
    }
    bytes[16] = static_cast<unsigned char>(count);
    bytes[17] = static_cast<unsigned char>(count >> 8);

    const long counted = FaceCacheRecordCount(bytes.data(), bytes.size(), key);
    if (counted < 0) {
        return 0;
    }
    // One spare element keeps data() a real pointer when the count is 0.
    std::vector<CachedFace> faces(counted + 1);
    const long parsed = ParseFaceCache(bytes.data(), bytes.size(), key, faces.data());
    if (parsed < 0) {
        return 0;
    }
    FUZZ_CHECK(static_cast<unsigned>(parsed) == count);
    for (long i = 0; i < parsed; ++i) {
        const CachedFace& face = faces[i];
        // Paths point into bytes, which must therefore outlive faces; the strict < keeps the
        // terminator inside too.
        FUZZ_CHECK(face.Path >= reinterpret_cast<const char*>(bytes.data()) &&
                   face.Path + std::strlen(face.Path) <
                       reinterpret_cast<const char*>(bytes.data() + bytes.size()));
        const size_t nameLength = strnlen(face.Face.Name, sizeof face.Face.Name);
        FUZZ_CHECK(nameLength <= FaceNameBytes);
        FUZZ_CHECK(face.Reported == (nameLength > 0 ? 1 : 0));
        // Strictly ascending, so two records with equal path and index fail.
        FUZZ_CHECK(i == 0 || CachedFaceKeyBefore(faces[i - 1].Path, faces[i - 1].Index, face.Path,
                                                 face.Index));
    }
    std::vector<unsigned char> again(FaceCacheLength(faces.data(), parsed));
    WriteFaceCache(faces.data(), parsed, key, again.data());
    // Vector equality compares lengths as well, so accepted trailing bytes that are not written
    // back fail here.
    FUZZ_CHECK(again == bytes);
    return 0;
}
