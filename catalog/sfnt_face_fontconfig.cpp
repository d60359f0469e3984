#include "catalog/sfnt_face_fontconfig.h"

#include "catalog/font_enum.h"

#include <cstring>
#include <unistd.h>

namespace {

enum : uint8_t {
    FixedPitch = 1,
    VariablePitch = 2,
    DontCareFamily = 0x00,
    RomanFamily = 0x10,
    SwissFamily = 0x20,
    ModernFamily = 0x30,
    ScriptFamily = 0x40,
    DecorativeFamily = 0x50,
};

enum : uint32_t {
    Latin1CodePage = 1u << 0,
    SymbolCodePage = 1u << 31,
};

enum { FaceNameBytes = 31 };
constexpr size_t NamePartLength = 4096; // the header and about 340 records

constexpr uint32_t Tag(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(d));
}

uint16_t U16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The bytes of [offset, offset + length) of the file: from the head when it holds them,
// else read into out. Returns null when the file is shorter.
const unsigned char* ReadBytes(int fd, const SfntScratch& scratch, size_t headLength,
                               uint64_t offset, size_t length, unsigned char* out) {
    if (offset + length <= headLength) {
        return scratch.Head + offset;
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, out + done, length - done, static_cast<off_t>(offset) + done);
        if (got <= 0) {
            return nullptr;
        }
        done += static_cast<size_t>(got);
    }
    return out;
}

struct TableRecord {
    uint32_t Offset;
    uint32_t Length; // 0: the face has no such table
};

struct Tables {
    TableRecord Os2, Post, Name, Cmap, Glyf, Cff, Cff2;
};

// Appends one UTF-16BE character (2 or 4 bytes) in code page 932; a character without an
// equivalent becomes "?", as the system's conversion does. Returns false when it does not
// fit in limit bytes: the name is cut before it.
bool AppendCharacter(iconv_t cd, const unsigned char* in, size_t inLength, char* out, size_t& used,
                     size_t limit) {
    char converted[8];
    char* inPtr = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    char* outPtr = converted;
    size_t inLeft = inLength;
    size_t outLeft = sizeof converted;
    size_t length = 1;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // a clean state after the failure
        converted[0] = '?';
    } else {
        length = sizeof converted - outLeft;
    }
    if (length == 0) {
        return true;
    }
    if (converted[0] == '\0' || used + length > limit) {
        return false;
    }
    std::memcpy(out + used, converted, length);
    used += length;
    return true;
}

void Utf16ToFaceName(iconv_t cd, const unsigned char* text, size_t bytes, char* out) {
    size_t used = 0;
    for (size_t i = 0; i + 1 < bytes;) {
        const unsigned unit = U16(text + i);
        const size_t unitBytes = unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes ? 4 : 2;
        if (!AppendCharacter(cd, text + i, unitBytes, out, used, FaceNameBytes)) {
            break;
        }
        i += unitBytes;
    }
    out[used] = '\0';
}

// Macintosh Roman: ASCII stays; the rest has no code page 932 form and becomes "?".
void MacRomanToFaceName(const unsigned char* text, size_t bytes, char* out) {
    size_t used = 0;
    for (size_t i = 0; i < bytes && used < FaceNameBytes && text[i] != 0; ++i) {
        out[used++] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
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

// A family name record, where its string lies in the file, and how it is encoded.
struct NameRecord {
    uint64_t Offset; // in the file
    uint16_t Length;
    bool MacRoman;
};

// Picks the family name record (name ID 1): Japanese where the font has it, else English,
// else the first Microsoft record, else a Unicode or Macintosh Roman one. table holds the
// first length bytes of the name table at tableOffset; records past them are not seen.
bool PickFaceName(const unsigned char* table, size_t length, uint32_t tableOffset,
                  NameRecord& picked) {
    if (length < 6) {
        return false;
    }
    const size_t count = U16(table + 2);
    const uint64_t strings = uint64_t{tableOffset} + U16(table + 4);
    enum { Japanese, English, AnyMicrosoft, AnyUnicode, MacRoman, NoRecord };
    int best = NoRecord;
    for (size_t i = 0; i < count && 6 + 12 * (i + 1) <= length && best != Japanese; ++i) {
        const unsigned char* r = table + 6 + 12 * i;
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

// Without a code page bit the cmaps stand in: a Unicode or Macintosh Roman cmap gives the
// Latin 1 bit, a Microsoft symbol cmap the symbol bit.
uint32_t CodePagesFromCmaps(const unsigned char* cmap, size_t length) {
    uint32_t codePages = 0;
    const size_t count = length >= 4 ? U16(cmap + 2) : 0;
    for (size_t i = 0; i < count && 4 + 8 * (i + 1) <= length; ++i) {
        const uint16_t platform = U16(cmap + 4 + 8 * i), encoding = U16(cmap + 6 + 8 * i);
        if (platform == UnicodePlatform ||
            (platform == MicrosoftPlatform && (encoding == 1 || encoding == 10)) ||
            (platform == MacintoshPlatform && encoding == 0)) {
            codePages |= Latin1CodePage;
        } else if (platform == MicrosoftPlatform && encoding == 0) {
            codePages |= SymbolCodePage;
        }
    }
    return codePages;
}

// Finds the face's directory (for a collection, through its header) and the tables.
bool ReadDirectory(int fd, int index, SfntScratch& scratch, size_t headLength, Tables& tables) {
    if (headLength < 12) {
        return false;
    }
    uint32_t faceOffset = 0;
    if (U32(scratch.Head) == Tag('t', 't', 'c', 'f')) {
        unsigned char entry[4];
        const unsigned char* offset =
            index >= 0 && static_cast<uint32_t>(index) < U32(scratch.Head + 8)
                ? ReadBytes(fd, scratch, headLength, 12 + 4 * static_cast<uint32_t>(index), 4,
                            entry)
                : nullptr;
        if (!offset) {
            return false;
        }
        faceOffset = U32(offset);
    } else if (index != 0) {
        return false;
    }
    unsigned char header[12];
    const unsigned char* offsetTable = ReadBytes(fd, scratch, headLength, faceOffset, 12, header);
    if (!offsetTable) {
        return false;
    }
    const uint32_t version = U32(offsetTable);
    if (version != 0x00010000 && version != Tag('t', 'r', 'u', 'e') &&
        version != Tag('O', 'T', 'T', 'O')) {
        return false; // not TrueType or OpenType (a Type 1 sfnt, a bitmap-only Apple font)
    }
    const size_t count = U16(offsetTable + 4);
    if (16 * count > sizeof scratch.Records) {
        return false;
    }
    const unsigned char* records =
        ReadBytes(fd, scratch, headLength, faceOffset + 12, 16 * count, scratch.Records);
    if (!records) {
        return false;
    }
    tables = {};
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* r = records + 16 * i;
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

} // namespace

int ReadSfntFace(int fd, int index, iconv_t toAnsi, SfntScratch& scratch, SfntFace& face) {
    const ssize_t got = pread(fd, scratch.Head, sizeof scratch.Head, 0);
    const size_t headLength = got > 0 ? static_cast<size_t>(got) : 0;
    Tables tables;
    if (!ReadDirectory(fd, index, scratch, headLength, tables)) {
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
    unsigned char os2Bytes[Os2Version1Length];
    const uint32_t os2Length = tables.Os2.Length;
    if (os2Length < Os2Version0Length) {
        return 0; // the system lists no face without an OS/2 table
    }
    const size_t os2Read = os2Length < Os2Version1Length ? Os2Version0Length : Os2Version1Length;
    const unsigned char* os2 =
        ReadBytes(fd, scratch, headLength, tables.Os2.Offset, os2Read, os2Bytes);
    if (!os2) {
        return 0;
    }
    const uint16_t os2Version = U16(os2);
    if (os2Version >= 1 && os2Read < Os2Version1Length) {
        return 0; // too short for its version: a damaged table
    }
    const uint16_t weight = U16(os2 + 4);
    const uint16_t fsSelection = U16(os2 + 62);
    const uint16_t firstChar = U16(os2 + 64);
    unsigned char panose[10];
    std::memcpy(panose, os2 + 32, sizeof panose);
    if (os2Version == 0) {
        face.CodePages =
            firstChar >= 0xF000 && firstChar <= 0xF0FF ? SymbolCodePage : Latin1CodePage;
    } else {
        face.CodePages = U32(os2 + 78);
    }

    bool postFixed = false;
    if (tables.Post.Length >= 16) {
        unsigned char postBytes[16];
        const unsigned char* post =
            ReadBytes(fd, scratch, headLength, tables.Post.Offset, 16, postBytes);
        postFixed = post && U32(post + 12) != 0;
    }

    // The name table's records, then the one string: 31 bytes of name never need more than
    // 64 characters of it.
    size_t nameLength = tables.Name.Length < NamePartLength ? tables.Name.Length : NamePartLength;
    const unsigned char* name =
        ReadBytes(fd, scratch, headLength, tables.Name.Offset, nameLength, scratch.Table);
    const size_t recordsEnd = name && nameLength >= 6 ? 6 + 12 * size_t{U16(name + 2)} : 0;
    if (recordsEnd == 0 || recordsEnd > tables.Name.Length) {
        return 0; // no name table, or more records than the table holds: damaged
    }
    if (recordsEnd > nameLength) {
        nameLength = recordsEnd < sizeof scratch.Table ? recordsEnd : sizeof scratch.Table;
        name = ReadBytes(fd, scratch, headLength, tables.Name.Offset, nameLength, scratch.Table);
    }
    NameRecord record = {};
    if (!name || !PickFaceName(name, nameLength, tables.Name.Offset, record) ||
        static_cast<uint64_t>(record.Offset) + record.Length >
            static_cast<uint64_t>(tables.Name.Offset) + tables.Name.Length) {
        return 0;
    }
    const size_t textLength = record.Length < 128 ? record.Length : 128;
    const unsigned char* text =
        record.Offset >= tables.Name.Offset &&
                record.Offset + textLength <= tables.Name.Offset + nameLength
            ? name + (record.Offset - tables.Name.Offset)
            : ReadBytes(fd, scratch, headLength, record.Offset, textLength, scratch.Records);
    if (!text) {
        return 0;
    }
    if (record.MacRoman) {
        MacRomanToFaceName(text, textLength, face.Name);
    } else {
        Utf16ToFaceName(toAnsi, text, textLength, face.Name);
    }
    if (face.Name[0] == '\0') {
        return 0;
    }

    if (face.CodePages == 0 && tables.Cmap.Length >= 4) {
        const size_t cmapLength =
            tables.Cmap.Length < 4 + 8 * 256 ? tables.Cmap.Length : 4 + 8 * 256;
        const unsigned char* cmap =
            ReadBytes(fd, scratch, headLength, tables.Cmap.Offset, cmapLength, scratch.Table);
        if (cmap) {
            face.CodePages = CodePagesFromCmaps(cmap, cmapLength);
        }
    }

    face.PitchAndFamily = PitchAndFamily(panose, postFixed);
    const bool bold = (fsSelection & 0x20) != 0;
    const bool italic = (fsSelection & 0x201) != 0; // italic or oblique
    face.StyleRank = static_cast<uint8_t>((bold ? 1 : 0) + (italic ? 2 : 0));
    face.WeightDistance = static_cast<uint16_t>(weight > 400 ? weight - 400 : 400 - weight);
    return 1;
}
