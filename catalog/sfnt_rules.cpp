#include "catalog/sfnt_rules.h"

#include <cstring>

const unsigned char* SpanBytes(ByteSpan span, uint64_t offset, uint64_t length) {
    if (!span.Data || offset > span.Length || length > span.Length - offset) {
        return nullptr;
    }
    return span.Data + offset;
}

namespace {

enum : uint32_t {
    Latin1CodePage = 1u << 0,
    SymbolCodePage = 1u << 31,
};

constexpr uint64_t NameTextLength = sizeof(SfntScratch::Text); // 64 characters: 31 bytes

constexpr uint32_t Tag(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(d));
}

// Big-endian fields at offset of a span that the caller has checked holds them.
uint16_t U16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint64_t Smaller(uint64_t a, uint64_t b) {
    return a < b ? a : b;
}

// length bytes of the file at offset as a span, or an empty span when the file lacks them.
ByteSpan Read(const SfntSource& source, uint64_t offset, uint64_t length, unsigned char* buffer) {
    const unsigned char* bytes = source.Read(source.Context, offset, length, buffer);
    return bytes ? ByteSpan{bytes, length} : ByteSpan{nullptr, 0};
}

struct TableRecord {
    uint64_t Offset;
    uint64_t Length; // 0: the face has no such table
};

// Bytes of the file read ahead: Bytes holds the file's bytes from Offset on.
struct ReadAhead {
    uint64_t Offset;
    ByteSpan Bytes;
};

// length bytes of the file at offset: from what was read ahead when it holds them.
ByteSpan ReadNear(const SfntSource& source, const ReadAhead& ahead, uint64_t offset,
                  uint64_t length, unsigned char* buffer) {
    if (offset >= ahead.Offset) {
        if (const unsigned char* bytes = SpanBytes(ahead.Bytes, offset - ahead.Offset, length)) {
            return {bytes, length};
        }
    }
    return Read(source, offset, length, buffer);
}

struct Tables {
    TableRecord Os2, Post, Name, Cmap, Glyf, Cff, Cff2;
};

// A name being built, cut before the first character that does not fit.
struct NameBuilder {
    char* Out;
    size_t Used;
};

// Appends one converted character; false when it ends the name (a NUL, or no room).
bool Append(NameBuilder& name, const char* bytes, int length) {
    if (length > 0 && bytes[0] == '\0') {
        return false;
    }
    if (name.Used + static_cast<size_t>(length) > FaceNameBytes) {
        return false;
    }
    std::memcpy(name.Out + name.Used, bytes, static_cast<size_t>(length));
    name.Used += static_cast<size_t>(length);
    return true;
}

// UTF-16BE to code page 932, a character at a time: a character without an equivalent (and
// a lone surrogate) becomes "?", as the system's conversion does; the name ends before the
// character that does not fit in 31 bytes.
void Utf16ToFaceName(NameTextConverter& names, ByteSpan text, char* out) {
    NameBuilder name = {out, 0};
    for (uint64_t i = 0; i + 2 <= text.Length;) {
        uint16_t units[2] = {U16(text.Data + i), 0};
        int count = 1;
        if (units[0] >= 0xD800 && units[0] <= 0xDBFF && i + 4 <= text.Length) {
            units[1] = U16(text.Data + i + 2);
            count = units[1] >= 0xDC00 && units[1] <= 0xDFFF ? 2 : 1;
        }
        i += 2 * static_cast<uint64_t>(count);
        char converted[NameCharMaxBytes];
        int length = 1;
        if (units[0] < 0x80) {
            converted[0] = static_cast<char>(units[0]); // ASCII is the same in code page 932
        } else if (count == 1 && units[0] >= 0xD800 && units[0] <= 0xDFFF) {
            converted[0] = '?';
        } else {
            length = ConvertNameChar(names, units, count, converted);
            if (length < 0) {
                converted[0] = '?';
                length = 1;
            }
        }
        if (!Append(name, converted, length)) {
            break;
        }
    }
    out[name.Used] = '\0';
}

// Macintosh Roman: ASCII stays; the rest has no code page 932 form and becomes "?".
void MacRomanToFaceName(ByteSpan text, char* out) {
    size_t used = 0;
    for (uint64_t i = 0; i < text.Length && used < FaceNameBytes && text.Data[i] != 0; ++i) {
        out[used++] = text.Data[i] < 0x80 ? static_cast<char>(text.Data[i]) : '?';
    }
    out[used] = '\0';
}

enum : uint16_t {
    UnicodePlatform = 0,
    MacintoshPlatform = 1,
    MicrosoftPlatform = 3,
    FamilyNameId = 1,
    JapaneseLanguage = 0x0411,
    EnglishLanguage = 0x0409,
};

bool IsUtf16Record(uint16_t platform, uint16_t encoding) {
    return platform == UnicodePlatform ||
           (platform == MicrosoftPlatform && (encoding == 0 || encoding == 1 || encoding == 10));
}

// A family name record: where its string lies in the name table, and how it is encoded.
struct NameRecord {
    uint64_t Offset; // from the start of the name table
    uint64_t Length;
    bool MacRoman;
};

// Picks the family name record (name ID 1): Japanese where the font has it, else English,
// else the first Microsoft record, else a Unicode or Macintosh Roman one. table holds the
// start of the name table; records past it are not seen.
bool PickFaceName(ByteSpan table, NameRecord& picked) {
    const unsigned char* header = SpanBytes(table, 0, 6);
    if (!header) {
        return false;
    }
    const uint64_t count = U16(header + 2);
    const uint64_t strings = U16(header + 4);
    enum { Japanese, English, AnyMicrosoft, AnyUnicode, MacRoman, NoRecord };
    int best = NoRecord;
    for (uint64_t i = 0; i < count && best != Japanese; ++i) {
        const unsigned char* r = SpanBytes(table, 6 + 12 * i, 12);
        if (!r) {
            break;
        }
        const uint16_t platform = U16(r), encoding = U16(r + 2), language = U16(r + 4);
        if (U16(r + 6) != FamilyNameId || U16(r + 8) == 0) {
            continue;
        }
        int rank = NoRecord;
        if (platform == MicrosoftPlatform && IsUtf16Record(platform, encoding)) {
            rank = language == JapaneseLanguage  ? Japanese
                   : language == EnglishLanguage ? English
                                                 : AnyMicrosoft;
        } else if (IsUtf16Record(platform, encoding)) {
            rank = AnyUnicode;
        } else if (platform == MacintoshPlatform && encoding == 0) {
            rank = MacRoman;
        }
        if (rank < best) {
            best = rank;
            picked = {strings + U16(r + 10), U16(r + 8), rank == MacRoman};
        }
    }
    return best != NoRecord;
}

// Pitch and family from PANOSE and post. A face is fixed-pitch when post says so or PANOSE
// calls its proportion monospaced (9); PANOSE family type 5 (pictorial) counts as text.
uint8_t PitchAndFamily(const unsigned char* panose, bool postFixed) {
    const uint8_t familyType = panose[0];
    const uint8_t serifStyle = panose[1];
    const bool fixed = postFixed || panose[3] == 9;
    const uint8_t pitch = fixed ? FixedPitch : VariablePitch;
    if (familyType == 3) {
        return ScriptFamily | pitch;
    }
    if (familyType == 4) {
        return DecorativeFamily | pitch;
    }
    if (fixed) {
        return ModernFamily | pitch;
    }
    if (serifStyle >= 2 && serifStyle <= 10) {
        return RomanFamily | pitch;
    }
    if (serifStyle >= 11 && serifStyle <= 15) {
        return SwissFamily | pitch;
    }
    return DontCareFamily | pitch;
}

// The cmap's header and encoding records, at most the first 256, in the scratch table buffer.
ByteSpan ReadCmapRecords(const SfntSource& source, const TableRecord& cmap, SfntScratch& scratch) {
    return Read(source, cmap.Offset, Smaller(cmap.Length, 4 + 8 * 256), scratch.Table);
}

// Calls visit(platform, encoding, subtable offset) for each encoding record of the cmap, as
// far as its bytes hold them.
template <typename Visit> void ForEachCmapRecord(ByteSpan cmap, Visit visit) {
    const unsigned char* header = SpanBytes(cmap, 0, 4);
    const uint64_t count = header ? U16(header + 2) : 0;
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* r = SpanBytes(cmap, 4 + 8 * i, 8);
        if (!r) {
            break;
        }
        visit(U16(r), U16(r + 2), U32(r + 4));
    }
}

// Without a code page bit the cmaps stand in: a Unicode or Macintosh Roman cmap gives the
// Latin 1 bit, a Microsoft symbol cmap the symbol bit.
uint32_t CodePagesFromCmaps(ByteSpan cmap) {
    uint32_t codePages = 0;
    ForEachCmapRecord(cmap, [&](uint16_t platform, uint16_t encoding, uint32_t) {
        if (platform == UnicodePlatform ||
            (platform == MicrosoftPlatform && (encoding == 1 || encoding == 10)) ||
            (platform == MacintoshPlatform && encoding == 0)) {
            codePages |= Latin1CodePage;
        } else if (platform == MicrosoftPlatform && encoding == 0) {
            codePages |= SymbolCodePage;
        }
    });
    return codePages;
}

// The Unicode subtable that a reader takes a face's characters from, as FreeType and the
// system choose it: a full one (Windows 3,10; Unicode 0,4 or 0,6) over one of the Basic
// Multilingual Plane (Windows 3,1; Unicode 0,0 to 0,3). Returns its offset within the cmap,
// or false when the face has none.
bool UnicodeSubtable(ByteSpan cmap, uint64_t& offset) {
    int best = 4;
    ForEachCmapRecord(cmap, [&](uint16_t platform, uint16_t encoding, uint32_t at) {
        int rank = 4;
        if (platform == MicrosoftPlatform) {
            rank = encoding == 10 ? 0 : encoding == 1 ? 2 : 4;
        } else if (platform == UnicodePlatform) {
            rank = encoding == 4 || encoding == 6 ? 1 : encoding <= 3 ? 3 : 4;
        }
        if (rank < best) {
            best = rank;
            offset = at;
        }
    });
    return best < 4;
}

// The glyph of character code in a format 4 subtable, 0 for none.
unsigned Format4Glyph(ByteSpan table, unsigned code) {
    const unsigned char* header = SpanBytes(table, 0, 14);
    const uint64_t segments = header ? U16(header + 6) / 2 : 0;
    const uint64_t starts = 16 + 2 * segments, deltas = starts + 2 * segments,
                   rangeOffsets = deltas + 2 * segments;
    for (uint64_t i = 0; i < segments; ++i) {
        const unsigned char* end = SpanBytes(table, 14 + 2 * i, 2);
        const unsigned char* start = SpanBytes(table, starts + 2 * i, 2);
        const unsigned char* delta = SpanBytes(table, deltas + 2 * i, 2);
        const unsigned char* rangeOffset = SpanBytes(table, rangeOffsets + 2 * i, 2);
        if (!end || !start || !delta || !rangeOffset) {
            return 0;
        }
        if (U16(end) < code) {
            continue; // the segments come in the order of their ends
        }
        if (U16(start) > code) {
            return 0;
        }
        if (U16(rangeOffset) == 0) {
            return (code + U16(delta)) & 0xFFFF;
        }
        const unsigned char* glyph =
            SpanBytes(table, rangeOffsets + 2 * i + U16(rangeOffset) + 2 * (code - U16(start)), 2);
        return glyph && U16(glyph) != 0 ? (U16(glyph) + U16(delta)) & 0xFFFF : 0;
    }
    return 0;
}

// The glyph of character code in a format 12 subtable, 0 for none.
unsigned Format12Glyph(ByteSpan table, unsigned code) {
    const unsigned char* header = SpanBytes(table, 0, 16);
    const uint64_t groups = header ? U32(header + 12) : 0;
    for (uint64_t i = 0; i < groups; ++i) {
        const unsigned char* g = SpanBytes(table, 16 + 12 * i, 12);
        if (!g || U32(g) > code) {
            return 0; // the groups come in the order of their characters
        }
        if (code <= U32(g + 4)) {
            return U32(g + 8) + (code - U32(g));
        }
    }
    return 0;
}

// Whether the face's Unicode cmap maps every letter A to Z and a to z to a glyph. The cmap's
// header and records are read, then its subtable, at most a buffer's worth (a format 4
// subtable is never longer; a format 12 one has the Latin letters in its first groups).
bool HoldsLatinLetters(const SfntSource& source, const TableRecord& cmapTable,
                       SfntScratch& scratch) {
    if (cmapTable.Offset > source.Size || cmapTable.Length > source.Size - cmapTable.Offset) {
        return false;
    }
    uint64_t offset = 0;
    if (!UnicodeSubtable(ReadCmapRecords(source, cmapTable, scratch), offset) ||
        offset + 8 > cmapTable.Length) {
        return false;
    }
    unsigned char headerBytes[8];
    const unsigned char* header =
        SpanBytes(Read(source, cmapTable.Offset + offset, 8, headerBytes), 0, 8);
    if (!header) {
        return false;
    }
    const uint16_t format = U16(header);
    const uint64_t length = format == 4 ? U16(header + 2) : format == 12 ? U32(header + 4) : 0;
    if (length == 0 || length > cmapTable.Length - offset) {
        return false;
    }
    const ByteSpan table = Read(source, cmapTable.Offset + offset,
                                Smaller(length, sizeof scratch.Table), scratch.Table);
    for (unsigned i = 0; i < 2 * 26; ++i) {
        const unsigned code = (i < 26 ? 'A' : 'a' - 26) + i;
        if ((format == 4 ? Format4Glyph(table, code) : Format12Glyph(table, code)) == 0) {
            return false;
        }
    }
    return true;
}

// Finds the face's directory (for a collection, through its header) and the tables.
bool ReadDirectory(const SfntSource& source, int index, SfntScratch& scratch, Tables& tables) {
    unsigned char headerBytes[12];
    const ByteSpan fileHeader = Read(source, 0, 12, headerBytes);
    const unsigned char* tag = SpanBytes(fileHeader, 0, 12);
    if (!tag) {
        return false;
    }
    uint64_t faceOffset = 0;
    if (U32(tag) == Tag('t', 't', 'c', 'f')) {
        if (index < 0 || static_cast<uint64_t>(index) >= U32(tag + 8)) {
            return false;
        }
        unsigned char entryBytes[4];
        const unsigned char* entry =
            SpanBytes(Read(source, 12 + 4 * static_cast<uint64_t>(index), 4, entryBytes), 0, 4);
        if (!entry) {
            return false;
        }
        faceOffset = U32(entry);
    } else if (index != 0) {
        return false;
    }
    unsigned char offsetTableBytes[12];
    const unsigned char* offsetTable =
        SpanBytes(Read(source, faceOffset, 12, offsetTableBytes), 0, 12);
    if (!offsetTable) {
        return false;
    }
    const uint32_t version = U32(offsetTable);
    if (version != 0x00010000 && version != Tag('t', 'r', 'u', 'e') &&
        version != Tag('O', 'T', 'T', 'O')) {
        return false; // not TrueType or OpenType (a Type 1 sfnt, a bitmap-only Apple font)
    }
    const uint64_t count = U16(offsetTable + 4);
    if (16 * count > sizeof scratch.Directory) {
        return false;
    }
    const ByteSpan records = Read(source, faceOffset + 12, 16 * count, scratch.Directory);
    if (!records.Data) {
        return false;
    }
    tables = {};
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* r = SpanBytes(records, 16 * i, 16);
        const TableRecord record = {U32(r + 8), U32(r + 12)};
        switch (U32(r)) {
        case Tag('O', 'S', '/', '2'):
            tables.Os2 = record;
            break;
        case Tag('p', 'o', 's', 't'):
            tables.Post = record;
            break;
        case Tag('n', 'a', 'm', 'e'):
            tables.Name = record;
            break;
        case Tag('c', 'm', 'a', 'p'):
            tables.Cmap = record;
            break;
        case Tag('g', 'l', 'y', 'f'):
            tables.Glyf = record;
            break;
        case Tag('C', 'F', 'F', ' '):
            tables.Cff = record;
            break;
        case Tag('C', 'F', 'F', '2'):
            tables.Cff2 = record;
            break;
        default:
            break;
        }
    }
    return true;
}

// The family name in code page 932: the name table's header and records are read, then the
// one string (31 bytes of name never need more than 64 characters of it).
bool ReadFaceName(const SfntSource& source, const ReadAhead& ahead, const TableRecord& nameTable,
                  NameTextConverter& names, SfntScratch& scratch, char* out) {
    if (nameTable.Offset > source.Size || nameTable.Length > source.Size - nameTable.Offset) {
        return false; // a name table that does not lie within the file: damaged
    }
    unsigned char headerBytes[6];
    const unsigned char* header =
        nameTable.Length >= 6
            ? SpanBytes(ReadNear(source, ahead, nameTable.Offset, 6, headerBytes), 0, 6)
            : nullptr;
    const uint64_t recordsEnd = header ? 6 + 12 * uint64_t{U16(header + 2)} : 0;
    if (recordsEnd == 0 || recordsEnd > nameTable.Length) {
        return false; // no name table, or more records than the table holds: damaged
    }
    // Records past the buffer are not seen.
    const ByteSpan part = ReadNear(source, ahead, nameTable.Offset,
                                   Smaller(recordsEnd, sizeof scratch.Table), scratch.Table);
    NameRecord record = {};
    if (!part.Data || !PickFaceName(part, record) ||
        record.Offset + record.Length > nameTable.Length) {
        return false;
    }
    const uint64_t textLength = Smaller(record.Length, NameTextLength);
    ByteSpan text = {SpanBytes(part, record.Offset, textLength), textLength};
    if (!text.Data) {
        text = ReadNear(source, ahead, nameTable.Offset + record.Offset, textLength, scratch.Text);
        if (!text.Data) {
            return false;
        }
    }
    if (record.MacRoman) {
        MacRomanToFaceName(text, out);
    } else {
        Utf16ToFaceName(names, text, out);
    }
    return out[0] != '\0';
}

} // namespace

int ReadSfntFace(const SfntSource& source, int index, NameTextConverter& names,
                 SfntScratch& scratch, SfntFace& face) {
    Tables tables;
    if (!ReadDirectory(source, index, scratch, tables)) {
        return 0;
    }
    face = {};
    if (tables.Glyf.Length > 0) {
        face.FontType = TrueTypeFontType;
    } else if (tables.Cff.Length > 0 || tables.Cff2.Length > 0) {
        face.FontType = DeviceFontType;
    } else {
        return 0; // no outlines: bitmaps only
    }

    // OS/2: version 0 has 78 bytes and no code page bits; later versions have them.
    enum { Os2Version0Length = 78, Os2Version1Length = 86 };
    if (tables.Os2.Length < Os2Version0Length) {
        return 0; // the system lists no face without an OS/2 table
    }
    const uint64_t os2Read =
        tables.Os2.Length < Os2Version1Length ? Os2Version0Length : Os2Version1Length;
    unsigned char os2Bytes[Os2Version1Length];
    const ByteSpan os2 = Read(source, tables.Os2.Offset, os2Read, os2Bytes);
    const unsigned char* fields = SpanBytes(os2, 0, Os2Version0Length);
    if (!fields) {
        return 0;
    }
    const uint16_t os2Version = U16(fields);
    const unsigned char* codePageRange = SpanBytes(os2, 78, 4);
    if (os2Version >= 1 && !codePageRange) {
        return 0; // too short for its version: a damaged table
    }
    const uint16_t weight = U16(fields + 4);
    const uint16_t fsSelection = U16(fields + 62);
    const uint16_t firstChar = U16(fields + 64);
    unsigned char panose[10];
    std::memcpy(panose, fields + 32, sizeof panose);
    if (os2Version == 0) {
        // No code page bits: a face whose characters start in the private symbol area
        // (U+F000 to U+F0FF) is a symbol face, any other a Latin one.
        face.CodePages =
            firstChar >= 0xF000 && firstChar <= 0xF0FF ? SymbolCodePage : Latin1CodePage;
    } else {
        face.CodePages = U32(codePageRange);
    }

    // The name table and post usually lie side by side: one read for both, where they fit.
    ReadAhead ahead = {0, {nullptr, 0}};
    if (tables.Name.Length > 0 && tables.Post.Length >= 16) {
        const uint64_t start = Smaller(tables.Name.Offset, tables.Post.Offset);
        const uint64_t nameEnd = tables.Name.Offset + tables.Name.Length;
        const uint64_t postEnd = tables.Post.Offset + 16;
        const uint64_t length = (nameEnd > postEnd ? nameEnd : postEnd) - start;
        if (length <= sizeof scratch.Table) {
            ahead = {start, Read(source, start, length, scratch.Table)};
        }
    }

    bool postFixed = false;
    if (tables.Post.Length >= 16) {
        unsigned char postBytes[16];
        const unsigned char* post =
            SpanBytes(ReadNear(source, ahead, tables.Post.Offset, 16, postBytes), 12, 4);
        postFixed = post && U32(post) != 0;
    }

    if (!ReadFaceName(source, ahead, tables.Name, names, scratch, face.Name)) {
        return 0;
    }

    if (face.CodePages == 0 && tables.Cmap.Length >= 4) {
        face.CodePages = CodePagesFromCmaps(ReadCmapRecords(source, tables.Cmap, scratch));
    }

    face.PitchAndFamily = PitchAndFamily(panose, postFixed);
    if ((face.PitchAndFamily & 0xF0) == RomanFamily && (face.CodePages & Latin1CodePage) != 0) {
        face.LatinLetters = HoldsLatinLetters(source, tables.Cmap, scratch) ? 1 : 0;
    }
    const bool bold = (fsSelection & 0x20) != 0;
    const bool italic = (fsSelection & 0x201) != 0; // italic or oblique
    face.StyleRank = static_cast<uint8_t>((bold ? 1 : 0) + (italic ? 2 : 0));
    face.WeightDistance = static_cast<uint16_t>(weight > 400 ? weight - 400 : 400 - weight);
    return 1;
}
