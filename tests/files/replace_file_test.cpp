// The replacement of a user's file on Linux, through its system calls: a failure at each
// step leaves the old file or the new one and nothing else, the flushes come where a crash
// needs them (for the library, the catalogue and the stored options), and a later
// replacement removes only the temporary files that no live writer holds.
#include "catalog/font_enum_scripted.h"
#include "catalog/run_catalog.h"
#include "files/replace_file.h"
#include "settings/settings.h"
#include "support/file_bytes.h"
#include "support/held_file.h"
#include "tests/files/system_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const ReplaceOptions Durable = {0666, 1};
const ReplaceOptions Cache = {0600, 0};

// Bytes of a given length that differ from any other length's.
std::string Bytes(size_t length, char seed) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>(seed + i % 251);
    }
    return bytes;
}

struct Outcome {
    bool Committed;
    ReplaceFailure Failure;
    int32_t Method;
};

FileReplacement Replacement; // large

// One replacement of path by bytes, written in chunks of 64 KiB as a catalogue is.
Outcome Replace(const fs::path& path, const std::string& bytes,
                const ReplaceOptions& options = Durable) {
    if (!BeginReplacement(Replacement, path.c_str(), options)) {
        return {false, Replacement.Failure, Replacement.Method};
    }
    for (size_t at = 0; at < bytes.size(); at += 65536) {
        WriteReplacement(Replacement, bytes.data() + at,
                         std::min<size_t>(65536, bytes.size() - at));
    }
    const bool committed = CommitReplacement(Replacement);
    return {committed, Replacement.Failure, Replacement.Method};
}

ino_t Inode(const fs::path& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceFile : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/tavik-replace-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Folder = name;
        Scratch = Folder / "scratch";
        fs::create_directory(Scratch);
        fs::create_directory(Folder / "files");
        // A case may run as nobody, who may then only pass and wait in the scratch folder.
        fs::permissions(Folder, fs::perms(0755));
        fs::permissions(Scratch, fs::perms(01777));
        setenv("TMPDIR", Scratch.c_str(), 1);
        ResetSystemCalls();
    }
    void TearDown() override {
        ResetSystemCalls();
        unsetenv("TMPDIR");
        fs::remove_all(Folder);
    }
    fs::path File(const char* name) const { return Folder / "files" / name; }
    std::vector<std::string> Left() const { return Names(Folder / "files"); }

    fs::path Folder;
    fs::path Scratch;
};

// Where the old file stands when the step fails.
enum Situation {
    OwnFile,  // renamed into place
    HardLink, // written in place (a second name)
    NoFile,   // created
};

TEST_F(ReplaceFile, AFailureAtEachStepLeavesTheOldOrTheNewFileAndNothingElse) {
    const std::string old = Bytes(200000, 'o');
    const std::string longer = Bytes(300000, 'n');
    const std::string shorter = Bytes(100000, 's');
    const struct {
        const char* What;
        Situation Where;
        const std::string& New;
        SystemCall Call;
        int Nth;
        int Error;
        int32_t Stage;   // ReplaceStageNone: committed all the same, by the other way
        bool NewInPlace; // the target holds the new bytes afterwards
    } cases[] = {
        {"the first write", OwnFile, longer, CallWrite, 1, ENOSPC, ReplaceStageWrite, false},
        {"a later write", OwnFile, longer, CallWrite, 3, EFBIG, ReplaceStageWrite, false},
        {"the flush before the rename", OwnFile, longer, CallFsync, 1, EIO, ReplaceStageWrite,
         false},
        {"naming the new file: written in place", OwnFile, longer, CallLinkat, 1, EMLINK,
         ReplaceStageNone, true},
        {"the rename: written in place", OwnFile, shorter, CallRename, 1, EPERM, ReplaceStageNone,
         true},
        {"the rename of a new file", NoFile, longer, CallRename, 1, EACCES, ReplaceStageReplace,
         false},
        {"a write in the new file of an in-place write", HardLink, longer, CallWrite, 2, ENOSPC,
         ReplaceStageWrite, false},
        {"room for a longer file", HardLink, longer, CallFallocate, 1, ENOSPC, ReplaceStageReplace,
         false},
        {"the in-place write's first bytes", HardLink, longer, CallPwrite, 1, EIO,
         ReplaceStageReplace, false},
        {"the in-place write's later bytes", HardLink, longer, CallPwrite, 3, EIO,
         ReplaceStageReplace, false},
        {"cutting to the new length", HardLink, shorter, CallFtruncate, 1, EIO, ReplaceStageReplace,
         false},
        {"the flush in place", HardLink, shorter, CallFsync, 1, EIO, ReplaceStageReplace, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Folder / "files");
        fs::create_directory(Folder / "files");
        const fs::path target = File("f.rtf");
        std::vector<std::string> names = {"f.rtf"};
        if (c.Where != NoFile) {
            WriteFile(target, old);
        }
        if (c.Where == HardLink) {
            fs::create_hard_link(target, File("g.rtf"));
            names.push_back("g.rtf");
        }
        const ino_t before = Inode(target);
        FailCall(c.Call, c.Nth, c.Error);
        const Outcome outcome = Replace(target, c.New);
        ResetSystemCalls();

        EXPECT_EQ(outcome.Committed, c.Stage == ReplaceStageNone);
        EXPECT_EQ(outcome.Failure.Stage, c.Stage);
        if (c.Stage != ReplaceStageNone) {
            EXPECT_EQ(outcome.Failure.SystemError, c.Error) << std::strerror(errno);
        }
        if (c.Where == NoFile) {
            EXPECT_FALSE(fs::exists(target));
            names.clear();
        } else {
            EXPECT_TRUE(ReadFile(target) == (c.NewInPlace ? c.New : old)) << "neither the old "
                                                                             "nor the new file";
            EXPECT_EQ(Inode(target), before);
        }
        if (c.Where == HardLink) {
            EXPECT_TRUE(ReadFile(File("g.rtf")) == old);
        }
        EXPECT_EQ(Left(), names);
        EXPECT_TRUE(Names(Scratch).empty());
    }
}

// Old bytes beyond what is kept in memory wait in a file without a name, and come back from
// it when the in-place write fails.
TEST_F(ReplaceFile, LargeOldBytesArePutBackFromAScratchFile) {
    const std::string old = Bytes(9 << 20, 'L');
    const fs::path target = File("big.rtf");
    WriteFile(target, old);
    fs::create_hard_link(target, File("other.rtf"));
    const std::string fresh = Bytes(200000, 'x');
    // The old bytes take 144 writes of 64 KiB to the scratch file: the 20th fails while they
    // are kept, the 147th once two of the new chunks are in the target.
    for (const int nth : {20, 147}) {
        SCOPED_TRACE(nth);
        FailCall(CallPwrite, nth, EIO);
        const Outcome outcome = Replace(target, fresh);
        ResetSystemCalls();
        EXPECT_FALSE(outcome.Committed);
        EXPECT_EQ(outcome.Failure.Stage, ReplaceStageReplace);
        EXPECT_TRUE(ReadFile(target) == old);
        EXPECT_EQ(Left(), (std::vector<std::string>{"big.rtf", "other.rtf"}));
        EXPECT_TRUE(Names(Scratch).empty());
    }

    ASSERT_TRUE(Replace(target, Bytes(100, 'x')).Committed);
    EXPECT_EQ(ReadFile(File("other.rtf")), Bytes(100, 'x'));
}

// The order a crash needs: every byte on the disk before the name moves, the folder after;
// and what is flushed is the new file itself, then the folder that holds its name.
TEST_F(ReplaceFile, TheFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
    const std::vector<std::string> byRename = {"fsync file", "link", "rename", "fsync folder"};
    const auto flushesAndNames = [](std::vector<std::string> calls) {
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string& call) {
                                       return call == "write" || call == "pwrite" ||
                                              call == "fallocate";
                                   }),
                    calls.end());
        return calls;
    };
    // The file and the folder flushed by a rename into place, which holds the file now.
    const auto flushedRenamed = [](const fs::path& file) {
        return TracedFlushes() == std::vector<ino_t>{Inode(file), Inode(file.parent_path())};
    };

    const fs::path target = File("f.rtf");
    WriteFile(target, "old");
    StartTrace();
    ASSERT_TRUE(Replace(target, "new").Committed);
    EXPECT_EQ(flushesAndNames(Trace()), byRename) << "an own file, replaced by rename";
    EXPECT_TRUE(flushedRenamed(target));

    StartTrace();
    ASSERT_TRUE(Replace(File("new.rtf"), "new").Committed);
    EXPECT_EQ(flushesAndNames(Trace()), byRename) << "a new file";
    EXPECT_TRUE(flushedRenamed(File("new.rtf")));

    fs::create_hard_link(target, File("g.rtf"));
    StartTrace();
    ASSERT_TRUE(Replace(target, "in place").Committed);
    EXPECT_EQ(flushesAndNames(Trace()), (std::vector<std::string>{"ftruncate", "fsync file"}))
        << "in place: cut to its length, then flushed";
    EXPECT_EQ(TracedFlushes(), std::vector<ino_t>{Inode(target)});

    StartTrace();
    ASSERT_TRUE(Replace(File("cache"), "cache", Cache).Committed);
    EXPECT_EQ(flushesAndNames(Trace()), (std::vector<std::string>{"link", "rename"}))
        << "a cache is never flushed";

    // The catalogue of a run (a new one as the C runtime makes files: 0666 less the umask),
    // and the options that a successful run stores.
    ScriptFonts({{"Century", 0x12, 0, 4}});
    char saveFile[260];
    char sample[64] = "";
    std::snprintf(saveFile, sizeof saveFile, "%s", File("tk.rtf").c_str());
    const FontJob job = {0, 0, 11, 18, sample, sizeof sample, saveFile, sizeof saveFile};
    const mode_t umaskBefore = umask(0);
    StartTrace();
    const RunResult ran = RunCatalog(job);
    umask(umaskBefore);
    ASSERT_EQ(ran, RunOk);
    EXPECT_EQ(flushesAndNames(Trace()), byRename) << "the catalogue";
    EXPECT_TRUE(flushedRenamed(File("tk.rtf"))) << "the catalogue";
    EXPECT_EQ(fs::status(File("tk.rtf")).permissions(), fs::perms(0666)) << "a new catalogue";
    StartTrace();
    ASSERT_EQ(RunCatalog(job), RunOk);
    EXPECT_EQ(flushesAndNames(Trace()), byRename) << "the catalogue replaced";
    EXPECT_TRUE(flushedRenamed(File("tk.rtf"))) << "the catalogue replaced";

    setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    const fs::path options = Folder / "config" / "Brelmwick" / "Tavik.conf";
    StartTrace();
    ASSERT_EQ(SaveSettings(job), 1);
    EXPECT_EQ(flushesAndNames(Trace()), byRename) << "the first stored options";
    EXPECT_TRUE(flushedRenamed(options)) << "the first stored options";
    StartTrace();
    ASSERT_EQ(SaveSettings(job), 1);
    EXPECT_EQ(flushesAndNames(Trace()), byRename) << "the stored options";
    EXPECT_TRUE(flushedRenamed(options)) << "the stored options";
    unsetenv("XDG_CONFIG_HOME");
}

// A process that holds the lock on path until it is killed; where ownNamespace is set and the
// system allows it (as root), in a PID namespace of its own, where it is process 1.
struct Holder {
    pid_t Child;   // to wait for
    pid_t Process; // the holder, to kill (the child itself, or the child's child)
    char Said;     // '1' where the holder is process 1 of its namespace
};

// A holder ends when the test does, however it ends: the first process of a PID namespace
// ignores other signals and would hold its file for ever. parent is the parent's id as the
// caller sees it (0 from inside a new PID namespace).
void EndWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(1); // the parent ended before the request took hold
    }
}

Holder StartHolder(const fs::path& path, bool ownNamespace) {
    // Two pipes: the holder's id comes from the process that forked it, its word from the
    // holder itself, and nothing orders the two writers: on one pipe the word could come
    // first and be read as part of the id.
    int identity[2];
    int ready[2];
    if (pipe(identity) != 0) {
        return {-1, -1, 0};
    }
    if (pipe(ready) != 0) {
        close(identity[0]);
        close(identity[1]);
        return {-1, -1, 0};
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        EndWithParent(parent);
        pid_t holder = getpid();
        if (ownNamespace && unshare(CLONE_NEWPID) == 0) {
            holder = fork();
            if (holder == 0) {
                EndWithParent(0);
            } else {
                (void)!write(identity[1], &holder, sizeof holder);
                waitpid(holder, nullptr, 0);
                _exit(0);
            }
        } else {
            (void)!write(identity[1], &holder, sizeof holder);
        }
        HoldLikeAWriter(path);
        (void)!write(ready[1], getpid() == 1 ? "1" : "p", 1);
        pause();
        _exit(0);
    }
    close(identity[1]);
    close(ready[1]);
    Holder holder = {child, -1, 0};
    if (child > 0 && (read(identity[0], &holder.Process, sizeof holder.Process) !=
                          static_cast<ssize_t>(sizeof holder.Process) ||
                      read(ready[0], &holder.Said, 1) != 1)) {
        holder.Process = -1; // the child ended before it held the file
    }
    close(identity[0]);
    close(ready[0]);
    return holder;
}

void Stop(const Holder& holder) {
    if (holder.Process > 0) { // never kill(-1): that is every process one may signal
        kill(holder.Process, SIGKILL);
    }
    if (holder.Child > 0) {
        waitpid(holder.Child, nullptr, 0);
    }
}

TEST_F(ReplaceFile, OnlyTemporaryFilesThatNoLiveWriterHoldsAreRemoved) {
    const fs::path target = File("f.rtf");
    WriteFile(target, "old");
    const auto temporary = [&](const char* suffix) {
        const fs::path path = File((std::string(".f.rtf.tavik-") + suffix).c_str());
        WriteFile(path, "left");
        return path;
    };
    temporary("Dead01");
    temporary("Dead02");
    const int mine = HoldLikeAWriter(temporary("Mine01"));
    const Holder other = StartHolder(temporary("Other1"), false);
    const Holder namespaced = StartHolder(temporary("Nspace"), geteuid() == 0);
    ASSERT_GT(other.Process, 0);
    ASSERT_GT(namespaced.Process, 0);
    if (geteuid() == 0) {
        EXPECT_EQ(namespaced.Said, '1') << "the holder is not in a PID namespace of its own";
    }
    // Look-alikes: other lengths, other characters, another file's, a link, a folder.
    const std::vector<std::string> lookalikes = {
        ".f.rtf.tavik-12345", ".f.rtf.tavik-1234567", ".f.rtf.tavik-ab.def", ".g.rtf.tavik-abcdef",
        "f.rtf.tavik-abcdef", ".f.rtf.tavik-Linked",  ".f.rtf.tavik-Folder"};
    for (const std::string& name : lookalikes) {
        if (name == ".f.rtf.tavik-Linked") {
            fs::create_symlink("f.rtf", File(name.c_str()));
        } else if (name == ".f.rtf.tavik-Folder") {
            fs::create_directory(File(name.c_str()));
        } else {
            WriteFile(File(name.c_str()), "x");
        }
    }
    std::vector<std::string> kept = lookalikes;
    kept.insert(kept.end(),
                {"f.rtf", ".f.rtf.tavik-Mine01", ".f.rtf.tavik-Other1", ".f.rtf.tavik-Nspace"});
    std::sort(kept.begin(), kept.end());

    ASSERT_TRUE(Replace(target, "new").Committed);
    EXPECT_EQ(Left(), kept) << "the dead writers' files went; the live ones' stayed";
    EXPECT_EQ(ReadFile(target), "new");

    close(mine);
    Stop(other);
    Stop(namespaced);
    RemoveStaleReplacements(target.c_str());
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [](const std::string& name) {
                                  return name == ".f.rtf.tavik-Mine01" ||
                                         name == ".f.rtf.tavik-Other1" ||
                                         name == ".f.rtf.tavik-Nspace";
                              }),
               kept.end());
    EXPECT_EQ(Left(), kept) << "once their writers ended";
    EXPECT_TRUE(fs::is_symlink(File(".f.rtf.tavik-Linked")));
}

// Where the file system has no O_TMPFILE, the new file is named from the start; a cleaner that
// takes it for a leftover before its writer locks it costs only another name.
TEST_F(ReplaceFile, WithoutUnnamedFilesTheNewFileIsNamedAndLocked) {
    const fs::path target = File("f.rtf");
    WriteFile(target, "old");
    RefuseUnnamedFiles(true);
    ASSERT_TRUE(BeginReplacement(Replacement, target.c_str(), Durable));
    const std::string named = fs::path(Replacement.Temporary).filename().string();
    EXPECT_EQ(named.rfind(".f.rtf.tavik-", 0), 0u) << named;
    EXPECT_EQ(Left(), (std::vector<std::string>{named, "f.rtf"}));
    RemoveStaleReplacements(target.c_str());
    EXPECT_EQ(Left(), (std::vector<std::string>{named, "f.rtf"})) << "held by its writer";
    WriteReplacement(Replacement, "new", 3);
    ASSERT_TRUE(CommitReplacement(Replacement));
    EXPECT_EQ(Left(), std::vector<std::string>{"f.rtf"});
    EXPECT_EQ(ReadFile(target), "new");

    RemoveNextCreatedFile();
    const ino_t before = Inode(target);
    const Outcome outcome = Replace(target, "newer");
    ASSERT_TRUE(outcome.Committed);
    EXPECT_EQ(outcome.Method, ReplaceByRename) << "the new file lost its name and went unseen";
    EXPECT_NE(Inode(target), before);
    EXPECT_EQ(ReadFile(target), "newer");
    EXPECT_EQ(Left(), std::vector<std::string>{"f.rtf"});

    // Abandoned, and written in place (a folder it may not change is as a second link here).
    fs::create_hard_link(target, File("g.rtf"));
    ASSERT_TRUE(Replace(target, "in place").Committed);
    EXPECT_EQ(ReadFile(File("g.rtf")), "in place");
    ASSERT_TRUE(BeginReplacement(Replacement, target.c_str(), Durable));
    AbandonReplacement(Replacement);
    EXPECT_EQ(Left(), (std::vector<std::string>{"f.rtf", "g.rtf"}));
    EXPECT_TRUE(Names(Scratch).empty());
}

// Root may rename over any file and give it any owner, yet in a sticky folder another user's
// file is written in place all the same: the rule is the folder's, not the writer's power.
TEST_F(ReplaceFile, InAStickyFolderOnlyTheWritersOwnFileIsRenamed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may write another user's file in a sticky folder";
    }
    fs::permissions(Folder / "files", fs::perms(01777));
    const fs::path theirs = File("theirs.rtf");
    const fs::path mine = File("mine.rtf");
    WriteFile(theirs, "old");
    WriteFile(mine, "old");
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    const ino_t before = Inode(theirs);
    EXPECT_EQ(Replace(theirs, "new").Method, ReplaceInPlace);
    EXPECT_EQ(Inode(theirs), before);
    struct stat info = {};
    ASSERT_EQ(stat(theirs.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(ReadFile(theirs), "new");
    EXPECT_EQ(Replace(mine, "new").Method, ReplaceByRename);
}

// Paths that name more than a file: a process's descriptor, a name too long for the
// temporary name's suffix, a file this writer may write but not read.
TEST_F(ReplaceFile, DescriptorsLongNamesAndWriteOnlyFiles) {
    // The standard output sent to a file: through a link to its descriptor, as /dev/stdout is
    // one, that file is written in place. (The link is the test's own: a fault that renamed
    // over the link itself must not reach the system's /dev.)
    const fs::path output = File("out.rtf");
    WriteFile(output, "old");
    const ino_t inode = Inode(output);
    fs::create_symlink("/proc/self/fd/1", File("stdout"));
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(output.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(dup2(fd, STDOUT_FILENO), 0);
    close(fd);
    const Outcome outcome = Replace(File("stdout"), "through the descriptor");
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_TRUE(outcome.Committed);
    EXPECT_EQ(outcome.Method, ReplaceInPlace);
    EXPECT_EQ(ReadFile(output), "through the descriptor");
    EXPECT_EQ(Inode(output), inode);

    const std::string longest(255, 'n');
    const fs::path target = File(longest.c_str());
    WriteFile(target, "old");
    StartTrace();
    ASSERT_TRUE(Replace(target, "new").Committed);
    const std::vector<std::string> calls = Trace();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "rename"), calls.end()) << "renamed";
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_TRUE(fs::is_symlink(File("stdout")));
    EXPECT_EQ(Left(), (std::vector<std::string>{longest, "out.rtf", "stdout"}));

    const fs::path writeOnly = File("w.rtf");
    WriteFile(writeOnly, "old");
    fs::permissions(writeOnly, fs::perms(0200));
    const pid_t child = fork();
    if (child == 0) {
        // Not root, whom permissions do not stop; the folder is not nobody's.
        if (geteuid() == 0 && (chown(writeOnly.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 ||
                               setuid(65534) != 0)) {
            _exit(10);
        }
        _exit(Replace(writeOnly, "new").Committed ? 0 : 11);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (geteuid() == 0) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a file one may write is written";
        fs::permissions(writeOnly, fs::perms(0600));
        EXPECT_EQ(ReadFile(writeOnly), "new");
    }
}

} // namespace
