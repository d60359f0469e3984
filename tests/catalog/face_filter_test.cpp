// Face name patterns: shell-style, letters A to Z in either case, double-byte characters
// whole; and the filter before the list's acceptance rule.

#include "catalog/face_filter.h"
#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Code page 932: ソ and 表 end in 0x5C ('\'), ツ in 0x63 ('c'), ア in 0x41 ('A').
const char So[] = "\x83\x5C";
const char Hyo[] = "\x95\x5C";
const char Tsu[] = "\x83\x63";
const char A[] = "\x83\x41";

// A pattern has to use up the whole name. "*a*a" fits "banana" as b, a, nan, a: a star that
// stopped for good at the nearest 'a' would leave "na" over and fail.
TEST(FacePattern, ShellStyleOverCharacters) {
    const std::string soHyo = std::string(So) + Hyo;
    const struct {
        const char* What;
        std::string Pattern;
        std::string Name;
        bool Matches;
    } cases[] = {
        {"the whole name", "Tavik Roman", "Tavik Roman", true},
        {"letters in either case", "tAVIK rOMAN", "Tavik Roman", true},
        {"a prefix is not the name", "Tavik", "Tavik Roman", false},
        {"star at the end", "IPA*", "IPAGothic", true},
        {"star for nothing", "IPA*", "IPA", true},
        {"star in the middle backtracks", "*a*a", "banana", true},
        {"star cannot skip the end", "*a*b", "banana", false},
        {"a vertical name begins with @", "IPA*", "@IPAGothic", false},
        {"@ in the pattern", "@*", "@IPAGothic", true},
        {"question mark is one character", "Tavik ?ono", "Tavik Mono", true},
        {"question mark needs one", "Tavik Mono?", "Tavik Mono", false},
        {"a double-byte character is one", "?" + std::string(Hyo), soHyo, true},
        {"never half of one", "??" + std::string(Hyo), soHyo, false},
        {"a trail byte 0x5C is no escape", "*" + std::string(So) + "*", "A" + soHyo, true},
        {"a trail byte 'c' is not a letter", "*C", Tsu, false},
        {"a trail byte 'A' is not folded", Tsu, A, false},
        {"a set", "Tavik [MS]*", "Tavik Swiss", true},
        {"a set in either case", "Tavik [ms]*", "Tavik Swiss", true},
        {"a range", "[a-c]*", "Century", true},
        {"outside the range", "[d-z]*", "Century", false},
        {"a negated set", "[!A]*", "Arial", false},
        {"a caret negates too", "[^x]rial", "Arial", true},
        {"']' first is itself", "[]x]", "]", true},
        {"a double-byte range", "[" + std::string(A) + "-" + std::string(Tsu) + "]", So, true},
        {"an open '[' is itself", "[abc", "[abc", true},
        {"an escaped star", "a\\*", "a*", true},
        {"an escaped star is no star", "a\\*", "ab", false},
        {"the empty pattern", "", "", true},
        {"the empty pattern against a name", "", "Arial", false},
    };
    // Ranges compare whole characters too: ソ is 0x835C and lies between ア, 0x8341, and ツ, 0x8363,
    // so the double-byte set takes it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(MatchFacePattern(c.Pattern.c_str(), c.Name.c_str()), c.Matches);
    }
}

TEST(FacePattern, MalformedPatternsAreNamed) {
    const struct {
        const char* What;
        std::string Pattern;
        // The problem is a report beside the matcher, not a refusal by it: "[abc" matches itself
        // in the test above, while a set left open is named FacePatternOpenSet here.
        FacePatternProblem Problem;
    } cases[] = {
        {"plain text", "Tavik Roman", FacePatternWellFormed},
        {"every kind of element", "[!a-c]?*\\*[]x]", FacePatternWellFormed},
        {"a range of one character", "[a-a]", FacePatternWellFormed},
        {"a '-' at the end of a set is itself", "[a-]", FacePatternWellFormed},
        {"the empty pattern", "", FacePatternWellFormed},
        {"a trail byte 0x5C at the end is no escape", std::string("IPA") + So,
         FacePatternWellFormed},
        {"a double-byte range in order", "[" + std::string(A) + "-" + Tsu + "]",
         FacePatternWellFormed},
        {"a lone '['", "[", FacePatternOpenSet},
        {"a set left open", "IPA[Go", FacePatternOpenSet},
        {"']' first does not close", "[]", FacePatternOpenSet},
        {"an escaped ']' does not close", "[a\\]", FacePatternOpenSet},
        {"a backward range", "[z-a]", FacePatternBackwardRange},
        {"a backward range after a good one", "[a-cz-x]*", FacePatternBackwardRange},
        {"a backward double-byte range", "[" + std::string(Tsu) + "-" + A + "]",
         FacePatternBackwardRange},
        {"a '\\' at the end", "Tavik\\", FacePatternTrailingEscape},
        {"an escaped '\\' at the end is whole", "Tavik\\\\", FacePatternWellFormed},
    };
    // A ']' right after '[' is a member of the set, so "[]" is still open while "[]x]" is closed.
    // In "[a-cz-x]*" the good range a-c does not end the check, and z-x after it is still found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(CheckFacePattern(c.Pattern.c_str()), c.Problem);
    }
}

// Copies of what the list held, since ReleaseFontList empties ListedFonts before the checks run.
struct Kept {
    std::vector<std::string> Names;
    int LatinDefault;
    int JapaneseDefault;
};

// Builds one list with Dbcs 1 and Vertical 0, so Shift-JIS faces are asked for but "@Gothic" is
// refused, whatever the patterns say. An empty vector passes a count of 0, which filters nothing.
Kept Filter(std::vector<const char*> patterns) {
    ScriptFonts({{"Arial", 0x22, 0, 4},
                 {"Century", 0x12, 0, 4},
                 {"Times", 0x12, 0, 4},
                 {"Courier", 0x31, 0, 1}, // not TrueType: the filter does not bring it back
                 {"Gothic", 0x31, 128, 4},
                 {"@Gothic", 0x31, 128, 4},
                 {"Mincho", 0x11, 128, 4}});
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {1, 0, 11, 18, sample, 64, path, 260};
    // The filter is state outside the job, so it has to be in place before BuildFontList.
    SetFaceFilter(patterns.data(), static_cast<int32_t>(patterns.size()));
    BuildFontList(job);
    // Cleared at once, because the pointer array belongs to this call's vector and because a
    // filter left set would thin the lists of later tests.
    SetFaceFilter(nullptr, 0);
    Kept kept = {{}, ListedFonts.LatinDefault, ListedFonts.JapaneseDefault};
    for (int i = 0; i < ListedFonts.Count; ++i) {
        kept.Names.push_back(ListedFonts.Entries[i].FaceName);
    }
    ReleaseFontList();
    return kept;
}

TEST(FaceFilter, KeepsMatchingFacesAndChoosesTheDefaultsAmongThem) {
    const struct {
        const char* What;
        std::vector<const char*> Patterns;
        std::vector<std::string> Names;
        // Positions in the kept list, not in the script; -1 means that no face qualifies.
        // Unfiltered, Century is 1 and Gothic 3. With "[!c]*" Century drops out, so Times becomes
        // the Latin default at 1 and Gothic moves up to 2.
        int Latin, Japanese;
    } cases[] = {
        {"no pattern keeps all", {}, {"Arial", "Century", "Times", "Gothic", "Mincho"}, 1, 3},
        {"one family", {"century"}, {"Century"}, 0, -1},
        {"the Latin default left out: the next roman face",
         {"[!c]*"},
         {"Arial", "Times", "Gothic", "Mincho"},
         1,
         2},
        {"no roman face kept", {"arial", "m*"}, {"Arial", "Mincho"}, -1, 1},
        {"the Japanese default left out", {"mincho"}, {"Mincho"}, -1, 0},
        {"the acceptance rule still holds", {"Courier", "@*"}, {}, -1, -1},
        {"no match", {"Helvetica"}, {}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const Kept kept = Filter(c.Patterns);
        // Comparing the whole vector checks the order as well. With several patterns a face needs
        // to match just one: "arial" keeps Arial and "m*" keeps Mincho.
        EXPECT_EQ(kept.Names, c.Names);
        EXPECT_EQ(kept.LatinDefault, c.Latin);
        EXPECT_EQ(kept.JapaneseDefault, c.Japanese);
    }
}

} // namespace
