// One whole run over scripted fonts: the file, the results and their messages, and that a
// failed run leaves the previous catalogue as it was.

#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"
#include "catalog/list_heap_scripted.h"
#include "catalog/run_catalog.h"
#include "support/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Gives each test a folder named after it and a script of two faces, and runs the catalogue on
// buffers that belong to the fixture, because FontJob only points to them.
class RunCatalogTest : public testing::Test {
protected:
    void SetUp() override {
        // Absolute, because one test changes the current folder while this path is in use.
        folder = fs::absolute(fs::path("run_catalog_test") /
                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run of the same test left behind, which would otherwise show up
        // in FolderNames.
        fs::remove_all(folder);
        fs::create_directories(folder);
        ScriptFonts({{"Century", 0x12, 0, 4}, {"Arial", 0x22, 0, 4}});
    }

    // Copies the path into the writable buffer that the job needs. The report may stay null when a
    // test looks at the result alone.
    RunResult Run(const std::string& path, int dbcs = 0, RunReport* report = nullptr) {
        path.copy(saveFile, sizeof saveFile - 1);
        saveFile[path.size()] = '\0';
        const FontJob job = {dbcs, 0, 11, 18, sample, sizeof sample, saveFile, sizeof saveFile};
        return RunCatalog(job, report);
    }

    // The names in the test's folder: a temporary file left behind shows here.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // The order of a directory listing is unspecified, so the names are sorted before tests
        // compare them.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    char saveFile[260] = "";
    char sample[64] = "";
};

TEST_F(RunCatalogTest, WritesTheCatalogueAndLeavesNoState) {
    const std::string path = (folder / "tk.rtf").string();
    // Far longer than a catalogue of two faces, so a file overwritten without being shortened
    // would still end in 'x' and fail the check of the last bytes.
    WriteFile(path, std::string(100000, 'x')); // an existing file is overwritten, not asked
    // Starts from -1 so that a field the run leaves unset cannot pass for a result.
    RunReport report = {-1, -1, {-1, -1}, -1};
    EXPECT_EQ(Run(path, 0, &report), RunOk);
    EXPECT_EQ(report.FaceCount, 2);
    EXPECT_EQ(report.Output.Stage, ReplaceStageNone);
    const std::string first = ReadFile(path);
    // With the start position 0, rfind can only find the text at the very beginning, which makes
    // this a "starts with" test. Century is the first face, hence f0; its family 0x10 gives
    // froman.
    EXPECT_EQ(first.rfind("{\\rtf1\\ansi\r\n{\\fonttbl\r\n{\\f0\\froman\\fcharset0 Century;}", 0),
              0u);
    EXPECT_EQ(first.substr(first.size() - 7), "\r\n\r\n}\r\n");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"tk.rtf"}) << "no temporary file left";

    // RunCatalog releases the list itself; the caller has nothing to clean up after a run.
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
    // The current folder belongs to the whole process, so it is put back right after the run,
    // before the names are checked.
    fs::current_path(folder);
    EXPECT_EQ(Run("tk.rtf"), RunOk);
    fs::current_path(previous);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"tk.rtf"});
}

TEST_F(RunCatalogTest, NoFaceLeavesAnExistingFileUntouched) {
    const fs::path path = folder / "kept.rtf";
    WriteFile(path, "old catalogue");
    // Three ways to an empty list: no face at all, a raster face, and a face with PostScript
    // outlines while those are not asked for.
    for (const auto& script :
         {std::vector<ScriptedFace>{}, std::vector<ScriptedFace>{{"Courier", 0x31, 0, 1}},
          std::vector<ScriptedFace>{{"Source Serif", 0x12, 0, 2}}}) {
        ScriptFonts(script);
        RunReport report = {-1, -1, {-1, -1}, -1};
        // An empty list and a failed heap request share this result code. ListFull tells them
        // apart: 0 here, 1 after the forced failure below.
        EXPECT_EQ(Run(path.string(), 1, &report), RunNoMemory);
        EXPECT_EQ(report.FaceCount, 0);
        EXPECT_EQ(report.ListFull, 0) << "no face is not a full list";
        // The size is tested first because the first script is empty and has no element 0.
        EXPECT_EQ(report.PostScriptLeftOut, script.size() == 1 && script[0].FontType == 2 ? 1 : 0)
            << "a face left out for its PostScript outlines is counted";
        EXPECT_EQ(ReadFile(path), "old catalogue");
    }
    ScriptFonts({{"Century", 0x12, 0, 4}});
    FailListHeapAt(1);
    RunReport report = {};
    EXPECT_EQ(Run(path.string(), 0, &report), RunNoMemory);
    EXPECT_EQ(report.ListFull, 1);
    FailListHeapAt(0);
    EXPECT_EQ(ReadFile(path), "old catalogue");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"kept.rtf"});
    // Comes after the folder check because it adds a file. It also shows that a run after the
    // failures succeeds and creates a file that did not exist.
    EXPECT_EQ(Run((folder / "missing.rtf").string()), RunOk);
}

TEST_F(RunCatalogTest, FilesThatCannotBeCreated) {
    const struct {
        const char* What;
        std::string Path;
        int Error; // errno where the platform's codes are errno's
    } cases[] = {
        {"a missing folder", (folder / "no" / "such" / "folder.rtf").string(), ENOENT},
        {"the empty path", "", ENOENT},
        {"a folder given as the path", folder.string(), EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        RunReport report = {};
        EXPECT_EQ(Run(c.Path, 0, &report), RunCannotCreateFile);
        // The result code is the same for a failed write, so the stage is what shows that the run
        // stopped at the creation.
        EXPECT_EQ(report.Output.Stage, ReplaceStageCreate);
#ifndef _WIN32
        EXPECT_EQ(report.Output.SystemError, c.Error) << std::strerror(report.Output.SystemError);
#else
        EXPECT_NE(report.Output.SystemError, 0);
#endif
        EXPECT_TRUE(FolderNames().empty()) << "nothing is created";
        // The list is already built when the creation fails, so this path has to release it as
        // well.
        EXPECT_EQ(ListedFonts.Entries, nullptr);
        EXPECT_EQ(LiveListBlocks(), 0);
        EXPECT_EQ(ListHeapMisuses(), 0);
    }
}

#ifndef _WIN32
// Enough faces for a catalogue of several of the stream's blocks.
std::vector<ScriptedFace> ManyFaces() {
    std::vector<ScriptedFace> faces;
    // The catalogue of these 2000 faces exceeds 4 * 65536 bytes, as the last check of the
    // failed-write test confirms.
    for (int i = 0; i < 2000; ++i) {
        faces.push_back({"Face " + std::to_string(i), 0x12, 0, 4});
    }
    return faces;
}

// On a private full device in the test's folder, never the host's own.
TEST_F(RunCatalogTest, FullDiskIsAFailureNotASuccess) {
    const fs::path full = folder / "full";
    // Major 1, minor 7 is Linux's full device: it can be opened, but each write to it fails with
    // ENOSPC. So the failure has to show at the write stage and not at the creation.
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "only root may make a full device: " << std::strerror(errno);
    }
    RunReport report = {};
    EXPECT_EQ(Run(full.string(), 0, &report), RunCannotCreateFile);
    // Zero although two faces were listed: a failed run reports no faces.
    EXPECT_EQ(report.FaceCount, 0);
    EXPECT_EQ(report.Output.Stage, ReplaceStageWrite);
    EXPECT_EQ(report.Output.SystemError, ENOSPC);
    EXPECT_EQ(LiveListBlocks(), 0);
    EXPECT_EQ(ListHeapMisuses(), 0);
}

// A write that fails part way (the file size limit stands in for a full disk) leaves the old
// catalogue byte for byte, and no temporary file.
TEST_F(RunCatalogTest, AFailedWriteKeepsThePreviousCatalogue) {
    const fs::path path = folder / "tk.rtf";
    const std::string old = "{\\rtf1 the previous catalogue}" + std::string(5000, 'x');
    WriteFile(path, old);
    ScriptFonts(ManyFaces());

    const struct {
        const char* What;
        // Largest file size in bytes that the process may write. The second value, 131172, leaves
        // room for two blocks of 65536 and 100 bytes more, so the failure comes after some of the
        // catalogue is already on disk.
        rlim_t Limit;
    } cases[] = {
        {"the first block does not fit", 1000},
        {"a later block does not fit", 2 * 65536 + 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with EFBIG, which the run can report.
        void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous = {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit limited = previous;
        // Lowers the soft limit alone, so that an ordinary user can raise it again afterwards.
        limited.rlim_cur = c.Limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        RunReport report = {};
        const RunResult result = Run(path.string(), 0, &report);
        // Limit and handler are put back before the checks, because the limit would also hit files
        // the test program writes itself.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        EXPECT_EQ(result, RunCannotCreateFile);
        EXPECT_EQ(report.Output.Stage, ReplaceStageWrite);
        EXPECT_EQ(report.Output.SystemError, EFBIG) << std::strerror(report.Output.SystemError);
        // A plain truth test, so that a failure does not print thousands of bytes.
        EXPECT_TRUE(ReadFile(path) == old) << "the previous catalogue changed";
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"tk.rtf"});
    }
    // Proves that the limit caused the failures above, and not the path or the faces.
    ASSERT_EQ(Run(path.string()), RunOk) << "without the limit the same run succeeds";
    EXPECT_GT(ReadFile(path).size(), 4 * 65536u);
}

#if TAVIK_REPLACE_FILE_POSIX
// The new file takes the old one's permissions; a symbolic link stays a link and its target
// gets the catalogue.
TEST_F(RunCatalogTest, ReplacingKeepsPermissionsAndLinks) {
    const fs::path path = folder / "tk.rtf";
    WriteFile(path, "old");
    // A mode that a new file would not get under the usual umask of 022, which gives 0644, so it
    // has to come from the old file.
    fs::permissions(path, fs::perms(0640));
    ASSERT_EQ(Run(path.string()), RunOk);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
    const std::string catalogue = ReadFile(path);
    // Makes sure that there is real content, since the comparison through the link below would
    // also hold for two empty files.
    ASSERT_GT(catalogue.size(), 100u);

    const fs::path real = folder / "real.rtf";
    const fs::path link = folder / "link.rtf";
    WriteFile(real, "old");
    // The target is relative and is resolved from the link's folder, not from the current one.
    fs::create_symlink("real.rtf", link);
    ASSERT_EQ(Run(link.string()), RunOk);
    // Renaming a new file onto the link's own path would have replaced the link with a regular
    // file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(real), catalogue);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"link.rtf", "real.rtf", "tk.rtf"}));
}
#endif

// A read-only file is refused as before rather than replaced behind its back. Root may write
// anything, so as root the run happens in a child that is nobody.
TEST_F(RunCatalogTest, AReadOnlyFileIsRefusedAndKept) {
    // Under /tmp, since the other user must be able to reach it, which the test's own folder does
    // not ensure. The text is an array because mkdtemp writes the final name into it.
    char work[] = "/tmp/tavik-read-only.XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const fs::path readOnlyFolder = work;
    // mkdtemp makes a folder for its owner alone. Opened to everyone, it would let a new file be
    // created and renamed over the old one, so the refusal can come only from the mode of the file
    // itself.
    fs::permissions(readOnlyFolder, fs::perms::all);
    const fs::path path = readOnlyFolder / "tk.rtf";
    WriteFile(path, "old catalogue");
    fs::permissions(path, fs::perms(0444));

    // Giving up root cannot be undone within a process, so only the child does it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused. Exit
        // code 10 means that the change of user failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(10);
        }
        RunReport report = {};
        const RunResult result = Run(path.string(), 0, &report);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program. The code names the first check that failed.
        _exit(result != RunCannotCreateFile              ? 11
              : report.Output.Stage != ReplaceStageCreate ? 12
              : report.Output.SystemError != EACCES      ? 13
                                                         : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself and not by a signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11: not refused, 12: not at the creation, 13: not EACCES";
    EXPECT_EQ(ReadFile(path), "old catalogue");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0444));
    // One entry, the catalogue itself, so no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(readOnlyFolder), fs::directory_iterator()), 1);
    fs::remove_all(readOnlyFolder);
}
#endif

// ResultMessage returns 0 when it has copied the text, the text's length without the terminator
// when the buffer is too small, and -1 for an unknown code. "OK" needs a capacity of 3; with 2 the
// answer is 2.
TEST(ResultMessage, CodesAndCapacities) {
    // 32 bytes, so a capacity of 32 is one short and 33 is just enough. The next text has 26
    // bytes.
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
        // Filled with a visible character and no terminator, so that a single byte written on
        // failure would show; the comparison then has to pass the length 64.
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
