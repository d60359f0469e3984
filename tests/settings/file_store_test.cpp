// The per-user file store: its file, damaged files, crashes, kills, full disks and links.
#include "settings/key_store.h"
#include "support/file_bytes.h"
#include "support/held_file.h"
#include "tests/settings/save_loop_jobs.h"
#include "tests/settings/store_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Another program extending a file while the store reads it: once armed for a file, the first
// look at its status through a descriptor (which any reader takes before it reads) is
// followed at once by more bytes at the file's end. The program's own fstat, in front of the
// C library's.
namespace {
// The file armed for growing, by inode number; 0 means none. The fstat below sets it back to 0
// when it uses it, so each arming adds bytes once.
std::atomic<ino_t> GrowingInode{0};
// Counts the appends that were written in full. It is not reset between them: the test expects 1
// after its load and 2 after its save.
std::atomic<int> Growths{0};
// The bytes to append. Like the path below, they must be set before the inode is, since the next
// fstat of that file uses them at once.
std::string Growth;
std::string GrowingPath;
} // namespace

// A definition in the program itself is found before the C library's, so calls bound at run time
// come here. The real call runs first: the caller gets the size from before the append, while the
// file is already longer.
extern "C" int fstat(int fd, struct stat* status) {
    // RTLD_NEXT finds the definition after this one, the C library's. Looking up the plain name
    // would find this function again and recurse.
    static const auto next =
        reinterpret_cast<int (*)(int, struct stat*)>(dlsym(RTLD_NEXT, "fstat"));
    const int result = next(fd, status);
    // A copy, because a failed compare_exchange_strong writes the value it found into its first
    // argument; the caller's status must not change.
    ino_t armed = status->st_ino;
    // The exchange disarms before anything is written, so of several calls for the file one alone
    // appends. The test for 0 keeps an inode number 0 from matching the idle state.
    if (result == 0 && armed != 0 && GrowingInode.compare_exchange_strong(armed, 0)) {
        const int other = open(GrowingPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        // A short write is not counted, so a growth that did not happen as planned shows up in the
        // test's count.
        if (other >= 0 &&
            write(other, Growth.data(), Growth.size()) == static_cast<ssize_t>(Growth.size())) {
            ++Growths;
        }
        if (other >= 0) {
            close(other);
        }
    }
    return result;
}

namespace {

// The folder is made at the first call and the same path is returned from then on. mkdtemp writes
// the chosen name over the X's, which is why the name is an array and not a pointer to a literal.
fs::path TestFolder() {
    static const fs::path folder = [] {
        char name[] = "/tmp/tavik-settings-XXXXXX";
        const char* made = mkdtemp(name);
        return fs::path(made != nullptr ? made : "/tmp/tavik-settings-fallback");
    }();
    return folder;
}

// What XDG_CONFIG_HOME is set to by ResetStore, so that the store works below the test folder and
// not in the user's own configuration.
fs::path ConfigFolder() {
    return TestFolder() / "config";
}

// Where the store is expected to keep the one key used here: the last two parts of the key's name
// become a folder and a file name.
fs::path KeyFile() {
    return ConfigFolder() / "Brelmwick" / "Tavik.conf";
}

// A temporary file of a save, as a save killed between naming it and renaming it leaves it.
fs::path TemporaryFile(const char* suffix) {
    return ConfigFolder() / "Brelmwick" / (std::string(".Tavik.conf.tavik-") + suffix);
}

// Names in order, each followed by a space: "a b ".
std::string Listed(const std::set<std::string>& names) {
    // A directory is read in no fixed order; the set sorts the names, so lists can be compared as
    // plain strings. No names give "".
    std::string list;
    for (const std::string& name : names) {
        list += name + " ";
    }
    return list;
}

// What a folder holds besides the key's file.
std::string OtherFiles(const fs::path& folder = KeyFile().parent_path()) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The comparison is by full path, so in a folder other than the key's nothing is left out,
        // not even a file of the same name.
        if (entry.path() != KeyFile()) {
            names.insert(entry.path().filename().string());
        }
    }
    return Listed(names);
}

// Runs once, after the last test. Until then the tests share one folder, and ResetStore empties it
// between them.
struct RemoveTestFolder : ::testing::Environment {
    void TearDown() override { fs::remove_all(TestFolder()); }
};
// Registered while the program's globals are initialised, before any test runs. GoogleTest owns
// the object and deletes it; the variable is there to make the call happen.
const auto* const Cleanup = ::testing::AddGlobalTestEnvironment(new RemoveTestFolder);

// Differs from the defaults that show in the tables below (18, "tk.rtf", 0, 0 and an empty
// sample), so an option that was loaded can be told from one that was not.
const JobOptions Stored = {14, 24, "out.rtf", 1, 1, "abc"};
// The same options as a file without its header comment, in the order in which they are loaded.
// Tests cut this text by position: its first line is 25 bytes long, the whole 148.
const std::string StoredText = "NameFontSize = number 14\n"
                               "SampleFontSize = number 24\n"
                               "SaveFile = string \"out.rtf\"\n"
                               "Dbcs = number 1\n"
                               "Vertical = number 1\n"
                               "AdditionalSample = string \"abc\"\n";

// Sets the defaults first, then overwrites the six options. The two strings go into the job's own
// arrays; snprintf ends them with a terminator and cuts what does not fit.
void FillJob(TestJob& job, const JobOptions& options) {
    PrepareDefaults(job);
    job.Job.NameFontSize = options.NameFontSize;
    job.Job.SampleFontSize = options.SampleFontSize;
    std::snprintf(job.SaveFile, sizeof job.SaveFile, "%s", options.SaveFile.c_str());
    job.Job.Dbcs = options.Dbcs;
    job.Job.Vertical = options.Vertical;
    std::snprintf(job.AdditionalSample, sizeof job.AdditionalSample, "%s",
                  options.AdditionalSample.c_str());
}

// Starts from the defaults, so an option that the load did not reach comes back with its default
// value. The result is 1 when the six options were read and 0 otherwise; a wrong result is
// reported, but the options are still returned for the caller to compare.
JobOptions Load(int expectedResult) {
    TestJob job;
    PrepareDefaults(job);
    EXPECT_EQ(LoadSettings(job.Job), expectedResult);
    return OptionsOf(job.Job);
}

class FileStore : public ::testing::Test {
protected:
    // Each test starts with an empty configuration folder. Tests that loop over cases call
    // ResetStore again themselves, since this runs once per test.
    void SetUp() override { ResetStore(); }
};

TEST_F(FileStore, SaveWritesReadableUtf8TextForTheUserAlone) {
    TestJob job;
    // The path as the file system's bytes (UTF-8), "表示テストｱ" in code page 932.
    FillJob(job, {10, 36, "/home/ü/表示\\list.rtf", 1, 0,
                  "\x95\x5c\x8e\xa6\x83\x65\x83\x58\x83\x67\xb1"});
    ASSERT_EQ(SaveSettings(job.Job), 1);
    // The path's backslash is a character of its own and is doubled. The sample's first character
    // also has the byte 0x5C in code page 932, but as a trail byte, so it must become 表 and not a
    // character followed by an escape.
    EXPECT_EQ(ReadFile(KeyFile()), "# Tavik: the options of the last successful run.\n"
                                   "NameFontSize = number 10\n"
                                   "SampleFontSize = number 36\n"
                                   "SaveFile = string \"/home/ü/表示\\\\list.rtf\"\n"
                                   "Dbcs = number 1\n"
                                   "Vertical = number 0\n"
                                   "AdditionalSample = string \"表示テストｱ\"\n");
    struct stat info;
    ASSERT_EQ(stat(KeyFile().c_str(), &info), 0);
    // Read and write for the owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The temporary file of the save has become the key's file, so nothing else is left.
    EXPECT_EQ(OtherFiles(), "");
}

// A save whose first value fails still leaves the key, as the registry's create does.
TEST_F(FileStore, AKeyCreatedWithoutValuesIsAFileWithItsHeaderAlone) {
    StoreKey key = 0;
    ASSERT_EQ(CreateStoreKey("Software\\Brelmwick\\Tavik", &key), 1);
    // The name is refused, yet the key can still be closed with success and its file is there,
    // without values.
    EXPECT_EQ(WriteStoreNumber(key, "Not a name", 1), 0);
    ASSERT_EQ(CloseStoreKey(key), 1);
    EXPECT_EQ(ReadFile(KeyFile()), "# Tavik: the options of the last successful run.\n");
    EXPECT_EQ(StoredNames(), "");
}

// Also a file as stores of earlier versions wrote it: their path was the UTF-8 form of a code
// page 932 path, and that UTF-8 was the file's name on the file system.
TEST_F(FileStore, AHandWrittenFileLoads) {
    // What an editor or a person may change without harm: line ends of "\r\n", an empty line,
    // spaces or tabs or nothing around the equals sign, names in another case, leading zeros (007
    // is 7) and a name that the program does not know.
    WriteFile(KeyFile(), "# written by hand\r\n"
                         "\r\n"
                         "  namefontsize=number 007\r\n"
                         "SAMPLEFONTSIZE\t=\tnumber\t20 \r\n"
                         "SaveFile = string \"~/フォント一覧~1.rtf\"\r\n"
                         "Other = string \"kept\"\r\n"
                         "DBCS = number 1\r\n"
                         "Vertical = number 1\r\n"
                         "AdditionalSample = string \"\\\"見本\\\" \\x83\\x65~\"\r\n");
    // The path as written, 見本 in code page 932; \x83\x65 is テ written byte by byte.
    EXPECT_EQ(Load(1),
              (JobOptions{7, 20, "~/フォント一覧~1.rtf", 1, 1, "\"\x8c\xa9\x96\x7b\" \x83\x65~"}));
}

// Options are loaded in a fixed order, and the first one that is missing or unreadable ends the
// load with 0. Those before it keep the stored values, those after it the defaults, even when
// their own lines are sound.
TEST_F(FileStore, ADamagedFileLoadsWhatItCanAndStopsThere) {
    const std::string lines[] = {
        "NameFontSize = number 14\n",      "SampleFontSize = number 24\n",
        "SaveFile = string \"out.rtf\"\n", "Dbcs = number 1\n",
        "Vertical = number 1\n",           "AdditionalSample = string \"abc\"\n"};
    // The first count lines joined, from none (0) to the whole file (6).
    const auto firstLines = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += lines[i];
        }
        return text;
    };
    const JobOptions none = DefaultOptions();
    // What remains when the third option, the path, is the first that cannot be read.
    const JobOptions upToSampleSize = {14, 24, "tk.rtf", 0, 0, ""};
    // The length is given because the first byte is 0: without it the string would end there and
    // be empty.
    const std::string noise("\x00\xff\xfe\n\x1b[0m\x80\"\\\n=\x01", 14);
    // A line counts only with its line feed. "SampleFontSize = number 2" at the end of a file may
    // be a 24 cut short, so it is not taken as 2 and the default 18 stays. Numbers end at
    // 4294967295, and one more is refused rather than wrapped to 0. The last case holds six sound
    // lines but is over the size limit, so none of them is used.
    const struct {
        const char* What;
        std::string Text;
        // 0 in each row, also in those that load some values: a load succeeds only with all six
        // options.
        int Result;
        JobOptions Expected;
    } cases[] = {
        {"empty", "", 0, none},
        {"comments only", "# nothing\n\n", 0, none},
        {"cut in the middle of a number",
         firstLines(1) + "SampleFontSize = number 2",
         0,
         {14, 18, "tk.rtf", 0, 0, ""}},
        {"cut in the middle of a string", firstLines(2) + "SaveFile = string \"out.r", 0,
         upToSampleSize},
        {"cut before the last line feed",
         StoredText.substr(0, StoredText.size() - 1),
         0,
         {14, 24, "out.rtf", 1, 1, ""}},
        {"binary noise", noise, 0, none},
        {"binary noise after two values", firstLines(2) + noise, 0, upToSampleSize},
        {"a string where a number belongs",
         "NameFontSize = string \"14\"\n" + StoredText.substr(25), 0, none},
        {"a number where a string belongs", firstLines(2) + "SaveFile = number 5\n", 0,
         upToSampleSize},
        {"an oversized string",
         firstLines(2) + "SaveFile = string \"" + std::string(5000, 'x') + "\"\n" +
             firstLines(6).substr(firstLines(3).size()),
         0, upToSampleSize},
        {"a huge string",
         firstLines(2) + "SaveFile = string \"" + std::string(200000, 'y') + "\"\n", 0,
         upToSampleSize},
        {"a sample too long for its buffer",
         firstLines(5) + "AdditionalSample = string \"" + std::string(64, 'z') + "\"\n",
         0,
         {14, 24, "out.rtf", 1, 1, ""}},
        {"not UTF-8", firstLines(2) + "SaveFile = string \"\xff\xfe\"\n", 0, upToSampleSize},
        {"a sample with no code page 932 form",
         firstLines(5) + "AdditionalSample = string \"\xf0\x9f\x98\x80\"\n",
         0,
         {14, 24, "out.rtf", 1, 1, ""}},
        {"a path cut inside a character", firstLines(2) + "SaveFile = string \"\xf0\x9f\x98\"\n", 0,
         upToSampleSize},
        {"an unknown escape", firstLines(2) + "SaveFile = string \"a\\qb\"\n", 0, upToSampleSize},
        {"an escaped terminator", firstLines(2) + "SaveFile = string \"a\\x00b\"\n", 0,
         upToSampleSize},
        {"a raw tab in a string", firstLines(2) + "SaveFile = string \"a\tb\"\n", 0,
         upToSampleSize},
        {"text after the string", firstLines(2) + "SaveFile = string \"a\" b\n", 0, upToSampleSize},
        {"a number past 32 bits", "NameFontSize = number 4294967296\n", 0, none},
        {"a negative number", "NameFontSize = number -1\n", 0, none},
        {"a number with letters", "NameFontSize = number 12abc\n", 0, none},
        {"a hexadecimal number", "NameFontSize = number 0x10\n", 0, none},
        {"no type", "NameFontSize = 14\n", 0, none},
        {"an unknown type", "NameFontSize = dword 14\n", 0, none},
        {"no value", "NameFontSize = number\n", 0, none},
        {"no equals sign", "NameFontSize number 14\n", 0, none},
        {"the largest number",
         "NameFontSize = number 4294967295\n",
         0,
         {4294967295u, 18, "tk.rtf", 0, 0, ""}},
        {"the first readable line of a name counts",
         "NameFontSize = number x\nNameFontSize = number 13\nNameFontSize = number 12\n",
         0,
         {13, 18, "tk.rtf", 0, 0, ""}},
        {"bigger than any options file", StoredText + std::string(2 << 20, '#'), 0, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Replaces the whole content, so no case sees the lines of the one before it.
        WriteFile(KeyFile(), c.Text);
        EXPECT_EQ(Load(c.Result), c.Expected);
    }
}

// The 148 bytes give 149 cuts, from the empty file to the whole one, and 592 files with one wrong
// byte, four for each position.
TEST_F(FileStore, AFileCutOrBrokenAtAnyByteLoadsAPrefixAndTakesTheNextSave) {
    const JobOptions defaults = DefaultOptions();
    // The zero byte needs the count and character form; as a literal it would make an empty
    // string, and the byte would be removed instead of replaced.
    const std::string broken[] = {std::string(1, '\0'), "\xff", "\"", "\\"};
    // The end itself is included: there the cut takes nothing away, and the load must succeed.
    for (size_t at = 0; at <= StoredText.size(); ++at) {
        for (int variant = -1; variant < 4; ++variant) {
            SCOPED_TRACE(std::to_string(at) + " " + std::to_string(variant));
            if (variant >= 0 && at == StoredText.size()) { // nothing to break there
                continue;
            }
            // -1 cuts the file at, the others put a wrong byte there.
            const std::string text = variant < 0 ? StoredText.substr(0, at)
                                                 : StoredText.substr(0, at) + broken[variant] +
                                                       StoredText.substr(at + 1);
            WriteFile(KeyFile(), text);
            TestJob job;
            PrepareDefaults(job);
            const int result = LoadSettings(job.Job);
            const JobOptions loaded = OptionsOf(job.Job);
            if (variant < 0) {
                // One byte less is already a failure, since the last line has then lost its line
                // feed. For wrong bytes the result is left open and the values alone are checked.
                EXPECT_EQ(result, at == StoredText.size() ? 1 : 0);
            }
            // Every option is either the stored one or still the default.
            EXPECT_TRUE(loaded.NameFontSize == Stored.NameFontSize ||
                        loaded.NameFontSize == defaults.NameFontSize);
            EXPECT_TRUE(loaded.SaveFile == Stored.SaveFile || loaded.SaveFile == defaults.SaveFile);
            EXPECT_TRUE(loaded.AdditionalSample == Stored.AdditionalSample ||
                        loaded.AdditionalSample == defaults.AdditionalSample);

            if (variant < 0) {
                TestJob next;
                // Values that differ from both the stored ones and the defaults, so the load below
                // shows that this save wrote them over whatever the cut had left.
                FillJob(next, {31, 32, "next.rtf", 1, 0, "n"});
                ASSERT_EQ(SaveSettings(next.Job), 1);
                EXPECT_EQ(Load(1), (JobOptions{31, 32, "next.rtf", 1, 0, "n"}));
            }
        }
    }
}

TEST_F(FileStore, SavingOverADamagedFileKeepsWhatItCouldNotRead) {
    WriteFile(KeyFile(), "# my note\n"
                         "NameFontSize = string \"x\"\n"
                         "Other = number 5\n"
                         "\x01\xff noise \\ here\n"
                         "SaveFile = string \"cut");
    TestJob job;
    FillJob(job, Stored);
    ASSERT_EQ(SaveSettings(job.Job), 1);
    // The kept lines are comments now, so the same file that was damaged loads in full.
    EXPECT_EQ(Load(1), Stored);
    // Lines stay where they were. A known name with an unusable value gets its new value in place,
    // and an unknown name is kept. Lines that cannot be read become comments, with control bytes,
    // bytes that are not UTF-8 and backslashes written as \xNN. The cut SaveFile line is one of
    // them, so the new SaveFile is added at the end, in the order of saving. The header is not
    // added to a file that already exists.
    EXPECT_EQ(ReadFile(KeyFile()), "# my note\n"
                                   "NameFontSize = number 14\n"
                                   "Other = number 5\n"
                                   "# unreadable line, kept as found: \\x01\\xFF noise \\x5C here\n"
                                   "# unreadable line, kept as found: SaveFile = string \"cut\n"
                                   "SampleFontSize = number 24\n"
                                   "SaveFile = string \"out.rtf\"\n"
                                   "Dbcs = number 1\n"
                                   "Vertical = number 1\n"
                                   "AdditionalSample = string \"abc\"\n");
}

// The file is UTF-8 and the sample is code page 932. A byte whose conversion to UTF-8 and back
// would not give the same byte is written as \xNN. For ED 40 that is the lead byte; 0x40 then
// stands as the plain "@" that it is in ASCII.
TEST_F(FileStore, StringsWithoutAFaithfulUtf8FormComeBackByteForByte) {
    const struct {
        const char* What;
        std::string Sample;
        std::string Line;
    } cases[] = {
        {"a character with two codes", "\xed\x40", "\"\\xED@\""},
        {"a lead byte without its trail byte", "ab\x82", "\"ab\\x82\""},
        {"a control character", "a\x01z", "\"a\\x01z\""},
        {"a faithful character stays readable", "\x95\x5c", "\"表\""},
        {"a tilde stays a tilde", "~a~", "\"~a~\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Without it the second case would be saved into the first case's file.
        ResetStore();
        TestJob job;
        FillJob(job, {11, 18, "a.rtf", 1, 0, c.Sample});
        ASSERT_EQ(SaveSettings(job.Job), 1);
        // The search includes the closing quote and the line feed, so nothing may follow the
        // expected text on its line.
        EXPECT_NE(ReadFile(KeyFile()).find("AdditionalSample = string " + c.Line + "\n"),
                  std::string::npos)
            << ReadFile(KeyFile());
        EXPECT_EQ(Load(1).AdditionalSample, c.Sample);
    }
}

// Each option differs from the stored job, so a file touched by this save cannot pass for the old
// one. It takes no arguments and returns the save's result, the form that the child process below
// calls.
int SaveNewJob() {
    TestJob job;
    FillJob(job, {99, 99, "new.rtf", 0, 0, "new"});
    return SaveSettings(job.Job);
}

// Saves (or clears) in a child process whose files may grow to 16 bytes only: the write of
// the temporary file exceeds that, which kills the child (a crash) or, with the signal
// ignored, fails the write (a full disk). Exits 10 when the operation reported a failure.
int RunInChildWithFullDisk(bool crash, int (*operation)() = SaveNewJob) {
    // The limit is set in the child, so the test's own process can go on writing files.
    const pid_t child = fork();
    if (child == 0) {
        if (!crash) {
            // Without this the signal's default action ends the process. Ignored, it lets write
            // return an error, which the store must then report.
            std::signal(SIGXFSZ, SIG_IGN);
        }
        // The header comment alone is longer than 16 bytes, so even the smallest file that the
        // store writes goes over the limit.
        const rlimit limit = {16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running the exit handlers and destructors copied from the test
        // program. 11 means that the operation claimed success in spite of the limit.
        _exit(operation() == 0 ? 10 : 11);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(FileStore, ACrashOrAFullDiskWhileSavingLeavesTheOldFile) {
    TestJob job;
    FillJob(job, Stored);
    ASSERT_EQ(SaveSettings(job.Job), 1);
    // Kept byte for byte: the old file must come through unchanged, not merely still load.
    const std::string before = ReadFile(KeyFile());

    const int crashed = RunInChildWithFullDisk(true);
    // WTERMSIG has a meaning only for a child that a signal ended, so this must hold first.
    ASSERT_TRUE(WIFSIGNALED(crashed));
    EXPECT_EQ(WTERMSIG(crashed), SIGXFSZ);
    EXPECT_EQ(ReadFile(KeyFile()), before);
    EXPECT_EQ(Load(1), Stored);
    EXPECT_EQ(OtherFiles(), "") << "a save killed while it writes leaves nothing: its new "
                                   "bytes have no name yet";

    const int failed = RunInChildWithFullDisk(false);
    ASSERT_TRUE(WIFEXITED(failed));
    // 10 and not 11: the failed write must reach the caller as the result 0.
    EXPECT_EQ(WEXITSTATUS(failed), 10) << "the save reports its failure";
    EXPECT_EQ(ReadFile(KeyFile()), before);
    EXPECT_EQ(OtherFiles(), "") << "a failed save leaves nothing";
    EXPECT_EQ(Load(1), Stored);

    // Clearing rewrites the file without the first three values before it removes it.
    const int notCleared = RunInChildWithFullDisk(false, ClearSettings);
    // The rewrite meets the same 16-byte limit, so the clear has to give up before it replaces or
    // removes anything.
    ASSERT_TRUE(WIFEXITED(notCleared));
    EXPECT_EQ(WEXITSTATUS(notCleared), 10) << "the clear reports its failure";
    EXPECT_EQ(ReadFile(KeyFile()), before) << "nothing cleared";
}

// The save loop, with its standard output on a pipe; killed at the latest when it goes.
struct SaveLoop {
    // 0 while there is no child to kill, negative when fork failed. Kill must be called for a
    // positive value only: 0 and -1 address groups of processes.
    pid_t Process = 0;
    // The reading end of the pipe, or -1 before there is one. It belongs to this object, which
    // closes it at the end.
    int Output = -1;

    bool Start() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            return false;
        }
        Process = fork();
        if (Process == 0) {
            // The pipe takes the place of standard output. The two original descriptors are then
            // closed, so the loop's own output is the last open writing end once the parent has
            // closed its copy.
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            execl(TAVIK_SAVE_LOOP, TAVIK_SAVE_LOOP, static_cast<char*>(nullptr));
            // Reached only when execl fails. The pipe then ends without a byte, and the test's
            // first read reports that the loop did not save.
            _exit(127);
        }
        // As long as the parent held this end, a read after the child's death would wait for ever
        // instead of finding the end of the pipe.
        close(pipeEnds[1]);
        // Kept even when fork has failed, so that the destructor closes it.
        Output = pipeEnds[0];
        return Process > 0;
    }
    // The wait status.
    int Kill() {
        int status = 0;
        kill(Process, SIGKILL);
        // kill returns before the process is gone. After the wait it can write nothing more, so
        // the files looked at next are in their final state.
        waitpid(Process, &status, 0);
        // The id may be given to another process from now on; 0 keeps the destructor from killing
        // that one.
        Process = 0;
        return status;
    }
    // Also runs when a failed assertion leaves the test early, so no loop goes on saving into the
    // folder of later tests.
    ~SaveLoop() {
        if (Process > 0) {
            Kill();
        }
        if (Output >= 0) {
            close(Output);
        }
    }
};

// The bytes that the loop wrote since the last read, up to its end (it has been killed).
std::string Drain(int output) {
    // Reads until the end of the pipe, which comes when the last writer is gone. It must therefore
    // follow Kill; with a living loop it would wait.
    std::string bytes;
    char chunk[256];
    ssize_t got = 0;
    while ((got = read(output, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
}

TEST_F(FileStore, AKillAtAnyMomentOfASaveLeavesTheOldOrTheNewFile) {
    // The two files that the loop writes by turns, and how long one save takes here.
    std::string texts[2];
    // Measures ten saves, two in each of five rounds, along with the reading back. The average
    // sets the scale of the random delays, so the kills fall within a save on fast and slow
    // machines alike.
    const auto start = std::chrono::steady_clock::now();
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            TestJob job;
            FillSaveLoopJob(job.Job, job.SaveFile, job.AdditionalSample, which);
            ASSERT_EQ(SaveSettings(job.Job), 1);
            texts[which] = ReadFile(KeyFile());
        }
    }
    const auto saveTime = (std::chrono::steady_clock::now() - start) / (2 * rounds);
    // With equal texts the old file could not be told from the new one, and the test would prove
    // nothing.
    ASSERT_NE(texts[0], texts[1]);

    // Each loop is killed at a random moment of its next two saves. Its first save has
    // removed what the loop before it left.
    std::mt19937 random(20240611);
    // In microseconds, from no delay to twice the average: if a save takes 400, kills fall between
    // 0 and 800 after the first save. The generator has a fixed seed, but the scheduling still
    // varies from run to run.
    std::uniform_int_distribution<long> delay(
        0, 2 * std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count());
    const int kills = 300;
    // Files that are neither of the two texts. One such file is a failure, since it means that a
    // reader could meet a half-written state.
    int mixed = 0;
    int seen[2] = {0, 0};
    int killedInsideASave = 0;
    int leftByAKill = 0;
    // Full paths, kept from one round to the next, so that the next loop's first save can be
    // checked against them.
    std::vector<fs::path> leftByTheLastKill;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(round);
        SaveLoop loop;
        ASSERT_TRUE(loop.Start());
        char result = 'b';
        // The loop writes "b" when it begins a save and the result afterwards. Skipping the b's
        // waits until the first save is complete, and a loop that died ends the pipe and fails the
        // read.
        while (result == 'b') {
            ASSERT_EQ(read(loop.Output, &result, 1), 1) << "the loop did not save";
        }
        EXPECT_EQ(result, '1');
        // The running loop's own temporary file may be there now, under a name of its own.
        for (const fs::path& left : leftByTheLastKill) {
            // Asked for each path by name, and not as an empty folder, because the loop has
            // already gone on to its next saves.
            EXPECT_FALSE(fs::exists(left)) << left << ", left by the last kill, survived a save";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        const int status = loop.Kill();
        // A loop that ended by itself, or by another signal, would not have been stopped in the
        // middle of its work.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const std::string said = Drain(loop.Output);
        // A "b" as the last byte means a save that was begun and not yet reported, so the kill
        // fell inside it. No bytes at all means that it fell between two saves.
        killedInsideASave += !said.empty() && said.back() == 'b' ? 1 : 0;

        const std::string text = ReadFile(KeyFile());
        if (text == texts[0] || text == texts[1]) {
            ++seen[text == texts[1] ? 1 : 0];
        } else {
            ++mixed;
        }
        // Emptied in each round; otherwise files that an earlier kill left, and that are long
        // gone, would be counted again.
        leftByTheLastKill.clear(); // killed between naming and renaming
        for (const auto& entry : fs::directory_iterator(KeyFile().parent_path())) {
            if (entry.path() != KeyFile()) {
                leftByTheLastKill.push_back(entry.path());
            }
        }
        leftByAKill += leftByTheLastKill.empty() ? 0 : 1;
    }
    EXPECT_EQ(mixed, 0) << "kills that left neither the old nor the new file, of " << kills;
    // Both texts must turn up, which shows that the loop's later saves really replace the file
    // before the kill.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // At least 151 of the 300. Timing decides this number, so it guards the test's worth and says
    // nothing about the store.
    EXPECT_GT(killedInsideASave, kills / 2) << "few kills fell inside a save: the test tests "
                                               "little";

    TestJob job;
    FillSaveLoopJob(job.Job, job.SaveFile, job.AdditionalSample, 0);
    // A save in this process must also clear away what other processes left, after the last kill
    // too.
    ASSERT_EQ(SaveSettings(job.Job), 1);
    EXPECT_EQ(OtherFiles(), "") << "the next save removes what the killed loops left";
    std::fprintf(stderr,
                 "%d kills: %d inside a save; the first job's file %d times, the second's %d, "
                 "neither %d; a temporary file left by %d, none after the next save\n",
                 kills, killedInsideASave, seen[0], seen[1], mixed, leftByAKill);
}

TEST_F(FileStore, ATemporaryFileLeftByAKilledSaveIsIgnoredAndClearedAway) {
    // The leftovers below hold the sizes 99, 98 and 97, none of which is stored here, so a load
    // that took one of them for the key's file would show it.
    WriteFile(KeyFile(), StoredText);
    // Left by killed saves: no writer holds them.
    WriteFile(TemporaryFile("Ab12Cd"), "NameFontSize = number 99\n");
    WriteFile(TemporaryFile("000000"), "");
    // One that a save in another process holds, and one that this process holds through
    // another open file description: saves under way, whatever their process ids.
    WriteFile(TemporaryFile("Other1"), "NameFontSize = number 98\n");
    WriteFile(TemporaryFile("Mine00"), "NameFontSize = number 97\n");
    // Lets the test wait until the child holds its file. Without it the save below could come
    // first and rightly remove a file that nobody holds yet.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Taken before the fork, for the child to compare with.
    const pid_t parent = getpid();
    const pid_t running = fork();
    if (running == 0) {
        // It ends with the test, however the test ends: a holder left behind would keep the
        // test's output open, and its runner would wait for it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only what happens after prctl. If the parent ended before that,
        // the child has another parent by now and must leave by itself.
        if (getppid() != parent) {
            _exit(1);
        }
        HoldLikeAWriter(TemporaryFile("Other1"));
        (void)!write(ready[1], "r", 1);
        // Stays alive, and so keeps the file held, until the test kills it.
        pause();
        _exit(0);
    }
    ASSERT_GT(running, 0);
    char byte = 0;
    // Blocks until the child has written its byte, which it does after taking hold of the file.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    // The descriptor stays open through the next save; closing it below is what gives the file up.
    const int mine = HoldLikeAWriter(TemporaryFile("Mine00"));
    // Names that only look like those of temporary files, and the names that earlier versions
    // gave theirs (which nothing tells from a file in use): never touched.
    const fs::path folder = KeyFile().parent_path();
    // The names that the store uses end in six letters or digits. These have five, seven, an
    // underscore, another file's name or another pattern altogether.
    const std::set<std::string> lookalikes = {
        ".Tavik.conf.tavik-12345",  ".Tavik.conf.tavik-1234567", ".Tavik.conf.tavik-ab_def",
        ".Other.conf.tavik-abcdef", "Tavik.conf.tmp-99999999",   "Tavik.conf.abcdef"};
    for (const std::string& name : lookalikes) {
        WriteFile(folder / name, "x\n");
    }
    EXPECT_EQ(Load(1), Stored);

    TestJob job;
    FillJob(job, {15, 25, "next.rtf", 0, 0, ""});
    ASSERT_EQ(SaveSettings(job.Job), 1);
    EXPECT_EQ(Load(1), (JobOptions{15, 25, "next.rtf", 0, 0, ""}));
    // The two held files must survive this save along with the lookalikes; the two that nobody
    // holds must be gone.
    std::set<std::string> kept = lookalikes;
    kept.insert(TemporaryFile("Other1").filename().string());
    kept.insert(TemporaryFile("Mine00").filename().string());
    EXPECT_EQ(OtherFiles(), Listed(kept)) << "only the files that no writer holds are removed";

    kill(running, SIGKILL);
    // Waits until the child has really ended and its descriptors are closed; otherwise its file
    // could still count as held in the save below.
    waitpid(running, nullptr, 0);
    close(mine);
    ASSERT_EQ(SaveSettings(job.Job), 1);
    EXPECT_EQ(OtherFiles(), Listed(lookalikes)) << "the next save after their writers ended";
    // Taken away so that the last check sees just the leftover and the one foreign file.
    for (const std::string& name : lookalikes) {
        fs::remove(folder / name);
    }

    WriteFile(TemporaryFile("Killed"), "x\n");
    // A file of another program by the same maker. It is the reason why clearing must not remove
    // the folder.
    WriteFile(KeyFile().parent_path() / "Other.conf", "kept\n");
    ASSERT_EQ(ClearSettings(), 1);
    EXPECT_FALSE(fs::exists(KeyFile()));
    EXPECT_EQ(OtherFiles(), "Other.conf ") << "clearing removes the leftovers too; the maker's "
                                              "folder stays with what else it holds";
}

// A folder on another file system than the test folder's (shared memory), or empty.
fs::path FolderOnAnotherFileSystem() {
    // /dev/shm is usually a file system in memory. Where it is missing or cannot be written,
    // mkdtemp fails and the result is empty.
    char name[] = "/dev/shm/tavik-settings-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        return {};
    }
    struct stat here;
    struct stat there;
    // Equal device numbers mean one file system, where a rename from the test folder would work
    // and the case would test nothing. The new folder is then removed again.
    if (stat(TestFolder().c_str(), &here) != 0 || stat(name, &there) != 0 ||
        here.st_dev == there.st_dev) {
        fs::remove_all(name);
        return {};
    }
    // The folder lies outside the test folder, so the final clean-up does not reach it; the caller
    // has to remove it.
    return name;
}

// Removes the folder when the test ends, also when an assertion leaves it early. An empty path
// stands for no folder and is skipped.
struct RemovedAtTheEnd {
    fs::path Path;
    ~RemovedAtTheEnd() {
        if (!Path.empty()) {
            fs::remove_all(Path);
        }
    }
};

TEST_F(FileStore, AFileThatIsALinkStaysALinkAndItsTargetIsWritten) {
    const fs::path dotfiles = TestFolder() / "dotfiles";
    const fs::path elsewhere = FolderOnAnotherFileSystem();
    const RemovedAtTheEnd removeElsewhere{elsewhere};
    const struct {
        const char* What;
        fs::path Folder; // where the file that holds the options is
        // A relative link is resolved from the folder that holds it. From the key's folder "../.."
        // is the test folder, so "../../dotfiles/tavik.conf" is the same file as the absolute path
        // in the first row.
        fs::path Link;   // what the key's file holds
        // When this is set, Link names the second link, and this is what that one holds: the key's
        // file leads to middle.conf, which leads to tavik.conf beside it.
        fs::path Middle; // a second link on the way, or empty
        bool TargetThere;
    } cases[] = {
        {"absolute", dotfiles, dotfiles / "tavik.conf", {}, true},
        {"relative", dotfiles, "../../dotfiles/tavik.conf", {}, true},
        {"through a second link", dotfiles, dotfiles / "middle.conf", "tavik.conf", true},
        {"to a file not there yet", dotfiles, dotfiles / "tavik.conf", {}, false},
        // A rename cannot cross file systems: the temporary file must be beside the target.
        {"on another file system", elsewhere, elsewhere / "tavik.conf", {}, true},
    };
    const JobOptions next = {15, 25, "next.rtf", 0, 0, "n"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Folder.empty()) {
            // Counted as a failure and not skipped in silence, but the remaining cases still run.
            ADD_FAILURE() << "no folder on another file system (/dev/shm)";
            continue;
        }
        ResetStore();
        const fs::path target = c.Folder / "tavik.conf";
        // ResetStore does not touch these folders, so the case before would leave its target and
        // its second link here.
        fs::remove_all(c.Folder);
        fs::create_directories(c.Folder);
        // ResetStore makes the configuration folder alone, and a link cannot be created in a
        // folder that is not there.
        fs::create_directories(KeyFile().parent_path());
        if (c.TargetThere) {
            WriteFile(target, StoredText);
        }
        if (!c.Middle.empty()) {
            fs::create_symlink(c.Middle, c.Link);
        }
        fs::create_symlink(c.Link, KeyFile());
        // A link whose target is missing counts as a key that is not there: the load gives 0 and
        // the defaults.
        EXPECT_EQ(Load(c.TargetThere ? 1 : 0), c.TargetThere ? Stored : DefaultOptions());

        TestJob job;
        FillJob(job, next);
        ASSERT_EQ(SaveSettings(job.Job), 1);
        // A rename onto the link's own name would have put a regular file in its place, and the
        // target would have kept the old options.
        EXPECT_TRUE(fs::is_symlink(KeyFile()));
        EXPECT_EQ(fs::read_symlink(KeyFile()), c.Link);
        // symlink_status does not follow links, so this speaks of the target itself.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(Load(1), next);
        EXPECT_NE(ReadFile(target).find("SaveFile = string \"next.rtf\"\n"), std::string::npos);
        EXPECT_EQ(OtherFiles(), "");
        // The folder of the target is checked too, since that is where the temporary file of the
        // save was.
        EXPECT_EQ(OtherFiles(c.Folder),
                  c.Middle.empty() ? "tavik.conf " : "middle.conf tavik.conf ");

        // Clearing removes the options, not the link: the next save writes there again.
        ASSERT_EQ(ClearSettings(), 1);
        EXPECT_TRUE(fs::is_symlink(KeyFile()));
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(Load(0), DefaultOptions());
        // The link now leads nowhere, as in the case of the file not there yet, and the save must
        // create the target again through it.
        ASSERT_EQ(SaveSettings(job.Job), 1);
        EXPECT_TRUE(fs::is_symlink(KeyFile()));
        EXPECT_EQ(Load(1), next);
    }
    fs::remove_all(dotfiles);
}

TEST_F(FileStore, APathIsTheFileSystemsBytesThroughTheStoreAndBack) {
    std::string longest;
    // "é" has two bytes, so the size goes from 256 to 258 and the loop ends there.
    while (longest.size() < 257) {
        longest += "é";
    }
    longest += "a"; // 259 bytes
    // Characters that are valid UTF-8 stand in the file as they are. Each byte that is not part of
    // one is written as \xNN, also in the overlong slash and the surrogate, which UTF-8 forbids. A
    // backslash that belongs to the path is doubled, so the text \xE9 in a name does not come back
    // as the single byte E9.
    const struct {
        const char* What;
        std::string Path;
        std::string Quoted; // as the file holds it
    } cases[] = {
        {"accented letters", "/home/zoë/Bücher/é.rtf", "\"/home/zoë/Bücher/é.rtf\""},
        {"Hangul", "/tmp/글꼴 목록.rtf", "\"/tmp/글꼴 목록.rtf\""},
        {"an emoji", "/tmp/😀.rtf", "\"/tmp/😀.rtf\""},
        {"Japanese, which code page 932 has too", "/tmp/表示.rtf", "\"/tmp/表示.rtf\""},
        {"Latin-1 bytes, not UTF-8", "/tmp/caf\xe9.rtf", "\"/tmp/caf\\xE9.rtf\""},
        {"a character cut short", "/tmp/\xf0\x9f\x98.rtf", "\"/tmp/\\xF0\\x9F\\x98.rtf\""},
        {"an overlong slash and a surrogate", "\xc0\xaf\xed\xa0\x80",
         "\"\\xC0\\xAF\\xED\\xA0\\x80\""},
        {"a control character, a quote and backslashes", "a\x01\"\\b\\xE9",
         "\"a\\x01\\\"\\\\b\\\\xE9\""},
        {"the longest", longest, "\"" + longest + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ResetStore();
        TestJob job;
        FillJob(job, {11, 18, c.Path, 1, 0, "\x95\x5c"}); // the sample stays code page 932: 表
        ASSERT_EQ(SaveSettings(job.Job), 1);
        const std::string text = ReadFile(KeyFile());
        EXPECT_NE(text.find("SaveFile = string " + c.Quoted + "\n"), std::string::npos) << text;
        // The two strings have different encodings: the path keeps its bytes, while the sample is
        // converted from code page 932.
        EXPECT_NE(text.find("AdditionalSample = string \"表\"\n"), std::string::npos) << text;
        const JobOptions loaded = Load(1);
        EXPECT_EQ(loaded.SaveFile, c.Path);
        EXPECT_EQ(loaded.AdditionalSample, "\x95\x5c");
    }
}

// Through the store itself, with buffers of exactly the size asked for: AddressSanitizer sees
// any byte written past them.
TEST_F(FileStore, AStringReadFailsWhenItsTerminatorDoesNotFit) {
    const struct {
        const char* What;
        // Chooses between the path functions and the string functions, which treat the same bytes
        // differently.
        bool IsPath;
        std::string Value;
    } cases[] = {
        {"the empty string", false, ""},
        {"text", false, "abc"},
        {"text ending in a double-byte character", false, "ab\x95\x5c"},
        {"text ending in an escaped byte", false, "ab\x82"},
        {"the empty path", true, ""},
        {"a path ending in a UTF-8 character", true, "/tmp/Bücher😀"},
        {"a path ending in an escaped byte", true, "/tmp/caf\xe9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ResetStore();
        StoreKey key = 0;
        ASSERT_EQ(CreateStoreKey("Software\\Brelmwick\\Tavik", &key), 1);
        ASSERT_EQ(c.IsPath ? WriteStorePath(key, "Value", c.Value.c_str())
                           : WriteStoreString(key, "Value", c.Value.c_str()),
                  1);
        ASSERT_EQ(CloseStoreKey(key), 1);
        // Opened again, so that the value is read back through a key of its own and not through
        // the one that wrote it.
        ASSERT_EQ(OpenStoreKey("Software\\Brelmwick\\Tavik", &key), 1);
        // One byte too few, then exactly enough: "abc" must fail with 3 and succeed with 4. The
        // capacity counts the bytes that the caller gets, not those in the file, where 表 takes
        // three bytes instead of two. The empty string makes the first capacity 0.
        for (const uint32_t capacity :
             {static_cast<uint32_t>(c.Value.size()), static_cast<uint32_t>(c.Value.size() + 1)}) {
            SCOPED_TRACE(capacity);
            const auto buffer = std::make_unique<char[]>(capacity);
            uint32_t size = 0;
            const int read = c.IsPath
                                 ? ReadStorePath(key, "Value", buffer.get(), capacity, &size)
                                 : ReadStoreString(key, "Value", buffer.get(), capacity, &size);
            EXPECT_EQ(read, capacity > c.Value.size() ? 1 : 0);
            if (read == 1) {
                // The size that is reported includes the terminator.
                EXPECT_EQ(size, capacity);
                // Compares the terminator too, which a plain C string comparison would leave out.
                EXPECT_EQ(std::string(buffer.get(), size), c.Value + '\0');
            }
        }
        CloseStoreKey(key);
    }
}

// A file padded with a comment to exactly size bytes.
std::string FileOfSize(const std::string& values, size_t size) {
    // The 2 stands for "#" and the line feed. The size must be at least that much more than the
    // values, or the unsigned subtraction wraps round. With the 148 bytes of the stored text, one
    // mebibyte takes 1048426 dots.
    return values + "#" + std::string(size - values.size() - 2, '.') + "\n";
}

TEST_F(FileStore, AFileOfOneMebibyteLoadsAndNothingBiggerIsReadOrWritten) {
    const size_t largest = 1 << 20;
    WriteFile(KeyFile(), FileOfSize(StoredText, largest));
    EXPECT_EQ(Load(1), Stored);

    // A save that would make it bigger stores the values before the one that does not fit.
    TestJob job;
    // 15 and 25 are as long as the 14 and 24 that they replace, so they fit. The new path is ten
    // characters longer than "out.rtf" and does not.
    FillJob(job, {15, 25, "a-longer-name.rtf", 0, 0, ""});
    EXPECT_EQ(SaveSettings(job.Job), 0);
    EXPECT_LE(fs::file_size(KeyFile()), largest);
    // The save stopped at the path. The options after it keep their old values, and the file is
    // still complete enough to load.
    EXPECT_EQ(Load(1), (JobOptions{15, 25, "out.rtf", 1, 1, "abc"}));

    // A single byte over the limit is enough to have the file refused as a whole, by the load and
    // by the save.
    const std::string tooBig = FileOfSize(StoredText, largest + 1);
    WriteFile(KeyFile(), tooBig);
    EXPECT_EQ(Load(0), DefaultOptions());
    EXPECT_EQ(SaveSettings(job.Job), 0);
    EXPECT_EQ(ReadFile(KeyFile()), tooBig) << "never replaced";
}

// The file grows while the store reads it (another program appends to it just after the
// store has taken its size): what was read is not trusted, so a load finds nothing and a save
// leaves the file as it is; once it has stopped growing it loads again.
TEST_F(FileStore, AFileThatGrowsWhileItIsReadIsRefusedAndKept) {
    WriteFile(KeyFile(), StoredText);
    const std::string grown = "# a line another program wrote meanwhile\n";
    // Arms the fstat above for the key's file. The inode is set last, because it is the switch. It
    // is asked for with stat, which does not pass through that fstat and so cannot set it off.
    const auto growNextRead = [&grown] {
        struct stat status = {};
        ASSERT_EQ(stat(KeyFile().c_str(), &status), 0);
        Growth = grown;
        GrowingPath = KeyFile().string();
        GrowingInode = status.st_ino;
    };
    growNextRead();
    // The store took the size before the append and then met more bytes than that size.
    EXPECT_EQ(Load(0), DefaultOptions());
    // Without this count the test could pass for another reason, with the file never having grown.
    EXPECT_EQ(Growths, 1) << "the store no longer took the file's size through its descriptor";

    TestJob job;
    FillJob(job, {15, 25, "new.rtf", 0, 0, ""});
    // Armed again, since the load used up the first arming.
    growNextRead();
    EXPECT_EQ(SaveSettings(job.Job), 0);
    EXPECT_EQ(Growths, 2);
    // Disarmed in case the save did not use it; otherwise the reads below could make the file grow
    // once more.
    GrowingInode = 0;
    // Both appended lines are there: one from the load, one from the save.
    EXPECT_EQ(ReadFile(KeyFile()), StoredText + grown + grown) << "never replaced";
    EXPECT_EQ(Load(1), Stored);
}

TEST_F(FileStore, SomethingElseInPlaceOfTheFileIsNeitherReadNorReplaced) {
    const struct {
        const char* What;
        // Puts the object at the given path. The lambdas capture nothing, so they convert to plain
        // function pointers.
        void (*Make)(const fs::path& path);
    } cases[] = {
        {"a pipe", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }},
        // A private zero device in the test's folder (only root may make one).
        {"a link to a device",
         [](const fs::path& path) {
             const fs::path device = path.parent_path() / "zero";
             ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
             fs::create_symlink(device, path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Making a device node needs root's rights, so without them this case is left out with a
        // note and does not fail.
        if (std::strcmp(c.What, "a link to a device") == 0 && geteuid() != 0) {
            std::fprintf(stderr, "skipped: %s, which only root can make\n", c.What);
            continue;
        }
        ResetStore();
        fs::create_directories(KeyFile().parent_path());
        c.Make(KeyFile());
        // Must return at once. A plain open of a pipe for reading waits for a writer, and a zero
        // device never comes to an end.
        EXPECT_EQ(Load(0), DefaultOptions());
        TestJob job;
        FillJob(job, Stored);
        EXPECT_EQ(SaveSettings(job.Job), 0);
        // The check follows links. A save that renamed its temporary file over the object would
        // have left a regular file here.
        EXPECT_FALSE(fs::is_regular_file(KeyFile())) << "still what it was";
    }
}

TEST_F(FileStore, TheConfigurationFolderFollowsXdgConfigHomeElseHome) {
    const fs::path home = TestFolder() / "home";
    const struct {
        const char* What;
        // Not used in the first row, where Expected is the usual configuration folder and the
        // variable is set to that.
        const char* Xdg; // null: unset
        fs::path Expected;
    } cases[] = {
        {"absolute", nullptr, ConfigFolder()},
        {"unset", nullptr, home / ".config"},
        {"empty", "", home / ".config"},
        {"relative, which is to be ignored", "relative/config", home / ".config"},
    };
    // Copied into a string, because the pointer that getenv gives may no longer hold after the
    // setenv calls below.
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // This also sets XDG_CONFIG_HOME to the usual folder, so it has to come before the case
        // sets its own value.
        ResetStore();
        fs::remove_all(home);
        // Points HOME into the test folder in each case, so that a fallback to it cannot reach the
        // user's real settings.
        setenv("HOME", home.c_str(), 1);
        if (c.Expected == ConfigFolder()) {
            setenv("XDG_CONFIG_HOME", ConfigFolder().c_str(), 1);
        } else if (c.Xdg != nullptr) {
            setenv("XDG_CONFIG_HOME", c.Xdg, 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        TestJob job;
        FillJob(job, Stored);
        EXPECT_EQ(SaveSettings(job.Job), 1);
        // The place of the file is checked as well as the load, since a save and a load that
        // agreed on a wrong folder would still succeed together.
        EXPECT_TRUE(fs::is_regular_file(c.Expected / "Brelmwick" / "Tavik.conf"));
        EXPECT_EQ(Load(1), Stored);
    }
    setenv("HOME", savedHome.c_str(), 1);
    // Sets XDG_CONFIG_HOME back for the tests that follow in this process.
    ResetStore();
}

} // namespace

// Outside the unnamed namespace, so it has external linkage and matches the declaration that the
// fixture uses. It leaves an empty configuration folder, without the maker's folder in it, and
// sets the variable each time because a test may have changed it.
void ResetStore() {
    fs::remove_all(ConfigFolder());
    fs::remove_all(TestFolder() / "home");
    fs::create_directories(ConfigFolder());
    setenv("XDG_CONFIG_HOME", ConfigFolder().c_str(), 1);
}
