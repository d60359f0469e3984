#pragma once

// Reading the few sfnt tables that decide how the system reports a face (OS/2, post, name,
// the table directory, and the cmap headers where OS/2 has no code page bit). Only these
// bytes are read, with a handful of small reads per face: the listing of thousands of faces
// stays close to fontconfig's own cost.

#include <cstddef>
#include <cstdint>
#include <iconv.h>

enum : uint32_t { DeviceFontType = 2 }; // DEVICE_FONTTYPE: OpenType with CFF outlines

// One face as the enumeration answers it.
struct SfntFace {
    char Name[32];           // family name (name ID 1), code page 932, at most 31 bytes
    uint8_t PitchAndFamily;  // as lfPitchAndFamily
    uint8_t StyleRank;       // regular 0, bold 1, italic 2, bold italic 3
    uint16_t WeightDistance; // from the regular weight 400
    uint32_t FontType;       // TrueTypeFontType or DeviceFontType
    uint32_t CodePages;      // OS/2 ulCodePageRange1, or what stands in for it
};

// Buffers for reading faces, allocated once for a whole listing.
struct SfntScratch {
    unsigned char Head[4096];    // the start of the file, with the directory of most faces
    unsigned char Table[65536];  // one table at a time
    unsigned char Records[4096]; // a table directory that lies outside Head
};

// Reads face index of the open file fd. Returns 1 when the system would report the face
// (sfnt with TrueType or CFF outlines, an OS/2 table, a family name), 0 otherwise, also for
// a damaged or cut file. toAnsi converts UTF-16BE to code page 932.
int ReadSfntFace(int fd, int index, iconv_t toAnsi, SfntScratch& scratch, SfntFace& face);
