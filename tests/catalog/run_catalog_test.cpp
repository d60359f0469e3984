// One whole run over scripted fonts: the file, the results and their messages.

#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"
#include "catalog/list_heap_scripted.h"
#include "catalog/run_catalog.h"
#include "support/file_bytes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class RunCatalogTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::path("run_catalog_test") /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        ScriptFonts({{"Century", 0x12, 0, 4}, {"Arial", 0x22, 0, 4}});
    }

    RunResult Run(const std::string& path, int dbcs = 0, int* faces = nullptr) {
        path.copy(saveFile, sizeof saveFile - 1);
        saveFile[path.size()] = '\0';
        const FontJob job = {dbcs, 0, 11, 18, sample, sizeof sample, saveFile, sizeof saveFile};
        return RunCatalog(job, faces);
    }

    fs::path folder;
    char saveFile[260] = "";
    char sample[64] = "";
};

TEST_F(RunCatalogTest, WritesTheCatalogueAndLeavesNoState) {
    const std::string path = (folder / "tk.rtf").string();
    WriteFile(path, std::string(100000, 'x')); // an existing file is overwritten, not asked
    int faces = -1;
    EXPECT_EQ(Run(path, 0, &faces), RunOk);
    EXPECT_EQ(faces, 2);
    const std::string first = ReadFile(path);
    EXPECT_EQ(first.rfind("{\\rtf1\\ansi\r\n{\\fonttbl\r\n{\\f0\\froman\\fcharset0 Century;}", 0),
              0u);
    EXPECT_EQ(first.substr(first.size() - 7), "\r\n\r\n}\r\n");

    EXPECT_EQ(ListedFonts.Entries, nullptr);
    EXPECT_EQ(ListedFonts.Count, 0);
    EXPECT_EQ(ListedFonts.LatinDefault, -1);
    EXPECT_EQ(ListedFonts.JapaneseDefault, -1);
    EXPECT_EQ(LiveListBlocks(), 0);
    EXPECT_EQ(ListHeapMisuses(), 0);

    EXPECT_EQ(Run(path), RunOk);
    EXPECT_EQ(ReadFile(path), first) << "two runs in a row write the same bytes";
}

TEST_F(RunCatalogTest, RelativePathIsTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    EXPECT_EQ(Run("tk.rtf"), RunOk);
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(folder / "tk.rtf"));
}

TEST_F(RunCatalogTest, NoFaceLeavesAnExistingFileUntouched) {
    const fs::path path = folder / "kept.rtf";
    WriteFile(path, "old catalogue");
    for (const auto& script :
         {std::vector<ScriptedFace>{}, std::vector<ScriptedFace>{{"Courier", 0x31, 0, 1}}}) {
        ScriptFonts(script);
        int faces = -1;
        EXPECT_EQ(Run(path.string(), 1, &faces), RunNoMemory);
        EXPECT_EQ(faces, 0);
        EXPECT_EQ(ReadFile(path), "old catalogue");
    }
    ScriptFonts({{"Century", 0x12, 0, 4}});
    FailListHeapAt(1);
    EXPECT_EQ(Run(path.string()), RunNoMemory);
    FailListHeapAt(0);
    EXPECT_EQ(ReadFile(path), "old catalogue");
    EXPECT_FALSE(fs::exists(folder / "missing.rtf"));
    EXPECT_EQ(Run((folder / "missing.rtf").string()), RunOk);
}

TEST_F(RunCatalogTest, FilesThatCannotBeCreated) {
    const std::string cases[] = {
        (folder / "no" / "such" / "folder.rtf").string(), "",
        folder.string(), // a folder given as the path
    };
    for (const std::string& path : cases) {
        EXPECT_EQ(Run(path), RunCannotCreateFile) << "'" << path << "'";
        EXPECT_EQ(ListedFonts.Entries, nullptr);
        EXPECT_EQ(LiveListBlocks(), 0);
        EXPECT_EQ(ListHeapMisuses(), 0);
    }
}

#ifndef _WIN32
TEST_F(RunCatalogTest, FullDiskIsAFailureNotASuccess) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    int faces = -1;
    EXPECT_EQ(Run("/dev/full", 0, &faces), RunCannotCreateFile);
    EXPECT_EQ(faces, 0);
    EXPECT_EQ(LiveListBlocks(), 0);
    EXPECT_EQ(ListHeapMisuses(), 0);
}
#endif

TEST(ResultMessage, CodesAndCapacities) {
    const std::string noMemory = "\x8d\xec\x8b\xc6\x97\x70\x82\xcc\x83\x81\x83\x82\x83\x8a\x82\xf0"
                                 "\x8a\x6d\x95\xdb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42";
    const std::string cannotCreate = "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xec\x90\xac"
                                     "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42";
    const struct {
        int Code;
        int Capacity;
        int Result;
        std::string Copied; // empty: the buffer stays untouched
    } cases[] = {
        {0, 3, 0, "OK"},  {0, 2, 2, ""},        {1, 64, 0, noMemory},
        {1, 32, 32, ""},  {1, 33, 0, noMemory}, {2, 64, 0, cannotCreate},
        {2, 10, 26, ""},  {2, 26, 26, ""},      {3, 64, -1, ""},
        {-1, 64, -1, ""},
    };
    for (const auto& c : cases) {
        char buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        EXPECT_EQ(ResultMessage(c.Code, buffer, c.Capacity), c.Result)
            << c.Code << "/" << c.Capacity;
        if (c.Copied.empty()) {
            EXPECT_EQ(std::string(buffer, 64), std::string(64, '#')) << c.Code << "/" << c.Capacity;
        } else {
            EXPECT_EQ(std::string(buffer), c.Copied) << c.Code;
        }
    }
}

} // namespace
