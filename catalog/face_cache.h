#pragma once

// What reading each face's file decided, kept from one run to the next so that a file that
// has not changed is not read again: without it a cold disk serves thousands of small reads
// of font files on every run. A record holds a face's path and index, the stamp of its file
// when it was read, and what was read there; it counts only while the file's stamp is the
// same. The whole cache counts only for the build that wrote it (its key).
//
// The bytes, little-endian: a 32-byte header ("TavikFC" and a format byte, the key, the
// number of records, a checksum of the records), then the records in the order of path and
// index, each 61 bytes of numbers followed by the face name (without an end) and the path
// (with its NUL).

#include "catalog/sfnt_rules.h"

#include <cstddef>
#include <cstdint>

// Which file, and which contents of it: a file rewritten, replaced or touched gets another.
struct FileStamp {
    uint64_t Device;
    uint64_t Inode;
    uint64_t Size;
    int64_t ModifiedNs;
    int64_t ChangedNs;
};

bool SameFileStamp(const FileStamp& a, const FileStamp& b);

enum { FaceCacheLongestPath = 4095 }; // bytes; a face of a longer path is not kept

struct CachedFace {
    const char* Path; // NUL-terminated
    int32_t Index;
    FileStamp Stamp;
    uint8_t Reported; // 1: the system reports the face as Face; 0: it reports none
    SfntFace Face;    // all zero when not reported
};

// The checksum of the header (FNV-1a of the records' bytes); the stores' keys use it too.
uint64_t FaceCacheChecksum(const unsigned char* bytes, size_t length);

// The order of the records: by path (as strcmp), then by index.
bool CachedFaceKeyBefore(const char* pathA, int32_t indexA, const char* pathB, int32_t indexB);

// The number of records that bytes hold by their header, or -1 when the bytes are no intact
// cache of this key: cut, damaged, or written by another build or format.
long FaceCacheRecordCount(const unsigned char* bytes, size_t length, uint64_t key);

// Reads the records of bytes into faces (room for FaceCacheRecordCount); the paths point
// into bytes. Returns the number of records, or -1 as FaceCacheRecordCount does, also for a
// record that is not well formed or out of order.
long ParseFaceCache(const unsigned char* bytes, size_t length, uint64_t key, CachedFace* faces);

// The length of the cache of count records (given in their order), and the cache itself.
size_t FaceCacheLength(const CachedFace* faces, size_t count);
void WriteFaceCache(const CachedFace* faces, size_t count, uint64_t key, unsigned char* out);
