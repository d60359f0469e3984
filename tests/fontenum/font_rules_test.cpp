// The rules of how a Japanese Windows reports sfnt faces, over small fonts built in memory:
// what one face's tables give (sfnt_rules.h), and which answers the faces give together
// (font_answers.h). Built natively and for Windows, where the names are converted by the
// system.

#include "catalog/font_answers.h"
#include "catalog/sfnt_rules.h"
#include "fontenum/answer_text.h"
#include "fontenum/sfnt_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Code page 932 bytes of the Japanese names below.
const char Mincho932[] = "\x83\x65\x83\x58\x83\x67\x96\xBE\x92\xA9"; // テスト明朝
// 長い名前の日本語書体見本明朝体 (15 characters, 30 bytes): the first 15 of a 16-character name.
const char Long932[] = "\x92\xB7\x82\xA2\x96\xBC\x91\x4F\x82\xCC\x93\xFA\x96\x7B\x8C\xEA\x8F"
                       "\x91\x91\xCC\x8C\xA9\x96\x7B\x96\xBE\x92\xA9\x91\xCC";

// Bits of the first OS/2 code page word. In the answer tests below they lead to the character sets
// 0, 128, 130 and 2, in this order. The unsigned shift matters for bit 31, which a signed int
// could not hold.
enum : uint32_t {
    Latin1Bit = 1u << 0,
    JapaneseBit = 1u << 17,
    JohabBit = 1u << 21,
    SymbolBit = 1u << 31,
};

// Offset and length are 64-bit, so the check must hold without adding them: UINT64_MAX - 1 plus 4
// wraps to 2, which would look like a place inside the 8 bytes. 0xFFFFFFFF plus 2 does the same in
// 32 bits, giving 1.
TEST(SpanBytes, ReadsOnlyInsideTheSpan) {
    const unsigned char bytes[8] = {};
    const ByteSpan span = {bytes, sizeof bytes};
    const struct {
        const char* What;
        uint64_t Offset, Length;
        bool Inside;
    } cases[] = {
        {"the whole span", 0, 8, true},
        {"the last byte", 7, 1, true},
        {"nothing at the end", 8, 0, true},
        {"one byte past the end", 8, 1, false},
        {"a start past the end", 9, 0, false},
        {"a length that reaches past the end", 4, 5, false},
        {"a sum that wraps in 64 bits", UINT64_MAX - 1, 4, false},
        {"a sum that wraps in 32 bits", 0xFFFFFFFFu, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const unsigned char* got = SpanBytes(span, c.Offset, c.Length);
        // An empty read at the very end is inside: it gives the one-past-the-end pointer bytes +
        // 8, not null. So null means refused, and a zero length alone is no reason to refuse.
        EXPECT_EQ(got, c.Inside ? bytes + c.Offset : nullptr);
    }
    EXPECT_EQ(SpanBytes({nullptr, 0}, 0, 0), nullptr);
}

// What one face gives, as "<font type> <pitch and family> <code pages> <style> <weight
// distance> <name>", or "" when the system would not report it.
std::string FaceText(const Bytes& file, int index = 0) {
    NameTextConverter names = {};
    // The failure has to be recorded here, because the "" that follows is also the expected text
    // of the faces that are not reported, and those cases would otherwise pass.
    if (!OpenNameTextConverter(names)) {
        ADD_FAILURE() << "no code page 932 conversion";
        return "";
    }
    auto* scratch = new SfntScratch;
    SfntFace face = {};
    const int read = ReadSfntFace(MemorySource(file), index, names, *scratch, face);
    // The face is printed after the scratch memory and the converter are gone, so this relies on
    // ReadSfntFace leaving nothing in the face that points into either.
    delete scratch;
    CloseNameTextConverter(names);
    if (read == 0) {
        return "";
    }
    // Five 32-bit values take at most 10 + 8 + 8 + 10 + 10 characters; with five spaces and the
    // NUL that is 52 bytes, so the line is not cut.
    char head[64];
    std::snprintf(head, sizeof head, "%u %02x %08x %u %u ", static_cast<unsigned>(face.FontType),
                  static_cast<unsigned>(face.PitchAndFamily), static_cast<unsigned>(face.CodePages),
                  static_cast<unsigned>(face.StyleRank),
                  static_cast<unsigned>(face.WeightDistance));
    // Expected texts with Japanese names go through EscapedName too, so both sides compare as
    // escaped text rather than as raw code page 932 bytes.
    return head + EscapedName(face.Name);
}

// Starts from the default face, which reads as "4 22 00000001 0 0 Tavik Test", and lets the caller
// change what its case is about. A difference in the result therefore comes from that change.
Bytes FaceFile(const std::function<void(TestFace&)>& change) {
    TestFace face;
    change(face);
    return face.File();
}

// One row of a table: the file is already built when the row is made, and Expected has the form of
// FaceText, with "" for a face that must not be reported.
struct FaceCase {
    const char* What;
    Bytes File;
    std::string Expected;
};

// Reads face 0 of each file. A mismatch is reported under the case's name and the remaining cases
// still run.
void CheckFaces(const std::vector<FaceCase>& cases) {
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(FaceText(c.File), c.Expected);
    }
}

TEST(SfntFace, TheFamilyNameRecord) {
    // The part before the name, the same for each case here: TrueType, variable pitch swiss, the
    // Latin 1 bit alone, regular style, no distance from weight 400.
    const std::string plain = "4 22 00000001 0 0 ";
    CheckFaces({
        {"an English family name", FaceFile([](TestFace&) {}), plain + "Tavik Test"},
        {"the Japanese record over the English one before it", FaceFile([](TestFace& f) {
             // The Japanese record comes second on purpose: a reader that took the first family
             // record would answer "Tavik Mincho".
             f.Names = {WindowsFamily(English, u"Tavik Mincho"),
                        WindowsFamily(Japanese, u"テスト明朝")};
         }),
         plain + EscapedName(Mincho932)},
        {"English over another language listed before it", FaceFile([](TestFace& f) {
             // German stands first, so the position cannot explain the result; the language has
             // to.
             f.Names = {WindowsFamily(German, u"Tavik Deutsch"),
                        WindowsFamily(English, u"Tavik English")};
         }),
         plain + "Tavik English"},
        {"neither Japanese nor English: the first Windows record", FaceFile([](TestFace& f) {
             f.Names = {WindowsFamily(German, u"Tavik Deutsch"),
                        WindowsFamily(0x040C, u"Tavik Francais")};
         }),
         plain + "Tavik Deutsch"},
        {"a Unicode platform record where Windows has none", FaceFile([](TestFace& f) {
             // The fields are platform, encoding, language, name ID and string. Platform 0 has no
             // Windows language to rank by, so the record counts only as a substitute.
             f.Names = {{0, 3, 0, 1, Utf16(u"Tavik Unicode")}};
         }),
         plain + "Tavik Unicode"},
        {"a family name only in a Macintosh Roman record", FaceFile([](TestFace& f) {
             // The byte 0xA5 lies outside ASCII and comes out as a single "?", while the ASCII
             // part of the Macintosh name is kept.
             f.Names = {{1, 0, 0, 1, Latin("Tavik Mac\xA5")}};
         }),
         plain + "Tavik Mac?"},
        {"a Windows record over a Macintosh one listed before it", FaceFile([](TestFace& f) {
             f.Names = {{1, 0, 0, 1, Latin("Tavik Mac")}, WindowsFamily(English, u"Tavik Win")};
         }),
         plain + "Tavik Win"},
        {"other name IDs and empty family records are passed over", FaceFile([](TestFace& f) {
             // Both Japanese records would win by language if they counted. The first has name ID
             // 4 instead of 1, and the second is a family name without characters, so the choice
             // must fall through to the English record.
             f.Names = {{3, 1, Japanese, 4, Utf16(u"テスト明朝 Full")},
                        {3, 1, Japanese, 1, {}},
                        WindowsFamily(English, u"Tavik Test")};
         }),
         plain + "Tavik Test"},
        {"no family name record", FaceFile([](TestFace& f) {
             // Name ID 4 does not stand in for a missing family name: the face is left out
             // altogether.
             f.Names = {{3, 1, English, 4, Utf16(u"Tavik Full")}};
         }),
         ""},
    });
}

// The converted name may have at most 31 bytes, must not end in half a double-byte character, and
// must not be empty. Conversion comes first and the limit counts bytes, not UTF-16 units.
TEST(SfntFace, TheNameInCodePage932) {
    const std::string plain = "4 22 00000001 0 0 ";
    CheckFaces({
        {"16 double-byte characters: cut before the 16th", FaceFile([](TestFace& f) {
             // Fifteen double-byte characters fill 30 bytes and a sixteenth would need 32. The cut
             // keeps 30, since using byte 31 would leave a lead byte without its second half.
             f.Names = {WindowsFamily(Japanese, u"長い名前の日本語書体見本明朝体太字")};
         }),
         plain + EscapedName(Long932)},
        {"a character without a code page 932 form becomes ?",
         FaceFile([](TestFace& f) { f.Names = {WindowsFamily(English, u"Tavik \u0108")}; }),
         plain + "Tavik ?"},
        {"characters past U+FFFF and broken surrogates each become ?", FaceFile([](TestFace& f) {
             // A surrogate pair is two units but gives one "?". A lone high surrogate must not
             // swallow the C after it, nor a lone low one the D. The literal is in pieces because
             // C and D are hex digits and would otherwise extend the \x escapes.
             f.Names = {WindowsFamily(English, u"A\U0001F600B\xD800"
                                               u"C\xDC00"
                                               u"D\U0001F600")};
         }),
         plain + "A?B?C?D?"},
        {"the name ends at a NUL character", FaceFile([](TestFace& f) {
             // The explicit length of 10 units keeps the NUL and "Rest" in the record; without it
             // the string would end at the NUL before the reader saw it.
             f.Names = {WindowsFamily(English, std::u16string(u"Tavik\0Rest", 10))};
         }),
         plain + "Tavik"},
        {"a name that is empty once converted", FaceFile([](TestFace& f) {
             // The record itself has 5 units and is not empty, but it begins with NUL, so nothing
             // is left after conversion and the face is not reported.
             f.Names = {WindowsFamily(English, std::u16string(u"\0Rest", 5))};
         }),
         ""},
        {"every ASCII character stays itself",
         FaceFile([](TestFace& f) { f.Names = {WindowsFamily(English, u"~\\|{}")}; }),
         plain + EscapedName("~\\|{}")},
    });
}

// The low digit is the pitch (1 fixed, 2 variable), the high digit the family. Family types 3 and
// 4 decide first, so (4, 11, 9) gives 51 and not 31. Next a fixed pitch makes the face modern
// whatever its serifs: (2, 2, 9) gives 31. Only then does the serif style count: 2 to 10 roman, 11
// to 15 swiss, others no family.
TEST(SfntFace, PitchAndFamilyFromPanoseAndPost) {
    const auto panose = [](uint8_t familyType, uint8_t serifStyle, uint8_t proportion) {
        return FaceFile([=](TestFace& f) {
            // Panose[2] keeps its default; the cases vary just the three bytes that the family and
            // pitch are taken from.
            f.Os2.Panose[0] = familyType;
            f.Os2.Panose[1] = serifStyle;
            f.Os2.Panose[3] = proportion;
        });
    };
    CheckFaces({
        {"serif style 2: roman", panose(2, 2, 3), "4 12 00000001 0 0 Tavik Test"},
        {"serif style 10 is still roman", panose(2, 10, 3), "4 12 00000001 0 0 Tavik Test"},
        {"serif style 11: swiss", panose(2, 11, 3), "4 22 00000001 0 0 Tavik Test"},
        {"serif style 15 is still swiss", panose(2, 15, 3), "4 22 00000001 0 0 Tavik Test"},
        {"serif styles 1 and 16 fit neither", panose(2, 1, 3), "4 02 00000001 0 0 Tavik Test"},
        {"serif style 16", panose(2, 16, 3), "4 02 00000001 0 0 Tavik Test"},
        {"proportion 9 is fixed pitch: modern", panose(2, 2, 9), "4 31 00000001 0 0 Tavik Test"},
        {"post's fixed pitch: modern", FaceFile([](TestFace& f) { f.PostFixed = true; }),
         "4 31 00000001 0 0 Tavik Test"},
        {"post's fixed pitch, post far from the name table", FaceFile([](TestFace& f) {
             // The 70000 bytes put post more than 64 KiB away, so a reader cannot count on finding
             // it in the same stretch of the file as the name table.
             f.PostFixed = true;
             f.GapBeforePost = 70000;
         }),
         "4 31 00000001 0 0 Tavik Test"},
        {"no post table: variable pitch", FaceFile([](TestFace& f) { f.HasPost = false; }),
         "4 22 00000001 0 0 Tavik Test"},
        {"family type 3: script", panose(3, 2, 3), "4 42 00000001 0 0 Tavik Test"},
        {"family type 4: decorative, also when fixed", panose(4, 11, 9),
         "4 51 00000001 0 0 Tavik Test"},
        {"family type 5 (pictorial) counts as text", panose(5, 11, 3),
         "4 22 00000001 0 0 Tavik Test"},
    });
}

// The style rank adds 1 for bold and 2 for italic or oblique, so bold italic is 3. The weight
// distance is the absolute difference from 400: 700 gives 300 and 250 gives 150. DecideFontAnswers
// compares these when faces share a name.
TEST(SfntFace, StyleAndWeight) {
    const auto style = [](uint16_t fsSelection, uint16_t weight) {
        return FaceFile([=](TestFace& f) {
            f.Os2.FsSelection = fsSelection;
            f.Os2.Weight = weight;
        });
    };
    CheckFaces({
        {"regular", style(0x40, 400), "4 22 00000001 0 0 Tavik Test"},
        {"bold", style(0x20, 700), "4 22 00000001 1 300 Tavik Test"},
        {"italic (bit 0)", style(0x01, 400), "4 22 00000001 2 0 Tavik Test"},
        {"oblique (bit 9) counts as italic", style(0x200, 400), "4 22 00000001 2 0 Tavik Test"},
        {"bold italic", style(0x21, 700), "4 22 00000001 3 300 Tavik Test"},
        {"lighter than regular", style(0x40, 250), "4 22 00000001 0 150 Tavik Test"},
    });
}

TEST(SfntFace, CharacterSetsFromCodePageBitsOrStandIns) {
    // A version 0 table has no code page fields, so the first character stands in: 0xF000 to
    // 0xF0FF means symbol, anything else Latin 1. The cases sit on both sides of each limit.
    const auto version0 = [](uint16_t firstChar) {
        return FaceFile([=](TestFace& f) {
            f.Os2.Version = 0;
            f.Os2.FirstChar = firstChar;
        });
    };
    // Here the table has code page fields but they are zero, and the platform and encoding pairs
    // of the cmap stand in. The sets they stand for add up, so {3, 0} with {3, 10} gives both
    // bits.
    const auto cmaps = [](std::vector<std::pair<uint16_t, uint16_t>> encodings) {
        return FaceFile([=](TestFace& f) {
            f.Os2.CodePages = 0;
            f.Cmaps = encodings;
        });
    };
    // The bits are passed on unchanged, including ones without a name here: bits 29, 17 and 0 make
    // 20020001. A face for which nothing stands in is still reported, with no code page.
    CheckFaces({
        {"the code page bits as OS/2 gives them",
         FaceFile([](TestFace& f) { f.Os2.CodePages = Latin1Bit | JapaneseBit | (1u << 29); }),
         "4 22 20020001 0 0 Tavik Test"},
        {"version 1 has the bits", FaceFile([](TestFace& f) {
             // With version 1 the bits decide, and the first character is no longer asked.
             f.Os2.Version = 1;
             f.Os2.CodePages = SymbolBit;
         }),
         "4 22 80000000 0 0 Tavik Test"},
        {"version 0, first character exactly 0xF000: symbol", version0(0xF000),
         "4 22 80000000 0 0 Tavik Test"},
        {"version 0, first character 0xF0FF: symbol", version0(0xF0FF),
         "4 22 80000000 0 0 Tavik Test"},
        {"version 0, first character 0xEFFF: Latin", version0(0xEFFF),
         "4 22 00000001 0 0 Tavik Test"},
        {"version 0, first character 0xF100: Latin", version0(0xF100),
         "4 22 00000001 0 0 Tavik Test"},
        {"version 1 cut to 78 bytes is damaged", FaceFile([](TestFace& f) {
             // Version 1 needs 86 bytes, the 78 of version 0 and two 32-bit code page words. A
             // shorter table is refused rather than read by the rules of version 0.
             f.Os2.Version = 1;
             f.Os2Length = 78;
         }),
         ""},
        {"an OS/2 table shorter than version 0", FaceFile([](TestFace& f) { f.Os2Length = 77; }),
         ""},
        {"no bit: a Unicode cmap gives Latin 1", cmaps({{0, 3}}), "4 22 00000001 0 0 Tavik Test"},
        {"no bit: a Macintosh Roman cmap gives Latin 1", cmaps({{1, 0}}),
         "4 22 00000001 0 0 Tavik Test"},
        {"no bit: a Windows symbol cmap gives symbol", cmaps({{3, 0}}),
         "4 22 80000000 0 0 Tavik Test"},
        {"no bit: symbol and Unicode cmaps give both", cmaps({{3, 0}, {3, 10}}),
         "4 22 80000001 0 0 Tavik Test"},
        {"no bit and no cmap that stands in: no set", cmaps({{3, 3}, {1, 1}}),
         "4 22 00000000 0 0 Tavik Test"},
    });
}

// Whether a face holds the Latin letters, for the choice of the names' face: read from its
// Unicode cmap, for the roman faces with the Latin 1 code page only. -1: not reported.
int LatinLetters(const Bytes& file) {
    NameTextConverter names = {};
    if (!OpenNameTextConverter(names)) {
        ADD_FAILURE() << "no code page 932 conversion";
        return -1;
    }
    auto* scratch = new SfntScratch;
    SfntFace face = {};
    const int read = ReadSfntFace(MemorySource(file), 0, names, *scratch, face);
    delete scratch;
    CloseNameTextConverter(names);
    // A face that is not reported must differ from one without the letters, which gives 0. The
    // cases below with a broken cmap expect 0, so such a cmap does not cost the face its place.
    return read == 1 ? face.LatinLetters : -1;
}

TEST(SfntFace, LatinLettersFromTheUnicodeCmap) {
    // Family type 2, serif style 2 and proportion 3, the rest zero: a roman face of variable
    // pitch. The letters are looked up for such faces only.
    const uint8_t roman[10] = {2, 2, 0, 3};
    const std::vector<CharRun> letters = {{0x20, 0x7E, 3}};
    // Leaves out just 0x7A, the z. The second run starts at glyph 0x5E, which is 3 + (0x7B -
    // 0x20), so the other characters keep the glyphs they have in the full run.
    const std::vector<CharRun> noSmallZ = {{0x20, 0x79, 3}, {0x7B, 0x7E, 0x5E}};
    // m and n are neighbours but lie in different segments, so the reader has to go on from one
    // segment to the next instead of expecting a to z in one.
    const std::vector<CharRun> split = {{'A', 'Z', 3}, {'a', 'm', 40}, {'n', 'z', 60}};
    const auto face = [&](std::vector<std::pair<uint16_t, uint16_t>> encodings,
                          std::vector<Bytes> subtables, uint32_t codePages = Latin1Bit,
                          bool isRoman = true) {
        return FaceFile([=](TestFace& f) {
            // Without this the face keeps the default swiss serif style, which is what the "not
            // roman" case needs.
            if (isRoman) {
                std::memcpy(f.Os2.Panose, roman, sizeof roman);
            }
            f.Os2.CodePages = codePages;
            f.Cmaps = encodings;
            f.CmapSubtables = subtables;
        });
    };
    Bytes cutShort = Format4(letters);
    // Only the length field, at byte 2, is changed; the segments behind it remain whole. The
    // subtable has to be refused for its claimed length alone.
    SetU16(cutShort, 2, 200); // longer than the cmap
    // Glyph 0 stands for a missing character, so a segment that covers a letter is not enough: the
    // glyph that its array gives must be looked at too.
    Bytes zeroGlyph = Format4({{'A', 'Z', 3}, {'a', 'z', 0}}, true);
    const struct {
        const char* What;
        Bytes File;
        int Letters;
    } cases[] = {
        {"format 4 with every letter", face({{3, 1}}, {Format4(letters)}), 1},
        {"format 4 through its glyph array", face({{3, 1}}, {Format4(letters, true)}), 1},
        {"letters in several segments", face({{3, 1}}, {Format4(split)}), 1},
        {"format 4 without z", face({{3, 1}}, {Format4(noSmallZ)}), 0},
        {"small letters mapped to glyph 0", face({{3, 1}}, {zeroGlyph}), 0},
        {"format 12 with every letter", face({{3, 10}}, {Format12(letters)}), 1},
        {"format 12 without z", face({{3, 10}}, {Format12(noSmallZ)}), 0},
        {"Unicode platform, format 4", face({{0, 3}}, {Format4(letters)}), 1},
        {"the full subtable decides over the BMP one",
         face({{3, 1}, {3, 10}}, {Format4(noSmallZ), Format12(letters)}), 1},
        {"a symbol cmap holds no letters", face({{3, 0}}, {Format4(letters)}), 0},
        {"a Macintosh cmap is not read", face({{1, 0}}, {Format4(letters)}), 0},
        {"a subtable longer than the cmap", face({{3, 1}}, {cutShort}), 0},
        {"a subtable of another format", face({{3, 1}}, {Bytes{0, 6, 0, 10, 0, 0, 0, 0x41, 0, 0}}),
         0},
        {"a record whose offset is the cmap's own header", face({{3, 1}}, {}), 0},
        // Only the candidates of the names' face are read.
        {"not roman", face({{3, 1}}, {Format4(letters)}, Latin1Bit, false), 0},
        {"no Latin 1 code page", face({{3, 1}}, {Format4(letters)}, JapaneseBit), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(LatinLetters(c.File), c.Letters);
    }
}

TEST(SfntFace, OutlinesTablesAndCollections) {
    TestFace first;
    first.Names = {WindowsFamily(English, u"Tavik First")};
    TestFace second;
    second.Names = {WindowsFamily(English, u"Tavik Second")};
    // Makes the second face roman, so that the result shows its OS/2 table, and not just its name,
    // was read through the second directory.
    second.Os2.Panose[1] = 2;
    const Bytes collection = Collection({first.Tables(), second.Tables()});
    EXPECT_EQ(FaceText(collection, 0), "4 22 00000001 0 0 Tavik First");
    EXPECT_EQ(FaceText(collection, 1), "4 12 00000001 0 0 Tavik Second");
    // Indexes just past the last face and below zero give no face; neither falls back to face 0.
    EXPECT_EQ(FaceText(collection, 2), "");
    EXPECT_EQ(FaceText(collection, -1), "");
    EXPECT_EQ(FaceText(first.File(), 1), ""); // a plain file has face 0 only

    // The outline table decides the font type, not the tag at the start of the file: with the
    // default outlines an OpenType file still gives 4. Table tags are four bytes, hence the space
    // in "CFF ".
    CheckFaces({
        {"CFF outlines: a device font", FaceFile([](TestFace& f) { f.Outlines = "CFF "; }),
         "2 22 00000001 0 0 Tavik Test"},
        {"CFF2 outlines", FaceFile([](TestFace& f) { f.Outlines = "CFF2"; }),
         "2 22 00000001 0 0 Tavik Test"},
        {"no outlines", FaceFile([](TestFace& f) { f.Outlines = nullptr; }), ""},
        {"no OS/2 table", FaceFile([](TestFace& f) { f.HasOs2 = false; }), ""},
        {"no name table", FaceFile([](TestFace& f) { f.HasName = false; }), ""},
        {"an OpenType file", SfntFile(TestFace().Tables(), 0x4F54544F),
         "4 22 00000001 0 0 Tavik Test"},
        {"an Apple TrueType file", SfntFile(TestFace().Tables(), 0x74727565),
         "4 22 00000001 0 0 Tavik Test"},
        {"a Type 1 sfnt", SfntFile(TestFace().Tables(), 0x74797031), ""},
    });
}

// Where the directory record of the table with the tag lies in a file that SfntFile made.
size_t RecordOf(const Bytes& file, const char* tag) {
    // The table count is big-endian at bytes 4 and 5. The directory follows at byte 12 with 16
    // bytes a record: tag, checksum, offset at +8 and length at +12.
    const size_t count = static_cast<size_t>(file[4] << 8 | file[5]);
    for (size_t i = 0; i < count; ++i) {
        if (std::memcmp(file.data() + 12 + 16 * i, tag, 4) == 0) {
            return 12 + 16 * i;
        }
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

size_t TableAt(const Bytes& file, const char* tag) {
    const unsigned char* offset = file.data() + RecordOf(file, tag) + 8;
    // Each byte is widened before its shift, as a high byte of 0x80 or more shifted by 24 would
    // overflow an int.
    return static_cast<size_t>(offset[0]) << 24 | static_cast<size_t>(offset[1]) << 16 |
           static_cast<size_t>(offset[2]) << 8 | offset[3];
}

TEST(SfntFace, DamagedFilesAreNotReported) {
    const Bytes good = TestFace().File();
    // The undamaged file has to be reported first; otherwise the "" of the cases below would prove
    // nothing about the damage.
    ASSERT_EQ(FaceText(good), "4 22 00000001 0 0 Tavik Test");
    // The name table begins with 6 bytes, with the record count at +2 and the start of the strings
    // at +4. Records of 12 bytes follow, each with its string offset at +10. A count of 0x00FF
    // would need 6 + 255 * 12 = 3066 bytes.
    const size_t name = TableAt(good, "name");
    const size_t nameRecord = RecordOf(good, "name");
    // Used to set the offset to 0xFFFFFFF0. Added to a length of 96, for example, that wraps in 32
    // bits to 80, which would seem to lie inside the file.
    const size_t os2Record = RecordOf(good, "OS/2");
    const struct {
        const char* What;
        std::function<void(Bytes&)> Damage;
    } cases[] = {
        {"an empty file", [](Bytes& f) { f.clear(); }},
        {"cut inside the header", [](Bytes& f) { f.resize(8); }},
        {"cut inside the table directory", [](Bytes& f) { f.resize(40); }},
        {"cut inside the name table", [=](Bytes& f) { f.resize(name + 20); }},
        {"more tables than a directory holds", [](Bytes& f) { SetU16(f, 4, 0xFFFF); }},
        {"name records past the name table", [=](Bytes& f) { SetU16(f, name + 2, 0x00FF); }},
        {"the name strings past the name table", [=](Bytes& f) { SetU16(f, name + 4, 0xFFF0); }},
        {"the family string past the name table",
         [=](Bytes& f) { SetU16(f, name + 6 + 10, 0xFF00); }},
        {"a table that starts past the end of the file",
         [=](Bytes& f) { SetU32(f, os2Record + 8, 0xFFFFFFF0u); }},
        {"a name table that ends past the end of the file",
         [=](Bytes& f) { SetU32(f, nameRecord + 12, 0xFFFFFFF0u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case damages its own copy, so the damages do not add up.
        Bytes damaged = good;
        c.Damage(damaged);
        EXPECT_EQ(FaceText(damaged), "");
    }
}

// The answers that the faces of the files (face 0 of each, in this order) give to the
// requests.
std::vector<std::string> Answers(const std::vector<Bytes>& files,
                                 const std::vector<uint8_t>& sets) {
    NameTextConverter names = {};
    EXPECT_TRUE(OpenNameTextConverter(names));
    auto* scratch = new SfntScratch;
    std::vector<FontCandidate> faces;
    for (size_t i = 0; i < files.size(); ++i) {
        FontCandidate c = {};
        EXPECT_EQ(ReadSfntFace(MemorySource(files[i]), 0, names, *scratch, c.Face), 1);
        // The position in the list settles ties between faces of equal style and weight.
        c.Order = static_cast<uint32_t>(i);
        faces.push_back(c);
    }
    delete scratch;
    CloseNameTextConverter(names);
    FontAnswerTable table = {};
    EXPECT_TRUE(DecideFontAnswers(faces.data(), faces.size(), table));
    std::vector<std::string> lines;
    for (uint8_t set : sets) {
        // The sink has no captures, since the lines reach it through the context pointer. It
        // returns 1 to go on; 0 would end the request. AnswerText gives a string of its own, so
        // the lines outlive the table released below.
        AnswerRequest(
            table, set,
            [](const FontAnswer& answer, void* out) {
                static_cast<std::vector<std::string>*>(out)->push_back(AnswerText(answer));
                return 1;
            },
            &lines);
    }
    ReleaseFontAnswers(table);
    return lines;
}

// The defaults describe a regular swiss face of weight 400, the one that wins against any other
// style or weight, so a case spells out only where its face departs from that.
Bytes Face(const std::u16string& name, uint32_t codePages, uint8_t serifStyle = 11,
           uint16_t weight = 400, uint16_t fsSelection = 0x40) {
    TestFace face;
    face.Names = {WindowsFamily(English, name)};
    face.Os2.CodePages = codePages;
    face.Os2.Panose[1] = serifStyle;
    face.Os2.Weight = weight;
    face.Os2.FsSelection = fsSelection;
    return face.File();
}

// Style rank is compared first, then distance from 400, then file order. Weights 700 and 350 are
// 300 and 50 away, so the second face decides. A regular face of weight 900 still beats an italic
// of 400. The losing face adds nothing: its symbol bit gives the name no answer for set 2. Names
// sort by byte value, so "B" (0x42) comes before "b" (0x62).
TEST(FontAnswers, OneFaceDecidesEachName) {
    const struct {
        const char* What;
        std::vector<Bytes> Files;
        std::vector<std::string> Expected; // for the sets 0 and 2
    } cases[] = {
        {"the weight nearest 400 decides a shared name, not the file order",
         {Face(u"Tavik Shared", Latin1Bit | SymbolBit, 11, 700),
          Face(u"Tavik Shared", Latin1Bit, 2, 350)},
         {"0 4 12 0 Tavik Shared"}},
        {"below 400 as above it",
         {Face(u"Tavik Shared", Latin1Bit, 2, 300), Face(u"Tavik Shared", Latin1Bit, 11, 450)},
         {"0 4 22 0 Tavik Shared"}},
        {"the style decides before the weight",
         {Face(u"Tavik Shared", Latin1Bit | SymbolBit, 2, 400, 0x01),
          Face(u"Tavik Shared", Latin1Bit, 11, 900)},
         {"0 4 22 0 Tavik Shared"}},
        {"italic before bold italic",
         {Face(u"Tavik Shared", Latin1Bit, 2, 700, 0x21),
          Face(u"Tavik Shared", Latin1Bit, 11, 700, 0x200)},
         {"0 4 22 0 Tavik Shared"}},
        {"between equal faces the first file decides",
         {Face(u"Tavik Shared", Latin1Bit, 2), Face(u"Tavik Shared", Latin1Bit | SymbolBit, 11)},
         {"0 4 12 0 Tavik Shared"}},
        {"by name as bytes, each request on its own",
         {Face(u"b", Latin1Bit), Face(u"B", Latin1Bit | SymbolBit), Face(u"a", SymbolBit)},
         {"0 4 22 0 B", "0 4 22 0 b", "2 4 22 0 B", "2 4 22 0 a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Answers(c.Files, {0, 2}), c.Expected);
    }
}

// Code page bits 17 to 21 lead to the sets 128, 134, 129, 136 and 130. One such bit gives the face
// an "@" twin in its other sets as well, so the Mincho face has one in set 0.
TEST(FontAnswers, DoubleByteFacesHaveVerticalTwins) {
    const std::string mincho = EscapedName(Mincho932);
    // "@A" and 28 bytes make 30, and another double-byte character would make 32, over the limit
    // of 31. Both long names differ only in that last character, so their twins become the same
    // name and are answered once, though the horizontal names stay apart.
    const std::string cutTwin = EscapedName(("@A" + std::string(Long932, 28)).c_str());
    const struct {
        const char* What;
        std::vector<Bytes> Files;
        std::vector<uint8_t> Sets;
        std::vector<std::string> Expected;
    } cases[] = {
        {"a Johab-only face answers set 130 with its twin",
         {Face(u"Tavik Johab", JohabBit)},
         {0, 130},
         {"130 4 22 0 Tavik Johab", "130 4 22 0 @Tavik Johab"}},
        {"each double-byte code page gives a twin",
         {Face(u"Tavik Japanese", JapaneseBit), Face(u"Tavik Simplified", 1u << 18),
          Face(u"Tavik Korean", 1u << 19), Face(u"Tavik Traditional", 1u << 20)},
         {128, 134, 129, 136},
         {"128 4 22 0 Tavik Japanese", "128 4 22 0 @Tavik Japanese", "134 4 22 0 Tavik Simplified",
          "134 4 22 0 @Tavik Simplified", "129 4 22 0 Tavik Korean", "129 4 22 0 @Tavik Korean",
          "136 4 22 0 Tavik Traditional", "136 4 22 0 @Tavik Traditional"}},
        {"twins after every horizontal name, in every set the face has",
         {Face(u"テスト明朝", Latin1Bit | JapaneseBit), Face(u"Tavik Latin", Latin1Bit)},
         {0},
         {"0 4 22 0 Tavik Latin", "0 4 22 0 " + mincho, "0 4 22 0 @" + mincho}},
        {"names that differ only past the twin's cut share one twin",
         {Face(u"A長い名前の日本語書体見本明朝体", JapaneseBit),
          Face(u"A長い名前の日本語書体見本明朝字", JapaneseBit)},
         {128},
         {"128 4 22 0 " + EscapedName(("A" + std::string(Long932, 28) + "\x8E\x9A").c_str()),
          "128 4 22 0 " + EscapedName(("A" + std::string(Long932)).c_str()),
          "128 4 22 0 " + cutTwin}},
    };
    for (const auto& c : cases) {
        // Sets are asked in the order of the case, not sorted, so 134 is answered before 129.
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Answers(c.Files, c.Sets), c.Expected);
    }
}

} // namespace
