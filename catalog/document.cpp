#include "catalog/document.h"

#include "catalog/dbcs.h"

#include <cstring>

namespace {

char SampleBuffer[1024];

// Each sample run is a range of two-byte codes of code page 932, first and last included.
struct CodeRange {
    uint16_t First;
    uint16_t Last;
};

const CodeRange JapaneseRanges[] = {
    // Punctuation and symbols; 0x815D is left out.
    {0x8140, 0x815C},
    {0x815E, 0x815F},
    // Brackets and mathematical signs, 0x817F (no character) included.
    {0x8170, 0x818F},
    // Currency, marks and arrows.
    {0x8190, 0x81AC},
    // Full-width digits.
    {0x824F, 0x8258},
    // Full-width a to m, then N to Z.
    {0x8281, 0x828D},
    {0x826D, 0x8279},
    // Hiragana あいうえお がぎぐげご ぱぴぷぺぽ.
    {0x82A0, 0x82A0},
    {0x82A2, 0x82A2},
    {0x82A4, 0x82A4},
    {0x82A6, 0x82A6},
    {0x82A8, 0x82A8},
    {0x82AA, 0x82AA},
    {0x82AC, 0x82AC},
    {0x82AE, 0x82AE},
    {0x82B0, 0x82B0},
    {0x82B2, 0x82B2},
    {0x82CF, 0x82CF},
    {0x82D2, 0x82D2},
    {0x82D5, 0x82D5},
    {0x82D8, 0x82D8},
    {0x82DB, 0x82DB},
    // Katakana アイウエオ ガギグゲゴ パピプペポ.
    {0x8341, 0x8341},
    {0x8343, 0x8343},
    {0x8345, 0x8345},
    {0x8347, 0x8347},
    {0x8349, 0x8349},
    {0x834B, 0x834B},
    {0x834D, 0x834D},
    {0x834F, 0x834F},
    {0x8351, 0x8351},
    {0x8353, 0x8353},
    {0x8370, 0x8370},
    {0x8373, 0x8373},
    {0x8376, 0x8376},
    {0x8379, 0x8379},
    {0x837C, 0x837C},
    // Greek capitals Α to Μ, small ν to ω.
    {0x839F, 0x83AA},
    {0x83CB, 0x83D6},
    // Cyrillic capitals А to П, small п to я.
    {0x8440, 0x844F},
    {0x8481, 0x8491},
    // The first and the last kanji of the standard set.
    {0x889F, 0x88AE},
    {0xEA95, 0xEAA4},
};

size_t BuildAsciiSample(char* out) {
    size_t n = 0;
    for (int c = 0x20; c <= 0x7E; ++c) {
        out[n++] = static_cast<char>(c);
    }
    return n;
}

size_t BuildJapaneseSample(char* out) {
    size_t n = 0;
    // Half-width katakana: ｱ to ｵ, ｶ to ｺ with the voiced mark, ﾊ to ﾎ with the semi-voiced.
    out[n++] = ' ';
    for (int c = 0xB1; c <= 0xB5; ++c) {
        out[n++] = static_cast<char>(c);
    }
    for (int c = 0xB6; c <= 0xBA; ++c) {
        out[n++] = static_cast<char>(c);
        out[n++] = static_cast<char>(0xDE);
    }
    for (int c = 0xCA; c <= 0xCE; ++c) {
        out[n++] = static_cast<char>(c);
        out[n++] = static_cast<char>(0xDF);
    }
    for (const CodeRange& range : JapaneseRanges) {
        for (unsigned code = range.First; code <= range.Last; ++code) {
            out[n++] = static_cast<char>(code >> 8);
            out[n++] = static_cast<char>(code & 0xFF);
        }
    }
    return n;
}

bool NeedsEscape(char c) {
    return c == '\\' || c == '{' || c == '}';
}

// One byte of text, with the escape of RTF's special characters and the newline of text mode.
inline void PutTextByte(CatalogStream& stream, char c) {
    char* out = Reserve(stream, 2);
    size_t n = 0;
    if (NeedsEscape(c)) {
        out[n++] = '\\';
    } else if (c == '\n') {
        out[n++] = '\r';
    }
    out[n++] = c;
    stream.Used += n;
}

// A raw byte of a double-byte character: never escaped, but text mode still expands 0x0A.
inline void PutRawByte(CatalogStream& stream, char c) {
    char* out = Reserve(stream, 2);
    size_t n = 0;
    if (c == '\n') {
        out[n++] = '\r';
    }
    out[n++] = c;
    stream.Used += n;
}

const char HexDigits[] = "0123456789ABCDEF";

inline void PutHexEscape(char* out, char byte) {
    const unsigned char b = static_cast<unsigned char>(byte);
    out[0] = '\\';
    out[1] = '\'';
    out[2] = HexDigits[b >> 4];
    out[3] = HexDigits[b & 0x0F];
}

// Each byte as a \'hh escape.
inline void PutHexEscapes(CatalogStream& stream, const char* bytes, size_t count) {
    char* out = Reserve(stream, 4 * count);
    for (size_t i = 0; i < count; ++i) {
        PutHexEscape(out + 4 * i, bytes[i]);
    }
    stream.Used += 4 * count;
}

// "\\fN\\dbch\\afN": the face as the font of Latin and of double-byte text alike.
inline void PutFontForAllText(CatalogStream& stream, unsigned long long font) {
    PutControlNumber(stream, "\\f", font);
    PutControlNumber(stream, "\\dbch\\af", font);
}

// The one walk over a text's characters, as codePage steps: put receives each character's
// bytes and length. A lead byte before the terminator is a character of its own.
template <typename PutChar> void ForEachChar(unsigned codePage, const char* text, PutChar put) {
    for (const char* p = text; *p != '\0';) {
        const char* next = NextCharIn(codePage, p);
        if (next == p) {
            break;
        }
        put(p, static_cast<size_t>(next - p));
        p = next;
    }
}

// A character of a face name in the font table: raw, as readers take the name in the face's
// set. A trail byte that is RTF syntax would end the name for a reader that does not take
// the pair as one character; as escapes every reader gets the pair.
void PutTableNameChar(CatalogStream& stream, const char* c, size_t length) {
    if (length == 1) {
        PutTextByte(stream, c[0]);
    } else if (NeedsEscape(c[1])) {
        PutHexEscapes(stream, c, length);
    } else {
        PutRawByte(stream, c[0]);
        PutRawByte(stream, c[1]);
    }
}

// Whether text that begins with c may follow a control word's number directly. A digit
// would lengthen the number and a space would be taken as its delimiter; pandoc also drops
// any other character that ends the number. A letter ends it for every reader, and RTF's
// special characters are written with a backslash of their own.
bool FollowsNumberDirectly(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || NeedsEscape(c);
}

// A character of text. ASCII stands as itself; any other character as \uN (N as RTF's signed
// 16-bit number) followed by its bytes in the reader's code page, which a reader without \u
// takes instead, \ucN telling the others how many to skip. A code without a Unicode value
// keeps its own bytes, as escapes.
void PutTextChar(CatalogStream& stream, TextCodePages pages, GroupText& group, const char* c,
                 size_t length) {
    const bool afterNumber = group.AfterNumber;
    group.AfterNumber = false;
    if (length == 1 && static_cast<unsigned char>(c[0]) < 0x80) {
        if (afterNumber && !FollowsNumberDirectly(c[0])) {
            PutLiteral(stream, " "); // the delimiter
        }
        PutTextByte(stream, c[0]);
        return;
    }
    const unsigned code = CharToUnicode(pages.Source, c, length);
    if (code == 0) {
        PutHexEscapes(stream, c, length);
        return;
    }
    char fallback[2];
    size_t fallbackLength = length;
    if (pages.Reader == pages.Source) {
        fallback[0] = c[0];
        fallback[1] = length == 2 ? c[1] : '\0';
    } else {
        fallbackLength = pages.Reader != 0 ? UnicodeToChar(pages.Reader, code, fallback) : 0;
    }
    if (fallbackLength != group.FallbackLength) {
        PutControlNumber(stream, "\\uc", fallbackLength);
        group.FallbackLength = static_cast<unsigned>(fallbackLength);
    }
    if (code > 0x7FFF) {
        PutControlNumber(stream, "\\u-", 0x10000 - code);
    } else {
        PutControlNumber(stream, "\\u", code);
    }
    PutHexEscapes(stream, fallback, fallbackLength);
    // Without a fallback the number ends the control word, as after a font number.
    group.AfterNumber = fallbackLength == 0;
}

} // namespace

const char* FamilyKeyword(uint8_t family) {
    switch (family) {
    case RomanFamily:
        return "\\froman";
    case SwissFamily:
        return "\\fswiss";
    case ModernFamily:
        return "\\fmodern";
    case ScriptFamily:
        return "\\fscript";
    case DecorativeFamily:
        return "\\fdecor";
    default:
        return "\\fnil";
    }
}

void WriteTableName(CatalogStream& stream, unsigned codePage, const char* name) {
    ForEachChar(codePage, name,
                [&](const char* c, size_t length) { PutTableNameChar(stream, c, length); });
}

void WriteText(CatalogStream& stream, const char* text, TextCodePages pages, GroupText& group) {
    ForEachChar(pages.Source, text, [&](const char* c, size_t length) {
        PutTextChar(stream, pages, group, c, length);
    });
}

const char* SampleText(bool japanese) {
    const size_t n = japanese ? BuildJapaneseSample(SampleBuffer) : BuildAsciiSample(SampleBuffer);
    SampleBuffer[n] = '\0';
    return SampleBuffer;
}

namespace {

// The samples are the same under every face, so each is escaped once per document and then
// copied: the escapes cost a walk per character, the copy a memcpy. The text is rendered by
// the same writers into a scratch stream that is never flushed.
struct RenderedText {
    const char* Bytes;
    size_t Length;
};

CatalogStream SampleScratch;

bool ScratchNeverFlushes(void*, const char*, size_t) {
    return false;
}

// An additional sample of up to this many bytes is rendered once; a longer one is written
// under each face.
constexpr size_t MaxRenderedAdditional = 2048;
// The scratch stream, which must never flush, holds the ASCII sample twice, the Japanese
// sample and the longest rendered additional sample, and the line starts and ends. An ASCII
// byte becomes at most two bytes; any other byte at most twenty: \ucN, \u-NNNNN and the
// fallback's two escapes for a character of one byte.
constexpr size_t AsciiSampleBytes = 95;
constexpr size_t JapaneseSampleBytes = 520;
constexpr size_t MaxBytesPerAsciiByte = 2;
constexpr size_t MaxBytesPerTextByte = 20;
constexpr size_t MaxLineParts = 256;
static_assert(2 * AsciiSampleBytes * MaxBytesPerAsciiByte +
                      (JapaneseSampleBytes + MaxRenderedAdditional) * MaxBytesPerTextByte +
                      MaxLineParts <=
                  sizeof SampleScratch.Buffer,
              "the rendered lines fit in the scratch stream");

// What the scratch stream received since start.
RenderedText RenderedSince(size_t start) {
    return {SampleScratch.Buffer + start, SampleScratch.Used - start};
}

// The end of every face's sample group: the empty line, free of \keepn, and the group's end.
const char SampleEnd[] = "\\par\\pard\\par}\r\n";

bool HasByteAbove7F(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            return true;
        }
    }
    return false;
}

bool HasDoubleByteChar(unsigned codePage, const char* text) {
    bool found = false;
    ForEachChar(codePage, text, [&](const char*, size_t length) { found |= length == 2; });
    return found;
}

// A Shift-JIS face's name is code page 932, any other face's the ANSI code page's.
unsigned NameCodePage(const FontEntry& entry) {
    return entry.CharSet == ShiftJisCharSet ? ShiftJisCodePage : AnsiCodePage();
}

// Whether the font table names the code page of the entry's name.
bool NamesCodePage(const FontEntry& entry) {
    return entry.CharSet != ShiftJisCharSet && HasByteAbove7F(entry.FaceName);
}

// The code page in which readers take the bytes of text set in the entry's face: the one
// the font table names for it, else its set's; 0 for a set of no code page (symbol).
unsigned ReaderCodePage(const FontEntry& entry) {
    if (NamesCodePage(entry)) {
        return AnsiCodePage();
    }
    switch (entry.CharSet) {
    case AnsiCharSet:
        return WesternCodePage;
    case MacCharSet:
        return MacRomanCodePage;
    case ShiftJisCharSet:
        return ShiftJisCodePage;
    default:
        return 0;
    }
}

// A group's text right after a control word with a number (a name after its font).
constexpr GroupText AfterControlNumber = {1, true};
// A group's text after a delimiter of its own (a sample after its leading space).
constexpr GroupText AfterDelimiter = {1, false};

} // namespace

void WriteCatalogDocument(CatalogStream& stream, const FontJob& job, const FontList& list) {
    PutLiteral(stream, "{\\rtf1\\ansi");
    PutNewline(stream);
    PutLiteral(stream, "{\\fonttbl");
    PutNewline(stream);
    // A name in the ANSI code page under a set of another code page names its code page, so
    // that a reader decodes it right and finds the face; a Shift-JIS entry's own code page is
    // the name's.
    for (int32_t i = 0; i < list.Count; ++i) {
        const FontEntry& entry = list.Entries[i];
        PutControlNumber(stream, "{\\f", static_cast<unsigned long long>(i));
        PutString(stream, FamilyKeyword(entry.Family));
        PutControlNumber(stream, "\\fcharset", entry.CharSet);
        if (NamesCodePage(entry)) {
            PutControlNumber(stream, "\\cpg", AnsiCodePage());
        }
        PutLiteral(stream, " ");
        WriteTableName(stream, NameCodePage(entry), entry.FaceName);
        PutLiteral(stream, ";}");
        PutNewline(stream);
    }
    PutLiteral(stream, "}");
    PutNewline(stream);
    PutNewline(stream);

    const int32_t latinFont = list.LatinDefault >= 0 ? list.LatinDefault : 0;
    const int32_t japaneseFont = list.JapaneseDefault >= 0 ? list.JapaneseDefault : 0;
    const unsigned latinReader = ReaderCodePage(list.Entries[latinFont]);
    const unsigned japaneseReader = ReaderCodePage(list.Entries[japaneseFont]);
    // Twice the point size in 64 bits: RTF counts half-points, and no size may wrap around.
    const unsigned long long nameHalfPoints = 2ull * job.NameFontSize;
    const unsigned long long sampleHalfPoints = 2ull * job.SampleFontSize;
    const char* additional = job.AdditionalSample ? job.AdditionalSample : "";
    const bool hasAdditional = additional[0] != '\0';

    // A face's name and its samples stay on one page: \keepn keeps each paragraph with the
    // next, \keep a sample's lines together; \pard frees the empty line that ends the samples.
    // Japanese text names the face as its double-byte font too: readers that take \f for
    // Latin text only would draw the kana and kanji in a font of their own. A Japanese name of
    // another set is read in the Japanese default face too, where the job has one; without
    // one, in the Latin default face, for the reader's own fonts.
    //
    // Every part of the lines that is the same under every face is rendered once into the
    // scratch stream and then copied.
    OpenStream(SampleScratch, ScratchNeverFlushes, nullptr);
    size_t start = SampleScratch.Used;
    PutControlNumber(SampleScratch, "{\\keepn\\fs", nameHalfPoints);
    PutFontForAllText(SampleScratch, static_cast<unsigned long long>(japaneseFont));
    const RenderedText japaneseNameStart = RenderedSince(start);

    start = SampleScratch.Used;
    PutControlNumber(SampleScratch, "{\\keepn\\fs", nameHalfPoints);
    PutControlNumber(SampleScratch, "\\f", static_cast<unsigned long long>(latinFont));
    const RenderedText latinNameStart = RenderedSince(start);

    start = SampleScratch.Used;
    PutControlNumber(SampleScratch, "{\\keep\\keepn\\fs", sampleHalfPoints);
    const RenderedText sampleStart = RenderedSince(start);

    // After the sample's font: the ASCII sample and the end; for a Japanese face the Japanese
    // and the additional sample between them (a long additional sample is written per face).
    // The ASCII sample's leading space, and the Japanese sample's, end the word before them.
    const TextCodePages asciiPages = {AnsiCodePage(), 0};
    start = SampleScratch.Used;
    GroupText latinSample = AfterDelimiter;
    WriteText(SampleScratch, SampleText(false), asciiPages, latinSample);
    PutLiteral(SampleScratch, SampleEnd);
    const RenderedText latinSampleRest = RenderedSince(start);

    const bool renderAdditional = std::strlen(additional) <= MaxRenderedAdditional;
    const TextCodePages additionalPages = {AnsiCodePage(), ShiftJisCodePage};
    start = SampleScratch.Used;
    GroupText japaneseSample = AfterDelimiter;
    WriteText(SampleScratch, SampleText(false), asciiPages, japaneseSample);
    PutLiteral(SampleScratch, "\\par");
    WriteText(SampleScratch, SampleText(true), {ShiftJisCodePage, ShiftJisCodePage},
              japaneseSample);
    if (hasAdditional) {
        PutLiteral(SampleScratch, "\\par ");
    }
    // Where the additional sample is written per face, each starts from the same state.
    const GroupText beforeAdditional = japaneseSample;
    if (renderAdditional) {
        WriteText(SampleScratch, additional, additionalPages, japaneseSample);
        PutLiteral(SampleScratch, SampleEnd);
    }
    const RenderedText japaneseSampleRest = RenderedSince(start);

    const bool japaneseJob = job.Dbcs == 1;
    const bool hasJapaneseDefault = japaneseJob && list.JapaneseDefault >= 0;
    for (int32_t j = 0; j < list.Count; ++j) {
        const FontEntry& entry = list.Entries[j];
        const bool japanese = japaneseJob && entry.CharSet == ShiftJisCharSet;
        const unsigned nameCodePage = NameCodePage(entry);

        // Only code page 932's double-byte names go to the Japanese face: a Latin name with a
        // letter beyond ASCII reads as well in the Latin one.
        const bool japaneseName =
            japanese || (hasJapaneseDefault && nameCodePage == ShiftJisCodePage &&
                         HasDoubleByteChar(nameCodePage, entry.FaceName));
        const RenderedText& nameStart = japaneseName ? japaneseNameStart : latinNameStart;
        PutBytes(stream, nameStart.Bytes, nameStart.Length);
        GroupText name = AfterControlNumber;
        WriteText(stream, entry.FaceName,
                  {nameCodePage, japaneseName ? japaneseReader : latinReader}, name);
        PutLiteral(stream, "\\par}\r\n");

        PutBytes(stream, sampleStart.Bytes, sampleStart.Length);
        if (japanese) {
            PutFontForAllText(stream, static_cast<unsigned long long>(j));
            PutBytes(stream, japaneseSampleRest.Bytes, japaneseSampleRest.Length);
            if (!renderAdditional) {
                GroupText sample = beforeAdditional;
                WriteText(stream, additional, additionalPages, sample);
                PutLiteral(stream, SampleEnd);
            }
        } else {
            PutControlNumber(stream, "\\f", static_cast<unsigned long long>(j));
            PutBytes(stream, latinSampleRest.Bytes, latinSampleRest.Length);
        }
    }

    PutNewline(stream);
    PutNewline(stream);
    PutLiteral(stream, "}");
    PutNewline(stream);
}
