// The fontconfig backend over the generated fonts of make_test_fonts.py (FONTCONFIG_FILE
// names their private fonts.conf): each font against the answers it must give.

#include "catalog/font_enum.h"
#include "catalog/font_list.h"
#include "fontenum/answer_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Collected {
    std::vector<std::string> Lines;
    int StopAfter; // answers per request before the sink says stop; 0 never
    int InRequest;
    int LastSet;
};

int Collect(const FontAnswer& font, void* context) {
    Collected& c = *static_cast<Collected*>(context);
    if (font.CharSet != c.LastSet) {
        c.LastSet = font.CharSet;
        c.InRequest = 0;
    }
    c.Lines.push_back(AnswerText(font));
    return c.StopAfter != 0 && ++c.InRequest >= c.StopAfter ? 0 : 1;
}

std::vector<std::string> Enumerate(std::vector<uint8_t> sets, int stopAfter = 0) {
    Collected c = {{}, stopAfter, 0, -1};
    EnumerateFonts(sets.data(), static_cast<int>(sets.size()), Collect, &c);
    return c.Lines;
}

// In request order; within a request by face name (code page 932 bytes), every horizontal
// name before the "@" names.
const std::vector<std::string> AllAnswers = {
    // unmappable.ttf: "Tavik \u0108" has no code page 932 form for its last character.
    "0 4 22 0 Tavik ?",
    // cff.otf: CFF outlines answer as a device font.
    "0 2 22 0 Tavik CFF",
    // collection.ttc: both faces; the second has the Japanese bit and so an "@" twin.
    "0 4 12 0 Tavik Collection One", "0 4 22 0 Tavik Collection Two",
    // decorative.ttf: PANOSE family type 4; proportion 9 gives the fixed pitch bit.
    "0 4 51 0 Tavik Decorative",
    // other-language.ttf: neither Japanese nor English: the first family record.
    "0 4 22 0 Tavik Deutsch",
    // mono.ttf and its copy mono-copy.ttf: post isFixedPitch, one answer for both files.
    "0 4 31 0 Tavik Mono",
    // nofit.ttf: serif style 1 is neither roman nor swiss.
    "0 4 02 0 Tavik No Fit",
    // os2v0-latin.ttf: OS/2 version 0, first character below 0xF000.
    "0 4 22 0 Tavik Old Latin",
    // panose-mono.ttf: PANOSE proportion 9 makes it modern although post says proportional.
    "0 4 31 0 Tavik Panose Mono",
    // pictorial.ttf: PANOSE family type 5 is treated as text: serif style 11, swiss.
    "0 4 22 0 Tavik Pictorial",
    // roman.ttf (and roman-link.ttf, the same file): serif style 2, sets 0 and 77.
    "0 4 12 0 Tavik Roman",
    // roman-letters.ttf: a roman face whose cmap holds the Latin letters.
    "0 4 12 1 Tavik Roman Letters",
    // script.ttf: PANOSE family type 3.
    "0 4 42 0 Tavik Script",
    // slanted-italic.ttf decides over slanted-bolditalic.ttf (which would be 31).
    "0 4 12 0 Tavik Slanted",
    // swiss.ttf decides over swiss-bold.ttf, also for the symbol set that only the bold has.
    "0 4 22 0 Tavik Swiss",
    // zero-bits-unicode.ttf: no code page bit; a Unicode cmap gives set 0.
    "0 4 22 0 Tavik Zero Unicode",
    // mincho.ttf: the Japanese record テスト明朝 over the English one; PANOSE proportion 9.
    "0 4 31 0 \\x83e\\x83X\\x83g\\x96\\xbe\\x92\\xa9",
    // long.ttf: 長い名前の日本語書体見本明朝体太字, 32 bytes, cut before the 16th character.
    "0 4 12 0 \\x92\\xb7\\x82\\xa2\\x96\\xbc\\x91O\\x82\\xcc\\x93\\xfa\\x96{\\x8c\\xea\\x8f\\x91"
    "\\x91\\xcc\\x8c\\xa9\\x96{\\x96\\xbe\\x92\\xa9\\x91\\xcc",
    "0 4 22 0 @Tavik Collection Two", "0 4 31 0 @\\x83e\\x83X\\x83g\\x96\\xbe\\x92\\xa9",
    // The "@" and 15 characters make 31 bytes.
    "0 4 12 0 @\\x92\\xb7\\x82\\xa2\\x96\\xbc\\x91O\\x82\\xcc\\x93\\xfa\\x96{\\x8c\\xea\\x8f\\x91"
    "\\x91\\xcc\\x8c\\xa9\\x96{\\x96\\xbe\\x92\\xa9\\x91\\xcc",
    // os2v0-symbol.ttf: OS/2 version 0, first character 0xF020.
    "2 4 22 0 Tavik Old Symbol",
    // symbol.ttf: code page bit 31.
    "2 4 02 0 Tavik Symbol",
    // zero-bits-symbol.ttf: no code page bit; a (3,0) symbol cmap gives set 2.
    "2 4 22 0 Tavik Zero Symbol", "77 4 12 0 Tavik Roman",
    // exact.ttf: A長い名前の日本語書体見本明朝体, 31 bytes, whole; only the Japanese bit.
    "128 4 12 0 A\\x92\\xb7\\x82\\xa2\\x96\\xbc\\x91O\\x82\\xcc\\x93\\xfa\\x96{\\x8c\\xea\\x8f"
    "\\x91\\x91\\xcc\\x8c\\xa9\\x96{\\x96\\xbe\\x92\\xa9\\x91\\xcc",
    "128 4 22 0 Tavik Collection Two",
    // gothic-en.ttf: a Japanese face with an English name only.
    "128 4 22 0 Tavik Gothic", "128 4 31 0 \\x83e\\x83X\\x83g\\x96\\xbe\\x92\\xa9",
    // cff-gothic.otf: 見本ゴシック, a Japanese device font.
    "128 2 22 0 \\x8c\\xa9\\x96{\\x83S\\x83V\\x83b\\x83N",
    "128 4 12 0 \\x92\\xb7\\x82\\xa2\\x96\\xbc\\x91O\\x82\\xcc\\x93\\xfa\\x96{\\x8c\\xea\\x8f\\x91"
    "\\x91\\xcc\\x8c\\xa9\\x96{\\x96\\xbe\\x92\\xa9\\x91\\xcc",
    // "@A" and 14 characters: the 15th would make 32 bytes.
    "128 4 12 0 @A\\x92\\xb7\\x82\\xa2\\x96\\xbc\\x91O\\x82\\xcc\\x93\\xfa\\x96{\\x8c\\xea\\x8f"
    "\\x91\\x91\\xcc\\x8c\\xa9\\x96{\\x96\\xbe\\x92\\xa9",
    "128 4 22 0 @Tavik Collection Two", "128 4 22 0 @Tavik Gothic",
    "128 4 31 0 @\\x83e\\x83X\\x83g\\x96\\xbe\\x92\\xa9",
    "128 2 22 0 @\\x8c\\xa9\\x96{\\x83S\\x83V\\x83b\\x83N",
    "128 4 12 0 @\\x92\\xb7\\x82\\xa2\\x96\\xbc\\x91O\\x82\\xcc\\x93\\xfa\\x96{\\x8c\\xea\\x8f"
    "\\x91\\x91\\xcc\\x8c\\xa9\\x96{\\x96\\xbe\\x92\\xa9\\x91\\xcc",
    // Never answered: no-os2.ttf (no OS/2 table), bitmap.bdf (not sfnt), no-outlines.ttf.
};

std::vector<std::string> OfSet(const std::vector<std::string>& lines, const std::string& set) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.compare(0, set.size() + 1, set + " ") == 0) {
            kept.push_back(line);
        }
    }
    return kept;
}

TEST(FontconfigEnumeration, EachFontGivesItsAnswers) {
    EXPECT_EQ(Enumerate({0, 2, 77, 128}), AllAnswers);
}

TEST(FontconfigEnumeration, RequestsComeInTheOrderAskedAndStopOnTheirOwn) {
    // Every request is answered from the same reading; a sink that stops ends only the
    // current request.
    std::vector<std::string> expected = OfSet(AllAnswers, "128");
    const std::vector<std::string> ansi = OfSet(AllAnswers, "0");
    expected.insert(expected.end(), ansi.begin(), ansi.end());
    EXPECT_EQ(Enumerate({128, 0}), expected);
    EXPECT_EQ(Enumerate({128, 0, 2}, 1),
              (std::vector<std::string>{OfSet(AllAnswers, "128")[0], ansi[0],
                                        OfSet(AllAnswers, "2")[0]}));
    EXPECT_TRUE(Enumerate({1, 134, 255}).empty()); // no face carries these sets
}

std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    for (int i = 0; i < ListedFonts.Count; ++i) {
        names.push_back(ListedFonts.Entries[i].FaceName);
    }
    return names;
}

TEST(FontconfigEnumeration, TheCatalogueKeepsTrueTypeFacesUnlessAskedForAll) {
    char sample[64] = "";
    char file[260] = "unused.rtf";
    FontJob job = {1, 0, 11, 18, sample, sizeof sample, file, sizeof file};
    BuildFontList(job);
    std::vector<std::string> names = ListedNames();
    const int latinDefault = ListedFonts.LatinDefault;
    const int japaneseDefault = ListedFonts.JapaneseDefault;
    ReleaseFontList();

    // 19 horizontal answers of set 0 less the CFF face, 3 of set 2, 1 of set 77, 5 of set 128
    // less the 5 "@" faces of a job that leaves them out.
    EXPECT_EQ(names.size(), 18u + 3u + 1u + 5u);
    for (const std::string& name : names) {
        EXPECT_NE(name, "Tavik CFF");
        EXPECT_NE(name, "\x8c\xa9\x96{\x83S\x83V\x83"
                        "b\x83N")
            << "見本ゴシック";
        EXPECT_NE(name[0], '@') << name;
    }
    // The first roman face of set 0 that holds the Latin letters, not the first roman face
    // (Tavik Collection One holds "A" alone).
    EXPECT_EQ(names[latinDefault], "Tavik Roman Letters");
    EXPECT_EQ(japaneseDefault, 18 + 3 + 1);

    EXPECT_EQ(PostScriptFacesLeftOut(), 2) << "Tavik CFF and 見本ゴシック, not its vertical twin";

    job.Vertical = 1;
    BuildFontList(job);
    names = ListedNames();
    ReleaseFontList();
    EXPECT_EQ(names.size(), 18u + 3u + 3u + 1u + 10u);
    EXPECT_EQ(PostScriptFacesLeftOut(), 3);

    // On request the PostScript faces join the list in their places.
    SetKeptOutlines(KeepAllOutlines);
    BuildFontList(job);
    const std::vector<std::string> all = ListedNames();
    ReleaseFontList();
    SetKeptOutlines(KeepTrueTypeOutlines);
    EXPECT_EQ(PostScriptFacesLeftOut(), 0);
    EXPECT_EQ(all.size(), names.size() + 3u);
    EXPECT_EQ(all[1], "Tavik CFF");
}

// An environment variable as it was before a test changed it.
struct SavedVariable {
    const char* Name;
    bool WasSet;
    std::string Value;
};

// Sets name to value (nullptr: removes it) and returns what was there.
SavedVariable ChangeVariable(const char* name, const char* value) {
    const char* old = std::getenv(name);
    SavedVariable saved = {name, old != nullptr, old ? old : ""};
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
    return saved;
}

void RestoreVariable(const SavedVariable& saved) {
    ChangeVariable(saved.Name, saved.WasSet ? saved.Value.c_str() : nullptr);
}

// Enumerates with another of the generated configurations, then restores the test fonts'.
std::vector<std::string> EnumerateWith(const char* conf, std::vector<uint8_t> sets) {
    const char* fonts = std::getenv("FONTCONFIG_FILE");
    if (!fonts) {
        ADD_FAILURE() << "FONTCONFIG_FILE is not set";
        return {};
    }
    const std::string current = fonts;
    const std::string path = current.substr(0, current.rfind('/') + 1) + conf;
    const SavedVariable saved = ChangeVariable("FONTCONFIG_FILE", path.c_str());
    std::vector<std::string> lines = Enumerate(sets);
    RestoreVariable(saved);
    return lines;
}

TEST(FontconfigEnumeration, NoFontsNoAnswers) {
    // A folder without fonts, and a folder that does not exist.
    EXPECT_TRUE(EnumerateWith("empty.conf", {0, 2, 77, 128}).empty());
    EXPECT_TRUE(EnumerateWith("missing.conf", {0, 2, 77, 128}).empty());
    EXPECT_EQ(Enumerate({77}), OfSet(AllAnswers, "77"));
}

TEST(FontconfigEnumeration, DamagedFilesAreLeftOutSafely) {
    // Files that fontconfig listed before they were cut or their tables broken: empty, cut in
    // the header or the table directory, 65535 tables, name strings or records outside the
    // name table; and one that became a FIFO, which must be passed over without waiting for
    // a writer (should the reader wait after all, the alarm ends the test instead of hanging
    // it). Only the intact face answers. The folder is made here, just before it is read: a
    // program that found its cache stale would scan it and wait on the FIFO itself.
    const char* source = std::getenv("TAVIK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    char folder[] = "/tmp/tavik-damaged-fonts.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string make = std::string("/usr/bin/python3 '") + source +
                             "/tests/fontenum/make_test_fonts.py' --damaged '" + folder + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const SavedVariable fonts =
        ChangeVariable("FONTCONFIG_FILE", (std::string(folder) + "/damaged.conf").c_str());
    // fontconfig compares the folder's time, clamped to SOURCE_DATE_EPOCH where that is set,
    // with the cache's: a package build's epoch would make the cache stale.
    const SavedVariable epoch = ChangeVariable("SOURCE_DATE_EPOCH", nullptr);
    alarm(60);
    EXPECT_EQ(Enumerate({0, 2, 77, 128}), std::vector<std::string>{"0 4 22 0 Tavik Intact"});
    alarm(0);
    RestoreVariable(epoch);
    RestoreVariable(fonts);
    std::filesystem::remove_all(folder);
}

// Drops the files under folder from the page cache (they are this test's own), so that the
// next reading finds them on disk only.
void EvictFolder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << folder;
    while (const dirent* entry = readdir(dir)) {
        const std::string path = folder + "/" + entry->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat status = {};
        const bool known = fstat(fd, &status) == 0;
        if (known && S_ISREG(status.st_mode)) {
            fdatasync(fd);
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        } else if (known && S_ISDIR(status.st_mode) && entry->d_name[0] != '.') {
            EvictFolder(path);
        }
        close(fd);
    }
    closedir(dir);
}

TEST(FontconfigEnumeration, FilesOnlyOnDiskGiveTheSameAnswers) {
    // Faces whose bytes are not in the page cache are asked for and read in a later round:
    // the answers must not depend on it.
    const std::string conf = std::getenv("FONTCONFIG_FILE");
    const std::string folder = conf.substr(0, conf.rfind('/'));
    EvictFolder(folder + "/fonts");
    EXPECT_EQ(Enumerate({0, 2, 77, 128}), AllAnswers);
    EvictFolder(folder + "/many");
    EXPECT_EQ(EnumerateWith("many.conf", {0}).size(), 1030u);
}

TEST(FontconfigEnumeration, ManyFacesInManyFoldersAnswerEachOnceInOrder) {
    // 1030 faces in three folders: read in shares, answered in one order.
    std::vector<std::string> expected;
    for (int i = 0; i < 1030; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "0 4 22 0 Tavik Many %04d", i);
        expected.push_back(line);
    }
    EXPECT_EQ(EnumerateWith("many.conf", {0, 2}), expected);
}

} // namespace
