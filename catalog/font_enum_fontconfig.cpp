// The font enumeration on Linux: fontconfig lists the installed faces, FreeType reads their
// sfnt tables, and the answers are derived the way GDI derives them on a Japanese Windows
// (face name in code page 932, pitch and family from PANOSE and post, character sets from the
// OS/2 code page bits, a vertical "@" twin for double-byte faces).
//
// All faces are read once per call; every request is then answered from that table.

#include "catalog/font_enum.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <sys/stat.h>

namespace {

enum : uint32_t { DeviceFontType = 2 }; // DEVICE_FONTTYPE: OpenType with CFF outlines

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
    DoubleByteCodePages = 0x1Fu << 17, // Japanese, Simplified Chinese, Korean, Traditional, Johab
};

enum { FaceNameBytes = 31 }; // LF_FACESIZE less the terminator

// The character set that each code page bit of OS/2 ulCodePageRange1 stands for.
struct CodePageCharSet {
    uint8_t Bit;
    uint8_t CharSet;
};
const CodePageCharSet CodePageCharSets[] = {
    {0, 0},    {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177},  {6, 178}, {7, 186},  {8, 163},
    {16, 222}, {17, 128}, {18, 134}, {19, 129}, {20, 136}, {21, 130}, {29, 77}, {30, 255}, {31, 2},
};

// One answer that some request may give: a face name (horizontal or "@") with the
// properties of one face that carries it.
struct Candidate {
    char Name[FaceNameBytes + 1];
    uint8_t Vertical;
    uint8_t PitchAndFamily;
    uint8_t StyleRank;       // regular 0, bold 1, italic 2, bold italic 3
    uint16_t WeightDistance; // from the regular weight 400, for faces of the same style
    uint32_t FontType;
    uint32_t CodePages;
    uint32_t Order; // position of the face in the file order, the last tie-breaker
};

// A growable array of plain records; a failed growth is reported, never thrown.
template <typename T> struct Array {
    T* Items;
    size_t Count;
    size_t Capacity;
};

template <typename T> bool Append(Array<T>& array, const T& item) {
    if (array.Count == array.Capacity) {
        const size_t capacity = array.Capacity ? array.Capacity * 2 : 64;
        void* grown = std::realloc(array.Items, capacity * sizeof(T));
        if (!grown) {
            return false;
        }
        array.Items = static_cast<T*>(grown);
        array.Capacity = capacity;
    }
    array.Items[array.Count++] = item;
    return true;
}

template <typename T> void FreeArray(Array<T>& array) {
    std::free(array.Items);
    array = {nullptr, 0, 0};
}

// One face that fontconfig lists: its file, face index and the file's identity.
struct ListedFace {
    const char* File; // owned by the font set
    int Index;
    dev_t Device;
    ino_t Inode;
};

bool ListedFaceBefore(const ListedFace& a, const ListedFace& b) {
    const int byFile = std::strcmp(a.File, b.File);
    return byFile != 0 ? byFile < 0 : a.Index < b.Index;
}

bool SameFace(const ListedFace& a, const ListedFace& b) {
    return a.Device == b.Device && a.Inode == b.Inode && a.Index == b.Index;
}

bool CandidateBefore(const Candidate& a, const Candidate& b) {
    if (a.Vertical != b.Vertical) {
        return a.Vertical < b.Vertical;
    }
    const int byName = std::strcmp(a.Name, b.Name); // code page 932 bytes, as unsigned
    if (byName != 0) {
        return byName < 0;
    }
    if (a.StyleRank != b.StyleRank) {
        return a.StyleRank < b.StyleRank;
    }
    if (a.WeightDistance != b.WeightDistance) {
        return a.WeightDistance < b.WeightDistance;
    }
    return a.Order < b.Order;
}

bool IsLeadByte932(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Appends one character, converted by cd, to out (length used, capacity limit bytes);
// a character without an equivalent becomes "?", as the system's conversion does. Returns
// false once the character does not fit: the name is cut before it.
bool AppendCharacter(iconv_t cd, const char* in, size_t inLength, char* out, size_t& used,
                     size_t limit) {
    char converted[8];
    char* inPtr = const_cast<char*>(in);
    char* outPtr = converted;
    size_t inLeft = inLength;
    size_t outLeft = sizeof converted;
    size_t length = 1;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // reset the state after the failure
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

// Converts a UTF-16BE name record to code page 932 into out (at most limit bytes plus the
// terminator), cutting it before the first character that does not fit.
void Utf16ToFaceName(iconv_t cd, const FT_Byte* text, FT_UInt bytes, char* out, size_t limit) {
    size_t used = 0;
    for (FT_UInt i = 0; i + 1 < bytes;) {
        const unsigned unit = (static_cast<unsigned>(text[i]) << 8) | text[i + 1];
        size_t unitBytes = 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes) {
            unitBytes = 4; // a surrogate pair is one character
        }
        if (!AppendCharacter(cd, reinterpret_cast<const char*>(text + i), unitBytes, out, used,
                             limit)) {
            break;
        }
        i += static_cast<FT_UInt>(unitBytes);
    }
    out[used] = '\0';
}

// A Macintosh Roman record: ASCII stays, other characters have no code page 932 equivalent
// that the system would give, so they become "?".
void MacRomanToFaceName(const FT_Byte* text, FT_UInt bytes, char* out, size_t limit) {
    size_t used = 0;
    for (FT_UInt i = 0; i < bytes && used < limit && text[i] != 0; ++i) {
        out[used++] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    out[used] = '\0';
}

bool IsUtf16Record(const FT_SfntName& name) {
    return name.platform_id == TT_PLATFORM_APPLE_UNICODE ||
           (name.platform_id == TT_PLATFORM_MICROSOFT &&
            (name.encoding_id == TT_MS_ID_SYMBOL_CS || name.encoding_id == TT_MS_ID_UNICODE_CS ||
             name.encoding_id == TT_MS_ID_UCS_4));
}

// The face name: the family name record (name ID 1), Japanese where the font has it, else
// English, else the first Microsoft record, else a Unicode or Macintosh Roman one.
bool ReadFaceName(FT_Face face, iconv_t cd, char* out) {
    enum { Japanese, English, AnyMicrosoft, AnyUnicode, MacRoman, NoRecord };
    int best = NoRecord;
    FT_SfntName chosen = {};
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count && best != Japanese; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FONT_FAMILY) {
            continue;
        }
        int rank = NoRecord;
        if (name.platform_id == TT_PLATFORM_MICROSOFT && IsUtf16Record(name)) {
            rank = name.language_id == TT_MS_LANGID_JAPANESE_JAPAN          ? Japanese
                   : name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? English
                                                                            : AnyMicrosoft;
        } else if (IsUtf16Record(name)) {
            rank = AnyUnicode;
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH &&
                   name.encoding_id == TT_MAC_ID_ROMAN) {
            rank = MacRoman;
        }
        if (rank < best) {
            best = rank;
            chosen = name;
        }
    }
    out[0] = '\0';
    if (best == NoRecord) {
        return false;
    }
    if (best == MacRoman) {
        MacRomanToFaceName(chosen.string, chosen.string_len, out, FaceNameBytes);
    } else {
        Utf16ToFaceName(cd, chosen.string, chosen.string_len, out, FaceNameBytes);
    }
    return out[0] != '\0';
}

// The code page bits of a face: OS/2 ulCodePageRange1; a version 0 table has none and
// tells a symbol face by its first character; all bits zero fall back on the cmaps.
uint32_t ReadCodePages(FT_Face face, const TT_OS2& os2) {
    uint32_t codePages = 0;
    if (os2.version == 0) {
        codePages = os2.usFirstCharIndex >= 0xF000 && os2.usFirstCharIndex <= 0xF0FF
                        ? SymbolCodePage
                        : Latin1CodePage;
    } else {
        codePages = static_cast<uint32_t>(os2.ulCodePageRange1);
    }
    if (codePages == 0) {
        for (FT_Int i = 0; i < face->num_charmaps; ++i) {
            const FT_Encoding encoding = face->charmaps[i]->encoding;
            if (encoding == FT_ENCODING_UNICODE || encoding == FT_ENCODING_APPLE_ROMAN) {
                codePages |= Latin1CodePage;
            } else if (encoding == FT_ENCODING_MS_SYMBOL) {
                codePages |= SymbolCodePage;
            }
        }
    }
    return codePages;
}

// Pitch and family from PANOSE and post, as GDI reports them in lfPitchAndFamily. A face is
// fixed-pitch when post says so or PANOSE calls its proportion monospaced (9).
uint8_t ReadPitchAndFamily(const TT_OS2& os2, const TT_Postscript* post) {
    const uint8_t familyType = os2.panose[0];
    const uint8_t serifStyle = os2.panose[1];
    const bool fixed = (post && post->isFixedPitch != 0) || os2.panose[3] == 9;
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

bool HasTable(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// Reads one face into its candidates (horizontal, and "@" for a double-byte face).
// Returns false only when the candidates cannot be stored; a face that GDI would not
// report (not sfnt, no outlines, no OS/2 table, no family name) adds nothing.
bool ReadFace(FT_Library library, iconv_t cd, const ListedFace& listed, uint32_t order,
              Array<Candidate>& candidates) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, listed.File, listed.Index, &face) != 0) {
        return true; // unreadable or not a font: nothing to report
    }
    bool stored = true;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (FT_IS_SFNT(face) && FT_IS_SCALABLE(face) && os2 && os2->version != 0xFFFF) {
        uint32_t fontType = 0;
        if (HasTable(face, TTAG_glyf)) {
            fontType = TrueTypeFontType;
        } else if (HasTable(face, TTAG_CFF) || HasTable(face, TTAG_CFF2)) {
            fontType = DeviceFontType;
        }
        Candidate horizontal = {};
        if (fontType != 0 && ReadFaceName(face, cd, horizontal.Name)) {
            const auto* post =
                static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
            horizontal.PitchAndFamily = ReadPitchAndFamily(*os2, post);
            horizontal.StyleRank =
                static_cast<uint8_t>(((face->style_flags & FT_STYLE_FLAG_BOLD) ? 1 : 0) +
                                     ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? 2 : 0));
            const int weight = os2->usWeightClass;
            horizontal.WeightDistance =
                static_cast<uint16_t>(weight > 400 ? weight - 400 : 400 - weight);
            horizontal.FontType = fontType;
            horizontal.CodePages = ReadCodePages(face, *os2);
            horizontal.Order = order;
            stored = Append(candidates, horizontal);
        }
    }
    FT_Done_Face(face);
    return stored;
}

// The "@" name of a vertical twin: the "@" counts toward the 31 bytes, and the cut never
// splits a double-byte character.
void VerticalName(const char* name, char* out) {
    size_t length = 0;
    while (name[length] != '\0') {
        const size_t step =
            IsLeadByte932(static_cast<unsigned char>(name[length])) && name[length + 1] != '\0' ? 2
                                                                                                : 1;
        if (1 + length + step > FaceNameBytes) {
            break;
        }
        length += step;
    }
    out[0] = '@';
    std::memcpy(out + 1, name, length);
    out[1 + length] = '\0';
}

bool SameAnswer(const Candidate& a, const Candidate& b) {
    return a.Vertical == b.Vertical && std::strcmp(a.Name, b.Name) == 0;
}

// Keeps one candidate per face name, the first by style, which decides the name's sets and
// family; then adds the "@" twins of the double-byte ones, after all horizontal names.
bool DecideAnswers(Array<Candidate>& candidates) {
    std::sort(candidates.Items, candidates.Items + candidates.Count, CandidateBefore);
    size_t kept = 0;
    for (size_t i = 0; i < candidates.Count; ++i) {
        if (kept == 0 || !SameAnswer(candidates.Items[kept - 1], candidates.Items[i])) {
            candidates.Items[kept++] = candidates.Items[i];
        }
    }
    candidates.Count = kept;
    for (size_t i = 0; i < kept; ++i) {
        if ((candidates.Items[i].CodePages & DoubleByteCodePages) != 0) {
            Candidate vertical = candidates.Items[i];
            vertical.Vertical = 1;
            VerticalName(candidates.Items[i].Name, vertical.Name);
            if (!Append(candidates, vertical)) {
                return false;
            }
        }
    }
    // Two long names that differ only past the cut share one "@" name: it answers once.
    std::sort(candidates.Items + kept, candidates.Items + candidates.Count, CandidateBefore);
    size_t end = kept;
    for (size_t i = kept; i < candidates.Count; ++i) {
        if (end == kept || !SameAnswer(candidates.Items[end - 1], candidates.Items[i])) {
            candidates.Items[end++] = candidates.Items[i];
        }
    }
    candidates.Count = end;
    return true;
}

bool SameFileBefore(const ListedFace& a, const ListedFace& b) {
    if (a.Device != b.Device) {
        return a.Device < b.Device;
    }
    if (a.Inode != b.Inode) {
        return a.Inode < b.Inode;
    }
    return ListedFaceBefore(a, b);
}

// Only sfnt files can hold TrueType or OpenType outlines; fontconfig names the format.
bool MayBeSfnt(FcPattern* pattern) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(pattern, FC_FONTFORMAT, 0, &format) != FcResultMatch) {
        return true; // unknown: FreeType decides
    }
    const char* name = reinterpret_cast<const char*>(format);
    return std::strcmp(name, "TrueType") == 0 || std::strcmp(name, "CFF") == 0;
}

// The scalable faces that fontconfig knows, each file and face once (a file reached again
// through a link keeps its first path), in the order of their paths.
bool ListFaces(FcFontSet* set, Array<ListedFace>& faces) {
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* pattern = set->fonts[i];
        FcChar8* file = nullptr;
        int index = 0;
        FcBool scalable = FcFalse;
        if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch ||
            FcPatternGetBool(pattern, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable ||
            !MayBeSfnt(pattern)) {
            continue;
        }
        if ((index >> 16) != 0) {
            continue; // a named instance of a variable font: the system reports the font once
        }
        struct stat info;
        if (stat(reinterpret_cast<const char*>(file), &info) != 0) {
            continue;
        }
        const ListedFace face = {reinterpret_cast<const char*>(file), index, info.st_dev,
                                 info.st_ino};
        if (!Append(faces, face)) {
            return false;
        }
    }
    std::sort(faces.Items, faces.Items + faces.Count, SameFileBefore);
    size_t kept = 0;
    for (size_t i = 0; i < faces.Count; ++i) {
        if (kept == 0 || !SameFace(faces.Items[kept - 1], faces.Items[i])) {
            faces.Items[kept++] = faces.Items[i];
        }
    }
    faces.Count = kept;
    std::sort(faces.Items, faces.Items + faces.Count, ListedFaceBefore);
    return true;
}

// Reads every listed face once into sorted candidates. Returns false when memory runs out.
bool ReadCandidates(FcFontSet* set, Array<Candidate>& candidates) {
    Array<ListedFace> faces = {nullptr, 0, 0};
    FT_Library library = nullptr;
    iconv_t cd = iconv_open("CP932", "UTF-16BE");
    bool ok = ListFaces(set, faces) && cd != reinterpret_cast<iconv_t>(-1) &&
              FT_Init_FreeType(&library) == 0;
    for (size_t i = 0; ok && i < faces.Count; ++i) {
        ok = ReadFace(library, cd, faces.Items[i], static_cast<uint32_t>(i), candidates);
    }
    if (library) {
        FT_Done_FreeType(library);
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(cd);
    }
    FreeArray(faces);
    return ok && DecideAnswers(candidates);
}

uint32_t CodePageOf(uint8_t charSet) {
    for (const CodePageCharSet& entry : CodePageCharSets) {
        if (entry.CharSet == charSet) {
            return 1u << entry.Bit;
        }
    }
    return 0;
}

// One request: every decided name whose face supports the set, in the table's order.
void AnswerRequest(const Array<Candidate>& answers, uint8_t charSet, FontAnswerSink sink,
                   void* context) {
    const uint32_t codePage = CodePageOf(charSet);
    for (size_t i = 0; codePage != 0 && i < answers.Count; ++i) {
        const Candidate& c = answers.Items[i];
        if ((c.CodePages & codePage) == 0) {
            continue;
        }
        const FontAnswer answer = {c.Name, c.PitchAndFamily, charSet, c.FontType};
        if (sink(answer, context) == 0) {
            return;
        }
    }
}

} // namespace

void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        return;
    }
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_SCALABLE, FC_FONTFORMAT, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;

    Array<Candidate> candidates = {nullptr, 0, 0};
    // Without memory for the whole table nothing is answered: a partial table would pass
    // for all installed faces.
    if (set && ReadCandidates(set, candidates)) {
        for (int i = 0; i < count; ++i) {
            AnswerRequest(candidates, charSets[i], sink, context);
        }
    }

    FreeArray(candidates);
    if (set) {
        FcFontSetDestroy(set);
    }
    if (objects) {
        FcObjectSetDestroy(objects);
    }
    if (pattern) {
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
}
