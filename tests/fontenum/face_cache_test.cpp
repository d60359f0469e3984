// The face cache: its bytes on their own, and the fontconfig enumeration through it over the
// generated test fonts (FONTCONFIG_FILE), kept under XDG_CACHE_HOME (the test's own folder).

#include "catalog/face_cache.h"
#include "catalog/face_cache_store.h"
#include "catalog/font_enum.h"
#include "fontenum/answer_text.h"
#include "support/file_bytes.h"
#include "support/held_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

// An I/O error of the disk on demand: while FailingInode names a file (with FailingDevice),
// every read of it fails with EIO. The readers' reads come through here, the program's own
// definitions of the C library's calls; the rest go on to the next definition.
namespace {
std::atomic<dev_t> FailingDevice{0};
std::atomic<ino_t> FailingInode{0};

bool ReadsFail(int fd) {
    struct stat status;
    return FailingInode != 0 && fstat(fd, &status) == 0 && status.st_ino == FailingInode &&
           status.st_dev == FailingDevice;
}

template <typename Call> Call Next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    if (ReadsFail(fd)) {
        errno = EIO;
        return -1;
    }
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return next(fd, buffer, count, offset);
}

extern "C" ssize_t preadv2(int fd, const struct iovec* parts, int count, off_t offset, int flags) {
    if (ReadsFail(fd)) {
        errno = EIO;
        return -1;
    }
    static const auto next =
        Next<ssize_t (*)(int, const struct iovec*, int, off_t, int)>("preadv2");
    return next(fd, parts, count, offset, flags);
}

namespace {

CachedFace Record(const char* path, int32_t index, const char* name, uint64_t inode) {
    CachedFace face = {};
    face.Path = path;
    face.Index = index;
    face.Stamp = {0x801, inode, 123456, 1700000000123456789, -5};
    if (name) {
        face.Reported = 1;
        std::strcpy(face.Face.Name, name);
        face.Face.PitchAndFamily = 0x31;
        face.Face.StyleRank = 3;
        face.Face.WeightDistance = 300;
        face.Face.FontType = 4;
        face.Face.CodePages = 0x80020001u;
        face.Face.LatinLetters = 1;
    }
    return face;
}

std::string Written(const std::vector<CachedFace>& faces, uint64_t key) {
    std::string bytes(FaceCacheLength(faces.data(), faces.size()), '\0');
    WriteFaceCache(faces.data(), faces.size(), key, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

long Parsed(const std::string& bytes, uint64_t key, std::vector<CachedFace>& faces) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const long count = FaceCacheRecordCount(data, bytes.size(), key);
    faces.resize(count > 0 ? static_cast<size_t>(count) : 1);
    return ParseFaceCache(data, bytes.size(), key, faces.data());
}

const std::string LongPath = "/fonts/" + std::string(FaceCacheLongestPath - 7, 'p');
const std::vector<CachedFace> Records = {
    Record("/fonts/a.ttc", 0, "\x82\x6c\x82\x72 Mincho", 7),         // code page 932 bytes
    Record("/fonts/a.ttc", 1, "1234567890123456789012345678901", 7), // the longest name
    Record("/fonts/b.ttf", 0, nullptr, 8),                           // not reported
    Record(LongPath.c_str(), 0, "Long", 9),
};

TEST(FaceCacheBytes, RecordsComeBackAsWritten) {
    const std::string bytes = Written(Records, 42);
    std::vector<CachedFace> back;
    ASSERT_EQ(Parsed(bytes, 42, back), 4);
    for (size_t i = 0; i < Records.size(); ++i) {
        const CachedFace& a = Records[i];
        const CachedFace& b = back[i];
        EXPECT_STREQ(a.Path, b.Path);
        EXPECT_EQ(a.Index, b.Index);
        EXPECT_TRUE(SameFileStamp(a.Stamp, b.Stamp));
        EXPECT_EQ(a.Reported, b.Reported);
        EXPECT_EQ(std::memcmp(&a.Face, &b.Face, sizeof a.Face), 0) << a.Face.Name;
    }
    std::vector<CachedFace> none;
    EXPECT_EQ(Parsed(Written({}, 42), 42, none), 0);
}

// A byte of the records changed, with the checksum mended to match: only the check of the
// record itself can refuse it.
std::string Mended(std::string bytes, size_t at, unsigned char value) {
    bytes[at] = static_cast<char>(value);
    const uint64_t hash = FaceCacheChecksum(
        reinterpret_cast<const unsigned char*>(bytes.data()) + 32, bytes.size() - 32);
    for (int i = 0; i < 8; ++i) {
        bytes[24 + i] = static_cast<char>(hash >> (8 * i));
    }
    return bytes;
}

std::string Flipped(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    return bytes;
}

TEST(FaceCacheBytes, AnythingButAnIntactCacheOfTheKeyIsRefused) {
    const std::string good = Written(Records, 42);
    const size_t first = 32;                  // the first record
    const size_t firstPath = first + 61 + 11; // after its name
    const size_t firstNotReported = firstPath + 13 + 61 + 31 + 13;
    struct Case {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the header", good.substr(0, 20)},
        {"cut in a record", good.substr(0, first + 70)},
        {"cut by one byte", good.substr(0, good.size() - 1)},
        {"a byte more", good + '\0'},
        {"a byte flipped", Flipped(good, first + 3)},
        {"another format", Mended(good, 7, 1)},
        {"more records than bytes", Mended(good, 16, 200)},
        {"a name longer than a face name", Mended(good, first + 57, 32)},
        {"a name in a face not reported", Mended(good, first + 56, 0)},
        {"letters neither held nor not", Mended(good, first + 60, 2)},
        {"a reported face without a name", Mended(good, first + 57, 0)},
        {"a face not reported with a family", Mended(good, firstNotReported + 54, 0x31)},
        {"a face not reported with letters", Mended(good, firstNotReported + 60, 1)},
        {"a path without its end", Mended(good, firstPath + 12, 'x')},
        {"a NUL within the name", Mended(good, first + 62, 0)},
        {"records out of order", Mended(good, first + 40, 5)},
    };
    for (const Case& c : cases) {
        std::vector<CachedFace> faces;
        EXPECT_EQ(Parsed(c.Bytes, 42, faces), -1) << c.What;
    }
    std::vector<CachedFace> faces;
    EXPECT_EQ(Parsed(good, 43, faces), -1) << "another build's key";
}

// ---- the enumeration through the cache ----

std::vector<std::string> Enumerate() {
    const uint8_t sets[] = {0, 2, 77, 128};
    std::vector<std::string> lines;
    EnumerateFonts(
        sets, 4,
        [](const FontAnswer& font, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(AnswerText(font));
            return 1;
        },
        &lines);
    FinishFontEnumeration(); // as a run does once its catalogue is written
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::filesystem::path CacheFile() {
    return std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "tavik" /
           "fontenum_face_cache_test.faces";
}

std::filesystem::path FontsFolder() {
    return std::filesystem::path(std::getenv("FONTCONFIG_FILE")).parent_path() / "fonts";
}

// The cache as stored, its records, and the bytes that hold them.
struct Stored {
    std::string Bytes;
    std::vector<CachedFace> Faces;
};

Stored ReadStored() {
    Stored stored = {ReadFile(CacheFile()), {}};
    const long count = Parsed(stored.Bytes, FaceCacheKey(), stored.Faces);
    stored.Faces.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return stored;
}

class FaceCacheRun : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(CacheFile().parent_path());
        Read = Enumerate(); // every file read: the answers that the cache must keep
        ASSERT_GT(Read.size(), 20u);
    }
    std::vector<std::string> Read;
};

TEST_F(FaceCacheRun, ARunKeepsWhatItReadAndTheNextAnswersTheSame) {
    const Stored first = ReadStored();
    ASSERT_GT(first.Faces.size(), 20u) << "no intact cache was stored";
    EXPECT_EQ(Enumerate(), Read);
    EXPECT_EQ(ReadFile(CacheFile()), first.Bytes) << "nothing changed, the same cache";
}

TEST_F(FaceCacheRun, ARecordCountsWhileItsFileIsUnchanged) {
    // The cache is told another name for script.ttf: that name is answered, so the file was
    // not read. Then the file's status changes (its times set to what they are: only the
    // change time moves), and the file's own name is back.
    Stored stored = ReadStored();
    const std::string script = (FontsFolder() / "script.ttf").string();
    bool found = false;
    for (CachedFace& face : stored.Faces) {
        if (script == face.Path) {
            std::strcpy(face.Face.Name, "Tavik Cached");
            found = true;
        }
    }
    ASSERT_TRUE(found);
    WriteFile(CacheFile(), Written(stored.Faces, FaceCacheKey()));
    std::vector<std::string> told = Read;
    for (std::string& line : told) {
        if (line == "0 4 42 0 Tavik Script") {
            line = "0 4 42 0 Tavik Cached";
        }
    }
    EXPECT_EQ(Sorted(Enumerate()), Sorted(told)); // the name decides the order

    struct stat status = {};
    ASSERT_EQ(stat(script.c_str(), &status), 0);
    const timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, script.c_str(), times, 0), 0);
    EXPECT_EQ(Enumerate(), Read);
    EXPECT_EQ(Enumerate(), Read) << "the record read again is kept";
}

// A file whose read failed (an I/O error, in any read of it) gives no answer in that run and
// no record in its cache: the next run reads it again and answers it.
TEST_F(FaceCacheRun, AFileWhoseReadFailedIsNeverCached) {
    const std::string script = (FontsFolder() / "script.ttf").string();
    struct stat status = {};
    ASSERT_EQ(stat(script.c_str(), &status), 0);
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "its record in the last cache, the file changed since"
                            : "no cache: every file read");
        if (cached) {
            const timespec times[2] = {status.st_atim, status.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, script.c_str(), times, 0), 0); // a new change time
        } else {
            std::filesystem::remove_all(CacheFile().parent_path());
        }
        FailingDevice = status.st_dev;
        FailingInode = status.st_ino;
        const std::vector<std::string> failed = Enumerate();
        FailingInode = 0;
        EXPECT_EQ(std::count(failed.begin(), failed.end(), "0 4 42 0 Tavik Script"), 0)
            << "the interposed reads did not fail";
        EXPECT_EQ(failed.size() + 1, Read.size());
        for (const CachedFace& face : ReadStored().Faces) {
            EXPECT_NE(script, face.Path) << "a record of the failed read was kept";
        }
        EXPECT_EQ(Enumerate(), Read);
    }
}

// XDG_CACHE_HOME counts only as an absolute path: a relative or empty one is ignored, as the
// base directory rules say, and the cache goes to $HOME/.cache (here a folder of the test's).
TEST_F(FaceCacheRun, ARelativeOrEmptyCacheHomeIsIgnored) {
    const std::filesystem::path work =
        std::filesystem::path(std::getenv("XDG_CACHE_HOME")).parent_path() / "relative-home";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "cwd");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string cacheHome = std::getenv("XDG_CACHE_HOME");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(work / "cwd");
    setenv("HOME", (work / "home").c_str(), 1);
    for (const char* value : {"cache", "./cache", "", "~/cache"}) {
        SCOPED_TRACE(std::string("XDG_CACHE_HOME=") + value);
        std::filesystem::remove_all(work / "home");
        std::filesystem::create_directory(work / "home");
        setenv("XDG_CACHE_HOME", value, 1);
        EXPECT_EQ(Enumerate(), Read);
        EXPECT_TRUE(std::filesystem::is_regular_file(
            work / "home/.cache/tavik/fontenum_face_cache_test.faces"));
        EXPECT_TRUE(std::filesystem::is_empty(work / "cwd")) << "nothing relative to the folder";
    }
    std::filesystem::current_path(previous);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    std::filesystem::remove_all(work);
}

// Earlier builds left "<program>.faces.XXXXXX" behind when killed while they stored a cache,
// never locked: a store removes those of any program once nobody can still be writing them
// (unchanged for ten minutes), and nothing else.
TEST_F(FaceCacheRun, EarlierBuildsOldTemporaryFilesAreRemoved) {
    namespace fs = std::filesystem;
    const fs::path folder = CacheFile().parent_path();
    const struct {
        const char* Name;
        int Kind;       // 0 a file, 1 a symbolic link, 2 a folder
        int MinutesOld; // its modification time
        bool Removed;
    } cases[] = {
        {"fontenum_face_cache_test.faces.Ab3dE9", 0, 11, true},
        {"tavik-catalog.faces.zZ9yX8", 0, 600, true},
        {"tavik-catalog.faces.Fresh1", 0, 0, false}, // a writer may be at it
        {"tavik-catalog.faces.Young1", 0, 9, false},
        {"other.faces", 0, 600, false}, // another program's cache
        {"x.faces.abc12", 0, 600, false},
        {"x.faces.abc1234", 0, 600, false},
        {"x.faces.ab-c12", 0, 600, false},
        {".faces.abcdef", 0, 600, false},
        {"x.faces.Linked", 1, 600, false},
        {"x.faces.Folder", 2, 600, false},
        {".x.faces.tavik-abcdef", 0, 600, false}, // this build's: its own program clears it
    };
    for (const auto& c : cases) {
        const fs::path path = folder / c.Name;
        if (c.Kind == 0) {
            WriteFile(path, "left");
        } else if (c.Kind == 1) {
            fs::create_symlink("other.faces", path);
        } else {
            fs::create_directory(path);
        }
        const timespec when = {std::time(nullptr) - 60 * c.MinutesOld, 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << c.Name;
    }
    fs::remove(CacheFile()); // so that the run stores one
    EXPECT_EQ(Enumerate(), Read);
    EXPECT_TRUE(fs::is_regular_file(CacheFile()));
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.Name)), !c.Removed) << c.Name;
    }
}

// A run that finds the cache current stores nothing, yet clears what a store killed between
// naming and renaming its file left (unlocked), as a store would: the fonts may never change
// again, and the file would stay for good.
TEST_F(FaceCacheRun, ARunThatStoresNothingStillClearsWhatKilledStoresLeft) {
    namespace fs = std::filesystem;
    const fs::path folder = CacheFile().parent_path();
    const std::string stored = ReadFile(CacheFile());
    ASSERT_FALSE(stored.empty());
    const struct {
        const char* What;
        const char* Name;
        bool Held; // by a live writer's lock
        int MinutesOld;
        bool Removed;
    } cases[] = {
        {"a killed store's", ".fontenum_face_cache_test.faces.tavik-Killed", false, 0, true},
        {"a live store's", ".fontenum_face_cache_test.faces.tavik-Live01", true, 0, false},
        {"an earlier build's, old", "fontenum_face_cache_test.faces.Ab3dE9", false, 11, true},
        {"an earlier build's, young", "fontenum_face_cache_test.faces.Young1", false, 9, false},
    };
    std::vector<int> holds;
    for (const auto& c : cases) {
        const fs::path path = folder / c.Name;
        WriteFile(path, "left");
        const timespec when = {std::time(nullptr) - 60 * c.MinutesOld, 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << c.Name;
        if (c.Held) {
            holds.push_back(HoldLikeAWriter(path));
        }
    }
    EXPECT_EQ(Enumerate(), Read);
    EXPECT_EQ(ReadFile(CacheFile()), stored) << "the cache was current: nothing stored";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(fs::exists(folder / c.Name), !c.Removed) << c.Name;
        fs::remove(folder / c.Name);
    }
    for (const int fd : holds) {
        close(fd);
    }
}

TEST_F(FaceCacheRun, ADamagedOrMissingCacheCostsOnlyTime) {
    const std::string intact = ReadFile(CacheFile());
    struct Case {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"cut", intact.substr(0, intact.size() / 2)},
        {"garbage", std::string(4096, '\x5a')},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        WriteFile(CacheFile(), c.Bytes);
        EXPECT_EQ(Enumerate(), Read) << c.What;
        EXPECT_EQ(ReadFile(CacheFile()), intact) << c.What << ": stored anew";
    }
    // A cache folder that cannot be made (its parent is a file): nothing is kept.
    const std::string home = std::getenv("XDG_CACHE_HOME");
    const std::string blocked = home + "/tavik/not-a-folder";
    WriteFile(blocked, "x");
    setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
    EXPECT_EQ(Enumerate(), Read);
    setenv("XDG_CACHE_HOME", home.c_str(), 1);
}

} // namespace
