#pragma once

// Small sfnt files in memory for the tests of the font rules: each table holds only the
// fields that the rules read, the rest zero.

#include "catalog/sfnt_rules.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void PutU16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

inline void PutU32(Bytes& out, uint32_t value) {
    PutU16(out, static_cast<uint16_t>(value >> 16));
    PutU16(out, static_cast<uint16_t>(value));
}

inline void SetU16(Bytes& out, size_t at, uint16_t value) {
    out[at] = static_cast<unsigned char>(value >> 8);
    out[at + 1] = static_cast<unsigned char>(value);
}

inline void SetU32(Bytes& out, size_t at, uint32_t value) {
    SetU16(out, at, static_cast<uint16_t>(value >> 16));
    SetU16(out, at + 2, static_cast<uint16_t>(value));
}

// UTF-16BE of a UTF-16 literal.
inline Bytes Utf16(const std::u16string& text) {
    Bytes out;
    for (char16_t unit : text) {
        PutU16(out, unit);
    }
    return out;
}

inline Bytes Latin(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

enum : uint16_t { English = 0x0409, Japanese = 0x0411, German = 0x0407 };

struct NameEntry {
    uint16_t Platform, Encoding, Language, NameId;
    Bytes Text;
};

// A family name (name ID 1) in a Windows Unicode record.
inline NameEntry WindowsFamily(uint16_t language, const std::u16string& text) {
    return {3, 1, language, 1, Utf16(text)};
}

inline Bytes NameTable(const std::vector<NameEntry>& names) {
    Bytes out;
    PutU16(out, 0);
    PutU16(out, static_cast<uint16_t>(names.size()));
    PutU16(out, static_cast<uint16_t>(6 + 12 * names.size()));
    Bytes strings;
    for (const NameEntry& n : names) {
        PutU16(out, n.Platform);
        PutU16(out, n.Encoding);
        PutU16(out, n.Language);
        PutU16(out, n.NameId);
        PutU16(out, static_cast<uint16_t>(n.Text.size()));
        PutU16(out, static_cast<uint16_t>(strings.size()));
        strings.insert(strings.end(), n.Text.begin(), n.Text.end());
    }
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

struct Os2Fields {
    uint16_t Version = 3;
    uint16_t Weight = 400;
    uint16_t FsSelection = 0x40; // regular
    uint16_t FirstChar = 0x41;
    uint8_t Panose[10] = {2, 11, 0, 3}; // text, sans serif, proportional
    uint32_t CodePages = 1;             // Latin 1
};

// Version 0 has 78 bytes, version 1 86, later versions 96.
inline Bytes Os2Table(const Os2Fields& f) {
    Bytes out(f.Version == 0 ? 78 : f.Version == 1 ? 86 : 96, 0);
    SetU16(out, 0, f.Version);
    SetU16(out, 4, f.Weight);
    std::memcpy(out.data() + 32, f.Panose, sizeof f.Panose);
    SetU16(out, 62, f.FsSelection);
    SetU16(out, 64, f.FirstChar);
    if (f.Version >= 1) {
        SetU32(out, 78, f.CodePages);
    }
    return out;
}

inline Bytes PostTable(bool fixedPitch) {
    Bytes out(32, 0);
    SetU32(out, 0, 0x00030000);
    SetU32(out, 12, fixedPitch ? 1 : 0);
    return out;
}

// A run of characters First to Last mapped to the glyphs from Glyph on.
struct CharRun {
    uint32_t First, Last;
    uint16_t Glyph;
};

// A format 4 subtable of the runs (in order, below 0xFFFF), each a segment of its own with
// the delta that gives its glyphs, and the closing segment; with byArray, the segments map
// through the glyph array instead, and a glyph of 0 there maps a character to no glyph.
inline Bytes Format4(const std::vector<CharRun>& runs, bool byArray = false) {
    const size_t segments = runs.size() + 1;
    Bytes ends, starts, deltas, rangeOffsets, glyphs;
    size_t glyphsBefore = 0;
    for (size_t i = 0; i < segments; ++i) {
        const bool closing = i == runs.size();
        const CharRun run = closing ? CharRun{0xFFFF, 0xFFFF, 0} : runs[i];
        PutU16(ends, static_cast<uint16_t>(run.Last));
        PutU16(starts, static_cast<uint16_t>(run.First));
        if (byArray && !closing) {
            PutU16(deltas, 0);
            // From this segment's own entry to its glyphs, past the later entries.
            PutU16(rangeOffsets, static_cast<uint16_t>(2 * (segments - i + glyphsBefore)));
            for (uint32_t c = run.First; c <= run.Last; ++c) {
                PutU16(glyphs,
                       run.Glyph == 0 ? 0 : static_cast<uint16_t>(run.Glyph + c - run.First));
            }
            glyphsBefore += run.Last - run.First + 1;
        } else {
            PutU16(deltas, closing ? 1 : static_cast<uint16_t>(run.Glyph - run.First));
            PutU16(rangeOffsets, 0);
        }
    }
    Bytes out;
    PutU16(out, 4);
    PutU16(out, 0); // the length, below
    PutU16(out, 0);
    PutU16(out, static_cast<uint16_t>(2 * segments));
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, 0);
    out.insert(out.end(), ends.begin(), ends.end());
    PutU16(out, 0);
    for (const Bytes* part : {&starts, &deltas, &rangeOffsets, &glyphs}) {
        out.insert(out.end(), part->begin(), part->end());
    }
    SetU16(out, 2, static_cast<uint16_t>(out.size()));
    return out;
}

// A format 12 subtable of the runs, in order.
inline Bytes Format12(const std::vector<CharRun>& runs) {
    Bytes out;
    PutU16(out, 12);
    PutU16(out, 0);
    PutU32(out, static_cast<uint32_t>(16 + 12 * runs.size()));
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(runs.size()));
    for (const CharRun& run : runs) {
        PutU32(out, run.First);
        PutU32(out, run.Last);
        PutU32(out, run.Glyph);
    }
    return out;
}

// The cmap's header and encoding records (platform, encoding), each with the subtable of the
// same place in subtables where there is one, else an offset of 0.
inline Bytes CmapTable(const std::vector<std::pair<uint16_t, uint16_t>>& encodings,
                       const std::vector<Bytes>& subtables = {}) {
    Bytes out;
    PutU16(out, 0);
    PutU16(out, static_cast<uint16_t>(encodings.size()));
    size_t offset = 4 + 8 * encodings.size();
    for (size_t i = 0; i < encodings.size(); ++i) {
        PutU16(out, encodings[i].first);
        PutU16(out, encodings[i].second);
        const bool has = i < subtables.size() && !subtables[i].empty();
        PutU32(out, has ? static_cast<uint32_t>(offset) : 0);
        offset += has ? subtables[i].size() : 0;
    }
    for (const Bytes& subtable : subtables) {
        out.insert(out.end(), subtable.begin(), subtable.end());
    }
    return out;
}

struct Table {
    std::string Tag; // four characters
    Bytes Data;
};

// An sfnt file (or, with base, one face of a collection whose tables start base bytes in)
// with its tables in the order given, each at a four-byte boundary.
inline Bytes SfntFile(const std::vector<Table>& tables, uint32_t version = 0x00010000,
                      uint32_t base = 0) {
    Bytes out;
    PutU32(out, version);
    PutU16(out, static_cast<uint16_t>(tables.size()));
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, 0);
    size_t offset = 12 + 16 * tables.size();
    for (const Table& t : tables) {
        out.insert(out.end(), t.Tag.begin(), t.Tag.begin() + 4);
        PutU32(out, 0);
        PutU32(out, static_cast<uint32_t>(base + offset));
        PutU32(out, static_cast<uint32_t>(t.Data.size()));
        offset += (t.Data.size() + 3) / 4 * 4;
    }
    for (const Table& t : tables) {
        out.insert(out.end(), t.Data.begin(), t.Data.end());
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

// A TrueType collection of the faces, each given as its tables.
inline Bytes Collection(const std::vector<std::vector<Table>>& faces) {
    Bytes out;
    PutU32(out, 0x74746366); // "ttcf"
    PutU32(out, 0x00010000);
    PutU32(out, static_cast<uint32_t>(faces.size()));
    const size_t offsets = out.size();
    out.resize(out.size() + 4 * faces.size(), 0);
    for (size_t i = 0; i < faces.size(); ++i) {
        SetU32(out, offsets + 4 * i, static_cast<uint32_t>(out.size()));
        const Bytes face = SfntFile(faces[i], 0x00010000, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), face.begin(), face.end());
    }
    return out;
}

// A face as the tests describe it; Tables() gives its sfnt tables.
struct TestFace {
    std::vector<NameEntry> Names = {WindowsFamily(English, u"Tavik Test")};
    Os2Fields Os2;
    bool PostFixed = false;
    std::vector<std::pair<uint16_t, uint16_t>> Cmaps = {{3, 1}};
    std::vector<Bytes> CmapSubtables; // of Cmaps, in order; none by default
    const char* Outlines = "glyf";    // or "CFF ", or nullptr for none
    bool HasOs2 = true;
    size_t Os2Length = 0; // the OS/2 table cut (or padded) to this length; 0: as its version
    bool HasName = true;
    bool HasPost = true;
    size_t GapBeforePost = 0; // bytes of another table between name and post

    std::vector<Table> Tables() const {
        std::vector<Table> tables;
        if (HasOs2) {
            Bytes os2 = Os2Table(Os2);
            if (Os2Length != 0) {
                os2.resize(Os2Length, 0);
            }
            tables.push_back({"OS/2", os2});
        }
        tables.push_back({"cmap", CmapTable(Cmaps, CmapSubtables)});
        if (Outlines) {
            tables.push_back({Outlines, Bytes(8, 0)});
        }
        if (HasName) {
            tables.push_back({"name", NameTable(Names)});
        }
        if (GapBeforePost != 0) {
            tables.push_back({"zzzz", Bytes(GapBeforePost, 0)});
        }
        if (HasPost) {
            tables.push_back({"post", PostTable(PostFixed)});
        }
        return tables;
    }
    Bytes File() const { return SfntFile(Tables()); }
};

// A source over bytes in memory. Every read is copied into the reader's buffer, so that a
// buffer too small for what the reader asks shows under AddressSanitizer.
inline const unsigned char* ReadMemory(void* context, uint64_t offset, uint64_t length,
                                       unsigned char* buffer) {
    const Bytes& file = *static_cast<const Bytes*>(context);
    const unsigned char* bytes = SpanBytes({file.data(), file.size()}, offset, length);
    if (!bytes) {
        return nullptr;
    }
    if (length > 0) {
        std::memcpy(buffer, bytes, length);
    }
    return buffer;
}

inline SfntSource MemorySource(const Bytes& file) {
    return {ReadMemory, const_cast<Bytes*>(&file), file.size()};
}
