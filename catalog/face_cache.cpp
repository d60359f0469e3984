/*
 * Turns an array of face records into one block of bytes and back, refusing a block that is not
 * exactly as written. A writer calls FaceCacheLength for the size of its buffer, then
 * WriteFaceCache, which must lay out the same bytes. A reader calls FaceCacheRecordCount for the
 * room it needs, then ParseFaceCache, which repeats that check before it walks the records. Both
 * directions share fixed offsets, so a change to one needs the same change in the other and
 * another format byte in Magic.
 */
#include "catalog/face_cache.h"

#include <cstring>

namespace {

const unsigned char Magic[8] = {'T', 'a', 'v', 'i', 'k', 'F', 'C', 2};
enum { HeaderLength = 32, RecordFixedLength = 61 };

uint64_t Get(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    // Starts at the highest byte, so the bytes 34 12 (hex) give 0x1234 on a machine of either byte
    // order.
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | p[i];
    }
    return value;
}

void Put(unsigned char* p, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// The bound stops the scan at FaceNameBytes even if the name has no NUL.
size_t NameLength(const SfntFace& face) {
    return strnlen(face.Name, FaceNameBytes);
}

} // namespace

// FNV-1a: enough to tell a torn or foreign file from the one written.
uint64_t FaceCacheChecksum(const unsigned char* bytes, size_t length) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (size_t i = 0; i < length; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3u;
    }
    return hash;
}

bool SameFileStamp(const FileStamp& a, const FileStamp& b) {
    return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
           a.ModifiedNs == b.ModifiedNs && a.ChangedNs == b.ChangedNs;
}

// A strict order: two equal keys are not before each other, by which ParseFaceCache refuses
// duplicates.
bool CachedFaceKeyBefore(const char* pathA, int32_t indexA, const char* pathB, int32_t indexB) {
    const int byPath = std::strcmp(pathA, pathB);
    return byPath != 0 ? byPath < 0 : indexA < indexB;
}

long FaceCacheRecordCount(const unsigned char* bytes, size_t length, uint64_t key) {
    // The length test comes first: the reads below need a whole header, and the subtraction would
    // wrap on a shorter one.
    if (length < HeaderLength || std::memcmp(bytes, Magic, sizeof Magic) != 0 ||
        Get(bytes + 8, 8) != key || Get(bytes + 20, 4) != 0 ||
        Get(bytes + 24, 8) != FaceCacheChecksum(bytes + HeaderLength, length - HeaderLength)) {
        return -1;
    }
    // The shortest record has a one-byte path (its NUL) and no name.
    const uint64_t count = Get(bytes + 16, 4);
    // The checksum does not cover the count, so it is held to what the bytes could contain: 124
    // bytes of records allow at most 2.
    return count <= (length - HeaderLength) / (RecordFixedLength + 1) ? static_cast<long>(count)
                                                                      : -1;
}

// On -1 the first entries of faces may already be filled and must not be used.
long ParseFaceCache(const unsigned char* bytes, size_t length, uint64_t key, CachedFace* faces) {
    const long count = FaceCacheRecordCount(bytes, length, key);
    if (count < 0) {
        return -1;
    }
    size_t at = HeaderLength;
    for (long i = 0; i < count; ++i) {
        // at never passes length, since each record is checked to fit before it is stepped over;
        // the subtraction cannot wrap.
        if (length - at < RecordFixedLength) {
            return -1;
        }
        const unsigned char* r = bytes + at;
        CachedFace& face = faces[i];
        face = {};
        face.Stamp = {Get(r, 8), Get(r + 8, 8), Get(r + 16, 8),
                      static_cast<int64_t>(Get(r + 24, 8)), static_cast<int64_t>(Get(r + 32, 8))};
        face.Index = static_cast<int32_t>(Get(r + 40, 4));
        face.Face.CodePages = static_cast<uint32_t>(Get(r + 44, 4));
        face.Face.FontType = static_cast<uint32_t>(Get(r + 48, 4));
        face.Face.WeightDistance = static_cast<uint16_t>(Get(r + 52, 2));
        face.Face.PitchAndFamily = r[54];
        face.Face.StyleRank = r[55];
        face.Reported = r[56];
        const size_t nameLength = r[57];
        const size_t pathLength = Get(r + 58, 2);
        face.Face.LatinLetters = r[60];
        // A face not reported is all zero: every cache has one form, as written.
        const bool faceFits =
            face.Face.LatinLetters <= 1 &&
            (face.Reported == 1 ? nameLength >= 1 && nameLength <= FaceNameBytes
                                : face.Reported == 0 && nameLength == 0 && Get(r + 44, 8) == 0 &&
                                      Get(r + 52, 4) == 0 && r[60] == 0);
        // pathLength counts the NUL, so 1 would be an empty path.
        if (!faceFits || pathLength < 2 || pathLength > FaceCacheLongestPath + 1 ||
            length - at - RecordFixedLength < nameLength + pathLength) {
            return -1;
        }
        const char* name = reinterpret_cast<const char*>(r + RecordFixedLength);
        const char* path = name + nameLength;
        // The first NUL of the path must be its last byte, which keeps the strcmp below inside
        // this record.
        if (memchr(name, '\0', nameLength) != nullptr ||
            memchr(path, '\0', pathLength) != path + pathLength - 1) {
            return -1;
        }
        std::memcpy(face.Face.Name, name, nameLength);
        face.Face.Name[nameLength] = '\0';
        // Not copied: bytes must outlive faces.
        face.Path = path;
        if (i > 0 &&
            !CachedFaceKeyBefore(faces[i - 1].Path, faces[i - 1].Index, face.Path, face.Index)) {
            return -1;
        }
        at += RecordFixedLength + nameLength + pathLength;
    }
    // Bytes left over after the last record also refuse the cache, as when the count is too low.
    return at == length ? count : -1;
}

size_t FaceCacheLength(const CachedFace* faces, size_t count) {
    size_t length = HeaderLength;
    for (size_t i = 0; i < count; ++i) {
        // A 5-byte name with the path "/a/b.ttf" takes 61 + 5 + 9 = 75 bytes.
        length += RecordFixedLength + (faces[i].Reported ? NameLength(faces[i].Face) : 0) +
                  std::strlen(faces[i].Path) + 1;
    }
    return length;
}

// The caller gives out FaceCacheLength bytes and the faces in strict key order; ParseFaceCache
// refuses the whole cache over one misplaced record.
void WriteFaceCache(const CachedFace* faces, size_t count, uint64_t key, unsigned char* out) {
    unsigned char* r = out + HeaderLength;
    for (size_t i = 0; i < count; ++i) {
        const CachedFace& face = faces[i];
        // Stands in for a face not reported, so leftover values in its Face never reach the bytes,
        // where ParseFaceCache demands zeros.
        const SfntFace none = {};
        const SfntFace& f = face.Reported ? face.Face : none;
        const size_t nameLength = NameLength(f);
        const size_t pathLength = std::strlen(face.Path) + 1;
        Put(r, face.Stamp.Device, 8);
        Put(r + 8, face.Stamp.Inode, 8);
        Put(r + 16, face.Stamp.Size, 8);
        Put(r + 24, static_cast<uint64_t>(face.Stamp.ModifiedNs), 8);
        Put(r + 32, static_cast<uint64_t>(face.Stamp.ChangedNs), 8);
        // An index of -1 is stored as FFFFFFFF and read back as -1.
        Put(r + 40, static_cast<uint32_t>(face.Index), 4);
        Put(r + 44, f.CodePages, 4);
        Put(r + 48, f.FontType, 4);
        Put(r + 52, f.WeightDistance, 2);
        r[54] = f.PitchAndFamily;
        r[55] = f.StyleRank;
        r[56] = face.Reported ? 1 : 0;
        r[57] = static_cast<unsigned char>(nameLength);
        Put(r + 58, pathLength, 2);
        r[60] = f.LatinLetters;
        std::memcpy(r + RecordFixedLength, f.Name, nameLength);
        std::memcpy(r + RecordFixedLength + nameLength, face.Path, pathLength);
        r += RecordFixedLength + nameLength + pathLength;
    }
    // The header comes last because its checksum needs the finished records; r now stands at their
    // end.
    std::memcpy(out, Magic, sizeof Magic);
    Put(out + 8, key, 8);
    Put(out + 16, count, 4);
    Put(out + 20, 0, 4);
    Put(out + 24,
        FaceCacheChecksum(out + HeaderLength, static_cast<size_t>(r - out) - HeaderLength), 8);
}
