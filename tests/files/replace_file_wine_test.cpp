// The Windows replacement of a user's file, under Wine (and on Windows): each situation a
// file can be in, what comes out (content, attributes, the method) and that nothing is left;
// failures injected at each call; the order of the flushes; and what Wine's ReplaceFile does
// differently from Windows', which is why the backend asks before it renames.

#include "files/file_calls_recorded.h"
#include "files/replace_file.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include <windows.h>

namespace {

const std::string OldBytes = "the old catalogue";
const std::string NewBytes = "{\\rtf1 the new catalogue}";
const ReplaceOptions Durable = {0666, 1};

bool UnderWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// How an old file is replaced: by ReplaceFile, under Wine by one rename (whose ReplaceFile
// takes two, below).
std::string ReplaceCall() {
    return UnderWine() ? "SysMoveFile .t.rtf.tavik-* t.rtf replacing"
                       : "SysReplaceFile t.rtf .t.rtf.tavik-*";
}

// Paths in these tests are ASCII, so a narrow path is the ANSI one; every call takes the
// "\\?\" form, which folders longer than MAX_PATH need.
std::wstring Wide(const std::string& path) {
    return std::wstring(path.begin(), path.end());
}

std::wstring Long(const std::string& path) {
    return L"\\\\?\\" + Wide(path);
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD Attributes(const std::string& path) {
    return GetFileAttributesW(Long(path).c_str());
}

void Put(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

std::string ReadHandle(HANDLE file) {
    std::string bytes;
    char chunk[1 << 16];
    DWORD got = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        bytes.append(chunk, got);
    }
    return bytes;
}

// The file's bytes, or "<missing>".
std::string Read(const std::string& path) {
    const HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    const std::string bytes = ReadHandle(file);
    CloseHandle(file);
    return bytes;
}

// The names in a folder (a long-form path), sorted.
std::set<std::wstring> WideNames(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.insert(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// The names in a folder, sorted; the tests' own names are ASCII.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const std::wstring& name : WideNames(Long(folder))) {
        std::string narrow;
        for (const wchar_t c : name) {
            narrow += c < 0x80 ? static_cast<char>(c) : '?';
        }
        names.insert(narrow);
    }
    return names;
}

std::string Describe(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += " " + name;
    }
    return text;
}

void RemoveWideTree(const std::wstring& folder) {
    for (const std::wstring& name : WideNames(folder)) {
        const std::wstring path = folder + L"\\" + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveWideTree(path);
        } else {
            DeleteFileW(path.c_str());
        }
    }
    RemoveDirectoryW(folder.c_str());
}

void RemoveTree(const std::string& folder) {
    RemoveWideTree(Long(folder));
}

// Files of the temporary pattern in the user's temporary folder.
std::set<std::string> TemporariesInUserFolder() {
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    std::string narrow;
    for (const wchar_t* c = folder; *c; ++c) {
        narrow += static_cast<char>(*c);
    }
    std::set<std::string> ours;
    for (const std::string& name : Names(narrow.substr(0, narrow.size() - 1))) {
        if (name.find(".tavik-") != std::string::npos) {
            ours.insert(name);
        }
    }
    return ours;
}

HANDLE Hold(const std::string& path, DWORD access, DWORD share) {
    return CreateFileW(Long(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

struct Outcome {
    bool Done;
    ReplaceFailure Failure;
    int32_t Method;
};

Outcome Replace(const std::string& path, const std::string& bytes,
                const ReplaceOptions& options = Durable) {
    FileReplacement replacement;
    if (!BeginReplacement(replacement, path.c_str(), options)) {
        return {false, replacement.Failure, replacement.Method};
    }
    const bool written = WriteReplacement(replacement, bytes.data(), bytes.size());
    const bool done = written && CommitReplacement(replacement);
    if (!written) {
        AbandonReplacement(replacement);
    }
    return {done, replacement.Failure, replacement.Method};
}

class ReplaceFileTest : public testing::Test {
protected:
    void SetUp() override {
        char current[MAX_PATH];
        GetCurrentDirectoryA(sizeof current, current);
        folder = std::string(current) + "\\replace_file_wine_test_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(folder);
        ASSERT_TRUE(CreateDirectoryW(Long(folder).c_str(), nullptr));
        ClearRecordedCalls();
    }
    void TearDown() override {
        ClearRecordedCalls();
        RemoveTree(folder);
    }

    // A folder inside under whose full path has exactly length characters (at least two
    // more than under's).
    static std::string FolderOfLength(const std::string& under, size_t length) {
        std::string path = under;
        while (path.size() < length) {
            const size_t left = length - path.size() - 1; // after the separator
            path += "\\" + std::string(left > 200 ? std::min<size_t>(200, left - 2) : left, 'd');
            CreateDirectoryW(Long(path).c_str(), nullptr);
        }
        return path;
    }

    std::string folder;
};

// One situation of the target: made by Setup (which may hold a handle open, returned), then
// replaced with NewBytes.
struct Situation {
    const char* What;
    std::function<HANDLE(const std::string& folder, std::string& target)> Setup;
    ReplaceFailure Failure; // {} where the replacement is done
    int32_t Method;
    const char* Content;        // the target's afterwards: "new", "old", "<missing>", "" unread
    DWORD Attributes;           // the target's afterwards, of READONLY, HIDDEN and SYSTEM
    const char* HolderSees;     // what the held handle reads afterwards, where one is held
    std::set<std::string> Left; // the names in the folder afterwards
};

// "new" and "old" for the test's bytes, anything else as it is.
std::string Bytes(const std::string& name) {
    return name == "new" ? NewBytes : name == "old" ? OldBytes : name;
}

TEST_F(ReplaceFileTest, EachSituationKeepsWhatTheFileIsAndLeavesNothing) {
    const auto inFolder = [](const std::string& name) {
        return [name](const std::string& f, std::string& target) {
            target = f + "\\" + name;
            return INVALID_HANDLE_VALUE;
        };
    };
    const auto oldFile = [](DWORD attributes) {
        return [attributes](const std::string& f, std::string& target) {
            target = f + "\\t.rtf";
            Put(target, OldBytes);
            SetFileAttributesW(Long(target).c_str(), attributes);
            return INVALID_HANDLE_VALUE;
        };
    };
    const auto heldFile = [](DWORD access, DWORD share) {
        return [access, share](const std::string& f, std::string& target) {
            target = f + "\\t.rtf";
            Put(target, OldBytes);
            return Hold(target, access, share);
        };
    };
    // A second name for the file, held open by its other name.
    const auto linked = [](const std::string& f, std::string& target) {
        target = f + "\\t.rtf";
        Put(target, OldBytes);
        CreateHardLinkW(Long(f + "\\other.rtf").c_str(), Long(target).c_str(), nullptr);
        return Hold(f + "\\other.rtf", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    };
    // Temporary files of earlier runs: a dead writer's (any case), a live writer's, which it
    // holds without sharing deletion, and names that only look like them.
    const auto earlier = [](const std::string& f, std::string& target) {
        target = f + "\\t.rtf";
        Put(target, OldBytes);
        for (const char* name :
             {".t.rtf.tavik-dead01", ".T.RTF.tavik-Dead02", ".t.rtf.tavik-live01",
              ".t.rtf.tavik-short", ".t.rtf.tavik-toolong", ".u.rtf.tavik-other1",
              "t.rtf.tavik-nodot1", ".t.rtf.tavik-dead03.bak"}) {
            Put(f + "\\" + name, "earlier");
        }
        CreateDirectoryW(Long(f + "\\.t.rtf.tavik-folder").c_str(), nullptr);
        return Hold(f + "\\.t.rtf.tavik-live01", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    };
    const auto device = [](const std::string&, std::string& target) {
        target = "NUL";
        return INVALID_HANDLE_VALUE;
    };
    const DWORD read = GENERIC_READ, write = GENERIC_WRITE;
    const DWORD shareRW = FILE_SHARE_READ | FILE_SHARE_WRITE,
                shareAll = shareRW | FILE_SHARE_DELETE;
    const DWORD hidden = FILE_ATTRIBUTE_HIDDEN, system = FILE_ATTRIBUTE_SYSTEM;
    const DWORD readOnly = FILE_ATTRIBUTE_READONLY;
    const ReplaceFailure denied = {ReplaceStageCreate, ERROR_ACCESS_DENIED};
    const ReplaceFailure shared = {ReplaceStageCreate, ERROR_SHARING_VIOLATION};
    const ReplaceFailure noPath = {ReplaceStageCreate, ERROR_PATH_NOT_FOUND};
    const int32_t renamed = ReplaceByRename, inPlace = ReplaceInPlace;
    const auto viewer = heldFile(read, shareRW), writer = heldFile(read | write, shareRW);
    const auto viewerSharingDeletion = heldFile(read, shareAll);
    const auto exclusive = heldFile(read, FILE_SHARE_READ);
    const DWORD both = hidden | system;
    const Situation situations[] = {
        {"a missing file", inFolder("t.rtf"), {}, renamed, "new", 0, "", {"t.rtf"}},
        {"an old file", oldFile(0), {}, renamed, "new", 0, "", {"t.rtf"}},
        {"a hidden file", oldFile(hidden), {}, renamed, "new", hidden, "", {"t.rtf"}},
        {"hidden and system", oldFile(both), {}, renamed, "new", both, "", {"t.rtf"}},
        {"read-only: refused", oldFile(readOnly), denied, renamed, "old", readOnly, "", {"t.rtf"}},
        {"held by a viewer", viewer, {}, inPlace, "new", 0, "new", {"t.rtf"}},
        {"held sharing deletion", viewerSharingDeletion, {}, inPlace, "new", 0, "new", {"t.rtf"}},
        {"held by a writer", writer, {}, inPlace, "new", 0, "new", {"t.rtf"}},
        {"held, writing not shared", exclusive, shared, renamed, "old", 0, "old", {"t.rtf"}},
        {"a second link", linked, {}, inPlace, "new", 0, "new", {"other.rtf", "t.rtf"}},
        {"a missing folder", inFolder("missing\\t.rtf"), noPath, renamed, "<missing>", 0, "", {}},
        {"temporary files of earlier runs",
         earlier,
         {},
         renamed,
         "new",
         0,
         "earlier",
         {"t.rtf", ".t.rtf.tavik-live01", ".t.rtf.tavik-short", ".t.rtf.tavik-toolong",
          ".u.rtf.tavik-other1", "t.rtf.tavik-nodot1", ".t.rtf.tavik-dead03.bak",
          ".t.rtf.tavik-folder"}},
        {"the null device", device, {}, ReplaceStreamed, "", 0, "", {}},
    };
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.What);
        const std::string f = folder + "\\case";
        RemoveTree(f);
        ASSERT_TRUE(CreateDirectoryW(Long(f).c_str(), nullptr));
        std::string target;
        const HANDLE held = s.Setup(f, target);

        const Outcome outcome = Replace(target, NewBytes);
        EXPECT_EQ(outcome.Done, s.Failure.Stage == ReplaceStageNone);
        EXPECT_EQ(outcome.Failure.Stage, s.Failure.Stage);
        EXPECT_EQ(outcome.Failure.SystemError, s.Failure.SystemError);
        EXPECT_EQ(outcome.Method, s.Method);
        if (s.Content[0] != '\0') {
            EXPECT_EQ(Read(target), Bytes(s.Content));
        }
        if (Exists(target)) {
            EXPECT_EQ(Attributes(target) & (readOnly | hidden | system), s.Attributes)
                << std::hex << Attributes(target);
        }
        if (held != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(ReadHandle(held), Bytes(s.HolderSees));
            CloseHandle(held);
        }
        EXPECT_EQ(Names(f), s.Left) << Describe(Names(f));
        EXPECT_EQ(TemporariesInUserFolder(), std::set<std::string>{});
    }

    // A folder as the path, and with a closing separator.
    const std::string sub = folder + "\\sub";
    ASSERT_TRUE(CreateDirectoryW(Long(sub).c_str(), nullptr));
    for (const std::string& path : {sub, sub + "\\"}) {
        SCOPED_TRACE(path);
        const Outcome outcome = Replace(path, NewBytes);
        EXPECT_FALSE(outcome.Done);
        EXPECT_EQ(outcome.Failure.Stage, ReplaceStageCreate);
        EXPECT_EQ(outcome.Failure.SystemError,
                  static_cast<int32_t>(path == sub ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME));
        EXPECT_TRUE(Names(sub).empty()) << Describe(Names(sub));
    }
}

// The temporary name of a file in a long folder does not fit MAX_PATH, and a current folder
// may have characters that the ANSI code page cannot hold: both are replaced as any other.
TEST_F(ReplaceFileTest, LongFoldersAndACurrentFolderOutsideTheCodePage) {
    for (const size_t length : {200u, 246u, 247u, 252u, 253u, 400u, 1200u}) {
        SCOPED_TRACE("a folder of " + std::to_string(length) + " characters");
        const std::string base = folder + "\\long";
        ASSERT_TRUE(CreateDirectoryW(Long(base).c_str(), nullptr));
        const std::string f = FolderOfLength(base, length);
        ASSERT_EQ(f.size(), length);
        ASSERT_TRUE(Exists(f));
        const std::string target = f + "\\t.rtf";
        for (const bool old : {false, true}) {
            SCOPED_TRACE(old ? "an old file" : "a missing file");
            if (old) {
                Put(target, OldBytes);
                SetFileAttributesW(Long(target).c_str(), FILE_ATTRIBUTE_HIDDEN);
            }
            const Outcome outcome = Replace(target, NewBytes);
            EXPECT_TRUE(outcome.Done)
                << outcome.Failure.Stage << " " << outcome.Failure.SystemError;
            EXPECT_EQ(outcome.Method, ReplaceByRename);
            EXPECT_EQ(Read(target), NewBytes);
            EXPECT_EQ(Attributes(target) & FILE_ATTRIBUTE_HIDDEN, old ? FILE_ATTRIBUTE_HIDDEN : 0u);
            EXPECT_EQ(Names(f), std::set<std::string>{"t.rtf"}) << Describe(Names(f));
        }
        RemoveTree(base);
    }

    // "Zoë" is not in code page 932 (nor in every other code page): the ANSI functions would
    // turn the full path into another one.
    const std::wstring zoe = Long(folder) + L"\\Zo\u00EB";
    ASSERT_TRUE(CreateDirectoryW(zoe.c_str(), nullptr));
    wchar_t home[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, home);
    ASSERT_TRUE(SetCurrentDirectoryW(zoe.c_str()));
    const Outcome outcome = Replace("t.rtf", NewBytes);
    SetCurrentDirectoryW(home);
    EXPECT_TRUE(outcome.Done) << outcome.Failure.SystemError;
    const HANDLE written = CreateFileW((zoe + L"\\t.rtf").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(written, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadHandle(written), NewBytes);
    CloseHandle(written);
}

// A failure at each call that a replacement makes leaves the old file or the new one, whole,
// and nothing else.
struct Injected {
    const char* What;
    const char* Start;                             // "old", "missing", "held", "held large"
    std::vector<std::pair<std::string, int>> Fail; // calls to fail, and which of them
    int32_t Stage;                                 // ReplaceStageNone where it is done
    const char* Content;                           // "new", "old" or "<missing>"
};

TEST_F(ReplaceFileTest, AFailureAtAnyStepLeavesTheOldFileOrTheNewOne) {
    const std::string tmp = ".t.rtf.tavik-*";
    const int32_t none = ReplaceStageNone, create = ReplaceStageCreate;
    const int32_t write = ReplaceStageWrite, replace = ReplaceStageReplace;
    const Injected cases[] = {
        // An old file is then written in place from the user's temporary folder.
        {"creating the temporary file", "old", {{"SysCreateFile " + tmp, 1}}, none, "new"},
        {"creating it for a new file",
         "missing",
         {{"SysCreateFile " + tmp, 1}},
         create,
         "<missing>"},
        {"writing the new bytes", "old", {{"SysWriteFile " + tmp, 1}}, write, "old"},
        {"flushing them", "old", {{"SysFlushFileBuffers " + tmp, 1}}, write, "old"},
        {"flushing a new file", "missing", {{"SysFlushFileBuffers " + tmp, 1}}, write, "<missing>"},
        {"keeping the name", "old", {{"SysSetDeletePending " + tmp + " 0", 1}}, replace, "old"},
        {"moving a new file",
         "missing",
         {{"SysMoveFile " + tmp + " t.rtf", 1}},
         replace,
         "<missing>"},
        {"replacing: then in place", "old", {{ReplaceCall(), 1}}, none, "new"},
        {"replacing, then in place",
         "old",
         {{ReplaceCall(), 1}, {"SysWriteFile t.rtf", 1}},
         replace,
         "old"},
        {"keeping the old bytes", "held", {{"SysReadFile t.rtf", 1}}, replace, "old"},
        {"the first in-place write", "held", {{"SysWriteFile t.rtf", 1}}, replace, "old"},
        {"a later in-place write", "held", {{"SysWriteFile t.rtf", 2}}, replace, "old"},
        {"cutting to the new end", "held", {{"SysSetEndOfFile t.rtf", 1}}, replace, "old"},
        {"flushing in place", "held", {{"SysFlushFileBuffers t.rtf", 1}}, replace, "old"},
        {"writing over a large file", "held large", {{"SysWriteFile t.rtf", 2}}, replace, "old"},
    };
    // Larger than one copy block, so that an in-place write takes several.
    std::string newBytes = NewBytes;
    while (newBytes.size() < 200000) {
        newBytes += NewBytes;
    }
    std::string largeOld = OldBytes;
    while (largeOld.size() <= (16u << 20)) {
        largeOld += largeOld;
    }
    for (const Injected& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string f = folder + "\\case", target = f + "\\t.rtf";
        RemoveTree(f);
        ASSERT_TRUE(CreateDirectoryW(Long(f).c_str(), nullptr));
        const std::string start = c.Start;
        const std::string old = start == "held large" ? largeOld : OldBytes;
        HANDLE held = INVALID_HANDLE_VALUE;
        if (start != "missing") {
            Put(target, old);
        }
        if (start.rfind("held", 0) == 0) {
            held = Hold(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        }
        ClearRecordedCalls();
        for (const auto& failure : c.Fail) {
            FailCall(failure.first, failure.second, ERROR_DISK_FULL);
        }

        const Outcome outcome = Replace(target, newBytes);
        EXPECT_EQ(outcome.Done, c.Stage == ReplaceStageNone);
        EXPECT_EQ(outcome.Failure.Stage, c.Stage);
        if (!outcome.Done) {
            EXPECT_EQ(outcome.Failure.SystemError, static_cast<int32_t>(ERROR_DISK_FULL));
        }
        const std::string want = std::string(c.Content) == "new"   ? newBytes
                                 : std::string(c.Content) == "old" ? old
                                                                   : c.Content;
        const std::string got = Read(target);
        EXPECT_TRUE(got == want) << got.size() << " bytes, not " << want.size();
        if (held != INVALID_HANDLE_VALUE) {
            CloseHandle(held);
        }
        const std::set<std::string> left = Names(f);
        EXPECT_EQ(left, start == "missing" && !outcome.Done ? std::set<std::string>{}
                                                            : std::set<std::string>{"t.rtf"})
            << Describe(left);
        EXPECT_EQ(TemporariesInUserFolder(), std::set<std::string>{});
        const auto& calls = RecordedCalls();
        for (const auto& failure : c.Fail) {
            EXPECT_GE(std::count(calls.begin(), calls.end(), failure.first), failure.second)
                << failure.first << " was not called";
        }
    }
}

// Where the last call recorded as call is, or -1.
long LastIndexOf(const std::vector<std::string>& calls, const std::string& call) {
    const auto found = std::find(calls.rbegin(), calls.rend(), call);
    return found == calls.rend() ? -1 : static_cast<long>(calls.rend() - found) - 1;
}

std::string Listed(const std::vector<std::string>& calls) {
    std::string text;
    for (const std::string& call : calls) {
        text += "\n  " + call;
    }
    return text;
}

// The new bytes are on the disk before they take the target's name, or, in place, before the
// target is let go; a file whose damage is detected (a cache) is not flushed at all.
TEST_F(ReplaceFileTest, TheNewBytesAreFlushedBeforeTheyTakeTheTargetsPlace) {
    const std::string target = folder + "\\t.rtf";
    struct {
        const char* What;
        bool Old, HeldOpen;
        std::vector<std::string> Order; // each call's last time comes after the one before
    } cases[] = {
        // The writer holds the new file until it has the target's name; ReplaceFile must have
        // it alone, so there the writer lets go just before.
        {"a new file",
         false,
         false,
         {"SysWriteFile .t.rtf.tavik-*", "SysFlushFileBuffers .t.rtf.tavik-*",
          "SysSetDeletePending .t.rtf.tavik-* 0", "SysMoveFile .t.rtf.tavik-* t.rtf",
          "SysCloseHandle .t.rtf.tavik-*"}},
        {"an old file", true, false,
         UnderWine() ? std::vector<std::string>{"SysWriteFile .t.rtf.tavik-*",
                                                "SysFlushFileBuffers .t.rtf.tavik-*",
                                                "SysSetDeletePending .t.rtf.tavik-* 0",
                                                ReplaceCall(), "SysCloseHandle .t.rtf.tavik-*"}
                     : std::vector<std::string>{"SysWriteFile .t.rtf.tavik-*",
                                                "SysFlushFileBuffers .t.rtf.tavik-*",
                                                "SysSetDeletePending .t.rtf.tavik-* 0",
                                                "SysCloseHandle .t.rtf.tavik-*", ReplaceCall()}},
        {"in place",
         true,
         true,
         {"SysWriteFile t.rtf", "SysSetEndOfFile t.rtf", "SysFlushFileBuffers t.rtf",
          "SysCloseHandle t.rtf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        DeleteFileW(Long(target).c_str());
        if (c.Old) {
            Put(target, OldBytes);
        }
        const HANDLE held = c.HeldOpen
                                ? Hold(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE)
                                : INVALID_HANDLE_VALUE;
        ClearRecordedCalls();
        ASSERT_TRUE(Replace(target, NewBytes).Done);
        const std::vector<std::string> calls = RecordedCalls();
        for (size_t i = 0; i < c.Order.size(); ++i) {
            EXPECT_GE(LastIndexOf(calls, c.Order[i]), 0) << c.Order[i] << Listed(calls);
            if (i > 0) {
                EXPECT_LT(LastIndexOf(calls, c.Order[i - 1]), LastIndexOf(calls, c.Order[i]))
                    << c.Order[i - 1] << " before " << c.Order[i] << Listed(calls);
            }
        }

        ClearRecordedCalls();
        ASSERT_TRUE(Replace(target, NewBytes, {0666, 0}).Done);
        for (const std::string& call : RecordedCalls()) {
            EXPECT_NE(call.rfind("SysFlushFileBuffers", 0), 0u) << call;
        }
        if (held != INVALID_HANDLE_VALUE) {
            CloseHandle(held);
        }
    }
}

// Another run's cleanup removes only a temporary file that nobody has open: not a leftover
// that some program holds sharing everything (a viewer, a scanner), and not the new file of a
// writer at the moment it takes the target's name.
TEST_F(ReplaceFileTest, ACleanupTakesOnlyFilesThatNobodyHasOpen) {
    const std::string f = folder + "\\case", target = f + "\\t.rtf";
    const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    ASSERT_TRUE(CreateDirectoryW(Long(f).c_str(), nullptr));
    Put(f + "\\.t.rtf.tavik-dead01", "left");
    Put(f + "\\.t.rtf.tavik-seen01", "left");
    const HANDLE viewer = Hold(f + "\\.t.rtf.tavik-seen01", GENERIC_READ, shareAll);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    RemoveStaleReplacements(target.c_str());
    CloseHandle(viewer);
    EXPECT_EQ(Names(f), std::set<std::string>{".t.rtf.tavik-seen01"}) << Describe(Names(f));
    DeleteFileW(Long(f + "\\.t.rtf.tavik-seen01").c_str());

    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "an old file" : "a new file");
        DeleteFileW(Long(target).c_str());
        if (old) {
            Put(target, OldBytes);
        }
        ClearRecordedCalls();
        BeforeCall(old ? ReplaceCall() : "SysMoveFile .t.rtf.tavik-* t.rtf",
                   [&] { RemoveStaleReplacements(target.c_str()); });
        const Outcome outcome = Replace(target, NewBytes);
        const std::string got = Read(target);
        if (old && !UnderWine()) {
            // ReplaceFile has the new file alone: a cleanup in that moment costs the run, never
            // the old file.
            EXPECT_TRUE(outcome.Done ? got == NewBytes : got == OldBytes) << got;
        } else {
            EXPECT_TRUE(outcome.Done)
                << outcome.Failure.Stage << " " << outcome.Failure.SystemError;
            EXPECT_EQ(outcome.Method, ReplaceByRename);
            EXPECT_EQ(got, NewBytes);
        }
        EXPECT_EQ(Names(f), std::set<std::string>{"t.rtf"}) << Describe(Names(f));
    }
}

// Where Wine differs from Windows, each a rule that fails once Wine changes. Its ReplaceFile
// keeps no attributes, moves the old file aside to a file of its own first (a kill can leave
// no target), and renames over a file held sharing deletion: the backend gives its temporary
// file the target's attributes, renames it in one step under Wine, and writes a held target
// in place, so the program behaves alike on both.
TEST_F(ReplaceFileTest, WineDifferences) {
    if (!UnderWine()) {
        GTEST_SKIP() << "Windows' own ReplaceFile";
    }
    const std::string target = folder + "\\t.rtf", replacement = folder + "\\r.tmp";
    const auto replace = [&] {
        return ReplaceFileW(Long(target).c_str(), Long(replacement).c_str(), nullptr, 0, nullptr,
                            nullptr) != 0;
    };
    // Windows gives the new file the replaced file's attributes; Wine (8.0) keeps its own.
    Put(target, OldBytes);
    Put(replacement, NewBytes);
    SetFileAttributesW(Long(target).c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(replace());
    EXPECT_EQ(Attributes(target) & FILE_ATTRIBUTE_HIDDEN, 0u);
    SetFileAttributesW(Long(target).c_str(), FILE_ATTRIBUTE_NORMAL);

    // A target held sharing reading and writing: Wine fails with a sharing violation after
    // leaving an empty "rf….tmp" of its own beside it.
    Put(replacement, NewBytes);
    HANDLE held = Hold(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(replace());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
    std::set<std::string> names = Names(folder);
    const auto leftover = std::find_if(names.begin(), names.end(), [](const std::string& name) {
        return name.rfind("rf", 0) == 0 && name.size() > 6 &&
               name.substr(name.size() - 4) == ".tmp";
    });
    EXPECT_NE(leftover, names.end()) << Describe(names);

    // Held sharing deletion too: Wine renames over it, and the holder keeps the old bytes.
    Put(target, OldBytes);
    Put(replacement, NewBytes);
    held = Hold(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_TRUE(replace());
    EXPECT_EQ(ReadHandle(held), OldBytes);
    EXPECT_EQ(Read(target), NewBytes);
    CloseHandle(held);

    // Wine takes a wide path longer than MAX_PATH without the "\\?\" prefix, which Windows
    // refuses unless the program opts into long paths: under Wine the long folders above
    // pass without the prefix, which the backend gives every path for Windows' sake.
    std::wstring longFolder = Wide(folder);
    while (longFolder.size() < MAX_PATH + 40) {
        longFolder += L"\\" + std::wstring(100, L'w');
        ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr)) << GetLastError();
    }
}

} // namespace
