// Which answers enter the font list, in which order, and which become the default faces.

#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"
#include "catalog/list_heap_scripted.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Bits of the platform's font type. The default acceptance rule compares the whole value, not the
// TrueType bit: 4 is kept, but 6, which is 4 and 2 together, is refused. Unscoped, so the names
// convert to the uint32_t of a scripted face.
enum : uint32_t { Raster = 1, Device = 2, TrueType = 4, TrueTypeOnDevice = 6 };

const char Mincho[] = "\x82\x6C\x82\x72 \x96\xBE\x92\xA9";          // ＭＳ 明朝
// The same bytes as Mincho after an '@', the mark Windows puts before the name of a face turned
// for vertical writing.
const char VerticalMincho[] = "@\x82\x6C\x82\x72 \x96\xBE\x92\xA9"; // @ＭＳ 明朝

// One list entry as a value that outlives the list. Family holds the entry's high four bits, so a
// scripted 0x12 is expected here as 0x10.
struct Listed {
    std::string Name;
    int Family;
    int CharSet;
    bool operator==(const Listed& o) const {
        return Name == o.Name && Family == o.Family && CharSet == o.CharSet;
    }
};

// Lets the test library print entries when a comparison fails. Family and CharSet are int, so they
// appear as decimal numbers and not as characters: 0x10 prints as 16.
std::ostream& operator<<(std::ostream& os, const Listed& l) {
    return os << "{" << l.Name << ", " << l.Family << ", " << l.CharSet << "}";
}

struct Built {
    std::vector<Listed> Entries;
    int LatinDefault;
    int JapaneseDefault;
    std::vector<int> Requests;
};

// One full cycle: script the faces, build, copy the results out, release. The copies must come
// before ReleaseFontList, which frees the entries and sets both defaults back to -1.
Built Build(const std::vector<ScriptedFace>& script, int dbcs, int vertical) {
    ScriptFonts(script);
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {dbcs, vertical, 11, 18, sample, 64, path, 260};
    BuildFontList(job);
    Built built = {{}, ListedFonts.LatinDefault, ListedFonts.JapaneseDefault, RequestedCharSets()};
    // After a failed build Count is 0, so Entries is not touched here although it may be null.
    for (int i = 0; i < ListedFonts.Count; ++i) {
        const FontEntry& e = ListedFonts.Entries[i];
        built.Entries.push_back({e.FaceName, e.Family, e.CharSet});
    }
    ReleaseFontList();
    return built;
}

TEST(FontList, RequestsAndOrder) {
    // The script starts with the Shift-JIS face, but the order of the requests decides first:
    // Japanese comes last, in the list for Dbcs 1. Within one set the script's order stands, so
    // Century comes before Arial.
    const std::vector<ScriptedFace> script = {
        {"Japanese", 0x11, 128, TrueType}, {"Symbol", 0x02, 2, TrueType},
        {"Century", 0x12, 0, TrueType},    {"Century", 0x12, 77, TrueType},
        {"Arial", 0x22, 0, TrueType},
    };
    const std::vector<int> latin = {0, 2, 77};
    const std::vector<int> all = {0, 2, 77, 128};

    // A face with ANSI and Macintosh tables is listed once per set, in request order.
    Built b = Build(script, 0, 0);
    EXPECT_EQ(b.Requests, latin);
    EXPECT_EQ(
        b.Entries,
        (std::vector<Listed>{
            {"Century", 0x10, 0}, {"Arial", 0x20, 0}, {"Symbol", 0x00, 2}, {"Century", 0x10, 77}}));
    EXPECT_EQ(Build(script, 2, 1).Requests, latin) << "only Dbcs 1 asks for Shift-JIS";
    // With the case above this pins the test as "equal to 1": neither another positive number nor
    // a negative one adds set 128.
    EXPECT_EQ(Build(script, -1, 0).Requests, latin);
    b = Build(script, 1, 0);
    EXPECT_EQ(b.Requests, all);
    // Stops the test here if the size is wrong, because Entries[4] is read next.
    ASSERT_EQ(b.Entries.size(), 5u);
    EXPECT_EQ(b.Entries[4], (Listed{"Japanese", 0x10, 128}));
}

// Each case offers a single face, so one entry means kept and none means refused. A face whose
// name begins with '@' is refused when Dbcs is 1 and Vertical is 0; with Dbcs 0 or 2 it stays,
// even with Vertical 0.
TEST(FontList, AcceptanceRule) {
    const struct {
        const char* What;
        ScriptedFace Face;
        int Dbcs;
        int Vertical;
        bool Kept;
    } cases[] = {
        {"TrueType", {"Arial", 0x22, 0, TrueType}, 0, 0, true},
        {"TrueType and device bits", {"Arial", 0x22, 0, TrueTypeOnDevice}, 0, 0, false},
        {"raster", {"System", 0x22, 0, Raster}, 0, 0, false},
        {"device (OpenType CFF)", {"Source", 0x22, 0, Device}, 0, 0, false},
        {"vertical face, Japanese job without vertical",
         {VerticalMincho, 0x11, 128, TrueType},
         1,
         0,
         false},
        {"vertical face, Japanese job with vertical",
         {VerticalMincho, 0x11, 128, TrueType},
         1,
         1,
         true},
        {"vertical flag is tested against zero", {VerticalMincho, 0x11, 128, TrueType}, 1, 7, true},
        {"vertical face in a set asked without Dbcs", {"@Odd", 0x22, 0, TrueType}, 0, 0, true},
        {"vertical face when Dbcs is 2", {"@Odd", 0x22, 0, TrueType}, 2, 0, true},
        {"horizontal twin", {Mincho, 0x11, 128, TrueType}, 1, 0, true},
        {"no name", {"", 0x12, 0, TrueType}, 0, 0, false},
        {"no name, Japanese set", {"", 0x11, 128, TrueType}, 1, 0, false},
    };
    for (const auto& c : cases) {
        // Faces of set 128 are tried with Dbcs 1 throughout. With another value the set would not
        // be requested, and an empty list would say nothing about the rule.
        const Built b = Build({c.Face}, c.Dbcs, c.Vertical);
        EXPECT_EQ(b.Entries.size(), c.Kept ? 1u : 0u) << c.What;
    }
}

// PostScript (CFF) outlines answer with the device bit alone. Left out by default and
// counted, where the other rules would have kept them; kept when the run asks for all.
TEST(FontList, PostScriptOutlinesOnRequest) {
    const std::vector<ScriptedFace> script = {
        {"Arial", 0x22, 0, TrueType},
        {"Source Serif", 0x12, 0, Device},
        {"Noto Sans CJK JP", 0x21, 128, Device},
        {"@Noto Sans CJK JP", 0x21, 128, Device},
        {"System", 0x22, 0, Raster},
        {"Printer", 0x22, 0, TrueTypeOnDevice},
    };
    // With Dbcs 1 and Vertical 0 the count is 2, Source Serif and the horizontal Noto face; the
    // '@' twin would have been refused anyway. Vertical 1 lets the twin count too, which gives 3.
    // System and Printer are refused in all three cases and never counted.
    const struct {
        const char* What;
        KeptOutlines Outlines;
        int Vertical;
        std::vector<Listed> Entries;
        int LeftOut;
        int LatinDefault;
    } cases[] = {
        {"TrueType only: counted, the vertical twin not",
         KeepTrueTypeOutlines,
         0,
         {{"Arial", 0x20, 0}},
         2,
         -1},
        {"TrueType only, with the vertical twins",
         KeepTrueTypeOutlines,
         1,
         {{"Arial", 0x20, 0}},
         3,
         -1},
        {"all outlines: a PostScript face can be a default",
         KeepAllOutlines,
         0,
         {{"Arial", 0x20, 0}, {"Source Serif", 0x10, 0}, {"Noto Sans CJK JP", 0x20, 128}},
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetKeptOutlines(c.Outlines);
        const Built b = Build(script, 1, c.Vertical);
        // The setting outlives a build, so it goes back to the default before the checks and
        // before any later test.
        SetKeptOutlines(KeepTrueTypeOutlines);
        EXPECT_EQ(b.Entries, c.Entries);
        // Read after Build has released the list, so the count must survive the release. The
        // second case gives 3 and not 5 because a new list starts from zero.
        EXPECT_EQ(PostScriptFacesLeftOut(), c.LeftOut);
        EXPECT_EQ(b.LatinDefault, c.LatinDefault);
    }
    Build({{"Arial", 0x22, 0, TrueType}}, 0, 0);
    EXPECT_EQ(PostScriptFacesLeftOut(), 0) << "each list counts anew";
}

TEST(FontList, VerticalFacesKeepThePlatformOrder) {
    const std::vector<ScriptedFace> script = {{VerticalMincho, 0x11, 128, TrueType},
                                              {Mincho, 0x11, 128, TrueType}};
    Built b = Build(script, 1, 1);
    EXPECT_EQ(b.Entries, (std::vector<Listed>{{VerticalMincho, 0x10, 128}, {Mincho, 0x10, 128}}));
    EXPECT_EQ(b.JapaneseDefault, 0) << "the default does not skip vertical faces";
    b = Build(script, 1, 0);
    EXPECT_EQ(b.Entries, (std::vector<Listed>{{Mincho, 0x10, 128}}));
    // Position 0 is now Mincho itself, which moved up because its '@' twin was refused.
    EXPECT_EQ(b.JapaneseDefault, 0);
}

// A Latin default needs family 0x10 and set 0 together. Mincho is roman but of set 128, so it does
// not serve, and neither does Century in set 77. The last number of a face, where given, tells
// whether it has the Latin letters. It ranks the candidates but does not exclude them: if none has
// the letters, the first roman ANSI face wins.
TEST(FontList, DefaultFaces) {
    const struct {
        const char* What;
        std::vector<ScriptedFace> Script;
        // Positions in the finished list, where refused faces take no place: with the raster
        // Courier left out, Century is 0 and not 1.
        int Latin;
        int Japanese;
    } cases[] = {
        {"first roman ANSI face after swiss ones",
         {{"Arial", 0x22, 0, TrueType},
          {"Verdana", 0x22, 0, TrueType},
          {"Century", 0x12, 0, TrueType},
          {"Times", 0x12, 0, TrueType}},
         2,
         -1},
        {"a roman face of set 77 is never the Latin default",
         {{"Arial", 0x22, 0, TrueType}, {"Century", 0x12, 77, TrueType}},
         -1,
         -1},
        {"no roman face", {{"Arial", 0x22, 0, TrueType}}, -1, -1},
        // The names' face holds the Latin letters where any roman ANSI face does.
        {"the first roman ANSI face with the Latin letters",
         {{"Noto Sans Medefaidrin", 0x12, 0, TrueType, 0},
          {"Noto Serif Armenian", 0x12, 0, TrueType, 0},
          {"Noto Serif", 0x12, 0, TrueType, 1},
          {"Noto Serif Display", 0x12, 0, TrueType, 1}},
         2,
         -1},
        {"no roman ANSI face with the letters: the first roman ANSI face",
         {{"Arial", 0x22, 0, TrueType, 1},
          {"Noto Sans Medefaidrin", 0x12, 0, TrueType, 0},
          {"Noto Serif Armenian", 0x12, 0, TrueType, 0},
          {"Noto Serif", 0x12, 77, TrueType, 1}},
         1,
         -1},
        {"a left-out face is not counted",
         {{"Courier", 0x11, 0, Raster}, {"Century", 0x12, 0, TrueType}},
         0,
         -1},
        {"first Shift-JIS face",
         {{"Arial", 0x22, 0, TrueType},
          {"Gothic", 0x31, 128, TrueType},
          {Mincho, 0x11, 128, TrueType}},
         -1,
         1},
    };
    for (const auto& c : cases) {
        // Dbcs 1 and Vertical 1, so that set 128 is requested and no face is lost to the '@' rule.
        const Built b = Build(c.Script, 1, 1);
        EXPECT_EQ(b.LatinDefault, c.Latin) << c.What;
        EXPECT_EQ(b.JapaneseDefault, c.Japanese) << c.What;
    }
}

TEST(FontList, EntryBytes) {
    // The longest name that fits: 31 characters and the terminator fill the 32 bytes of FaceName.
    const std::string name31(31, 'N');
    ScriptFonts({{name31, 0x5A, 0, TrueType}, {std::string(40, 'L'), 0x3F, 2, TrueType}});
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {0, 0, 11, 18, sample, 64, path, 260};
    BuildFontList(job);
    ASSERT_EQ(ListedFonts.Count, 2);
    const FontEntry& full = ListedFonts.Entries[0];
    EXPECT_EQ(std::string(full.FaceName), name31);
    EXPECT_EQ(full.FaceName[31], '\0');
    // The low four bits hold the pitch and are dropped: 0x5A becomes 0x50, and 0x3F below becomes
    // 0x30.
    EXPECT_EQ(full.Family, 0x50);
    EXPECT_EQ(full.CharSet, 0);
    // A name longer than the platform allows is cut, never run past the entry.
    const FontEntry& cut = ListedFonts.Entries[1];
    EXPECT_EQ(std::string(cut.FaceName), std::string(31, 'L'));
    EXPECT_EQ(cut.Family, 0x30);
    EXPECT_EQ(cut.CharSet, 2);
    // The references full and cut point into the entries, so their checks have to stand above this
    // call.
    ReleaseFontList();
    EXPECT_EQ(ListedFonts.Entries, nullptr);
    EXPECT_EQ(ListedFonts.Count, 0);
    // The cleared value is -1 because 0 is a valid position, that of the first face.
    EXPECT_EQ(ListedFonts.LatinDefault, -1);
    EXPECT_EQ(ListedFonts.JapaneseDefault, -1);
}

// Twelve faces, three in each of four sets. After a failed heap request the list must stay empty
// although more faces are still to be answered; a list that began again would end up holding just
// the later ones.
TEST(FontList, GrowthFailureEmptiesTheListForTheRestOfTheRun) {
    std::vector<ScriptedFace> script;
    for (const uint8_t set : {0, 2, 77, 128}) {
        for (int i = 0; i < 3; ++i) {
            script.push_back({"Face" + std::to_string(i), 0x12, set, TrueType});
        }
    }
    // Fail the first allocation, one in the middle of a request, and the last one.
    for (const int failing : {1, 5, 12}) {
        // Arms the failure before the build, whose heap requests are then counted from 1. With one
        // request a face, the 5th belongs to the second face of set 2.
        FailListHeapAt(failing);
        const Built b = Build(script, 1, 1);
        EXPECT_TRUE(b.Entries.empty()) << failing;
        EXPECT_EQ(b.LatinDefault, -1) << failing;
        EXPECT_EQ(b.JapaneseDefault, -1) << failing;
        // A failed reallocation leaves the old block alive, so the list has to free it itself, and
        // exactly once.
        EXPECT_EQ(LiveListBlocks(), 0) << failing;
        EXPECT_EQ(ListHeapMisuses(), 0) << failing;
    }
    // Disarms the failure, so that the build below shows a full list again.
    FailListHeapAt(0);
    EXPECT_EQ(Build(script, 1, 1).Entries.size(), 12u) << "the next run starts afresh";
    EXPECT_EQ(LiveListBlocks(), 0);
    EXPECT_EQ(ListHeapMisuses(), 0);
}

} // namespace
