#pragma once

// How a Japanese Windows reports one sfnt face, decided from the bytes of the few tables that
// matter: the table directory, OS/2, post, the family name records, where OS/2 has no code
// page bit the cmap headers, and for a roman Latin face its Unicode cmap's Latin letters. The bytes
// come from a source (a file, or memory in the tests); no platform call is made here but the name
// conversion (name_text.h).

#include "catalog/font_enum.h"
#include "catalog/name_text.h"

#include <cstddef>
#include <cstdint>

// A run of bytes of a font file or of one of its tables.
struct ByteSpan {
    const unsigned char* Data;
    uint64_t Length;
};

// The bytes [offset, offset + length) of span, or null when any of them lies outside it.
// Every read of font bytes goes through here.
const unsigned char* SpanBytes(ByteSpan span, uint64_t offset, uint64_t length);

// The bytes of one font file of Size bytes. Read returns the bytes [offset, offset + length):
// from memory of its own, or copied into buffer (room for length bytes); null when the file
// is shorter or cannot be read. What it returns stays valid while one face is read.
struct SfntSource {
    const unsigned char* (*Read)(void* context, uint64_t offset, uint64_t length,
                                 unsigned char* buffer);
    void* Context;
    uint64_t Size;
};

// One face as the enumeration answers it.
struct SfntFace {
    char Name[FaceNameBytes + 1]; // family name (name ID 1), code page 932
    uint8_t PitchAndFamily;       // as lfPitchAndFamily
    uint8_t StyleRank;            // regular 0, bold 1, italic 2, bold italic 3
    uint16_t WeightDistance;      // from the regular weight 400
    uint32_t FontType;            // TrueTypeFontType or DeviceFontType
    uint32_t CodePages;           // OS/2 ulCodePageRange1, or what stands in for it
    // 1 where its Unicode cmap maps each of A to Z and a to z to a glyph. Read for the roman
    // faces with the Latin 1 code page only (the names' face is chosen among them), else 0.
    uint8_t LatinLetters;
};

// Buffers for reading faces, allocated once for a whole listing.
struct SfntScratch {
    unsigned char Table[65536];    // the name table with post, the name records, or the cmaps
    unsigned char Directory[4096]; // the table directory
    unsigned char Text[128];       // the family name's string
};

// Reads face index of the file that source supplies. Returns 1 when the system would report
// the face (sfnt with TrueType or CFF outlines, an OS/2 table, a family name), 0 otherwise,
// also for a damaged or cut file.
int ReadSfntFace(const SfntSource& source, int index, NameTextConverter& names,
                 SfntScratch& scratch, SfntFace& face);
