// The face cache in the user's cache folder: $XDG_CACHE_HOME/tavik/<program>.faces (else
// ~/.cache/tavik/...), one file per program, replaced whole (files/replace_file.h). The
// key is the stamp of the running program's file: a new build or version starts afresh.

#include "catalog/face_cache_store.h"

#include "catalog/face_cache.h"
#include "files/replace_file.h"
#include "files/whole_file_posix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum { PathCapacity = 4096, LargestCache = 64 << 20 };

// Earlier builds wrote the cache through "<program>.faces.XXXXXX" (mkostemp, never locked) and
// renamed it at once; a killed run left that file here for good. Such a file is written in
// one go, so one unchanged for this long has no writer left (at worst a writer stopped for
// that long loses one cache write). Only this folder is ours to clear this way.
const time_t EarlierLeftoverAge = 10 * 60;
const char EarlierInfix[] = ".faces.";
enum { EarlierSuffixLength = 6 };

// The replacement's state is large; the cache is stored once a run.
FileReplacement CacheReplacement;

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The cache folder's path into out, and the length of its parent ($XDG_CACHE_HOME).
bool CacheFolder(char* out, size_t& parentLength) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    int written;
    if (IsAbsolute(xdg)) { // a relative or empty value is to be ignored
        written = std::snprintf(out, PathCapacity, "%s", xdg);
    } else {
        const char* home = std::getenv("HOME");
        if (!IsAbsolute(home)) {
            const passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (!IsAbsolute(home)) {
            return false;
        }
        written = std::snprintf(out, PathCapacity, "%s/.cache", home);
    }
    if (written <= 0 || written >= PathCapacity) {
        return false;
    }
    parentLength = static_cast<size_t>(written);
    return std::snprintf(out + written, PathCapacity - written, "/tavik") < PathCapacity - written;
}

// The cache file's path, named for the running program.
bool CacheFile(char* out, size_t& folderLength, size_t& parentLength) {
    char program[PathCapacity];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0 || !CacheFolder(out, parentLength)) {
        return false;
    }
    program[length] = '\0';
    const char* slash = std::strrchr(program, '/');
    const char* name = slash ? slash + 1 : program;
    folderLength = std::strlen(out);
    return name[0] != '\0' &&
           std::snprintf(out + folderLength, PathCapacity - folderLength, "/%s.faces", name) <
               static_cast<int>(PathCapacity - folderLength);
}

// Whether name is "<program>.faces.XXXXXX", the X's as mkostemp makes them.
bool IsEarlierTemporaryName(const char* name) {
    const size_t length = std::strlen(name);
    const size_t infix = sizeof EarlierInfix - 1;
    if (length <= infix + EarlierSuffixLength ||
        std::strncmp(name + length - EarlierSuffixLength - infix, EarlierInfix, infix) != 0) {
        return false;
    }
    for (const char* c = name + length - EarlierSuffixLength; *c != '\0'; ++c) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z'))) {
            return false;
        }
    }
    return true;
}

// Removes the earlier builds' temporary files from the cache folder once they are old enough.
void RemoveEarlierLeftovers(const char* folder) {
    DIR* entries = opendir(folder);
    if (entries == nullptr) {
        return;
    }
    const time_t oldest = std::time(nullptr) - EarlierLeftoverAge;
    while (const dirent* entry = readdir(entries)) {
        struct stat info;
        if (IsEarlierTemporaryName(entry->d_name) &&
            fstatat(dirfd(entries), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_mtime < oldest) {
            unlinkat(dirfd(entries), entry->d_name, 0);
        }
    }
    closedir(entries);
}

} // namespace

uint64_t FaceCacheKey() {
    struct stat program;
    if (stat("/proc/self/exe", &program) != 0) {
        return 0;
    }
    const uint64_t parts[] = {
        static_cast<uint64_t>(program.st_dev), static_cast<uint64_t>(program.st_ino),
        static_cast<uint64_t>(program.st_size), static_cast<uint64_t>(program.st_mtim.tv_sec),
        static_cast<uint64_t>(program.st_mtim.tv_nsec)};
    const uint64_t hash =
        FaceCacheChecksum(reinterpret_cast<const unsigned char*>(parts), sizeof parts);
    return hash != 0 ? hash : 1;
}

unsigned char* LoadFaceCache(size_t& length) {
    length = 0;
    char path[PathCapacity];
    size_t folderLength, parentLength;
    char* bytes = nullptr;
    int missing = 0;
    if (!CacheFile(path, folderLength, parentLength) ||
        !ReadWholeFile(path, LargestCache, &bytes, &length, &missing)) {
        return nullptr;
    }
    return reinterpret_cast<unsigned char*>(bytes);
}

void StoreFaceCache(const unsigned char* bytes, size_t length) {
    char path[PathCapacity];
    size_t folderLength, parentLength;
    if (!CacheFile(path, folderLength, parentLength)) {
        return;
    }
    // The folders, private to the user, where they are missing.
    path[parentLength] = '\0';
    mkdir(path, 0700);
    path[parentLength] = '/';
    path[folderLength] = '\0';
    mkdir(path, 0700);
    RemoveEarlierLeftovers(path);
    path[folderLength] = '/';

    // A cache torn by a crash fails its checksum: it needs no flush to the disk.
    const ReplaceOptions options = {0600, 0};
    if (BeginReplacement(CacheReplacement, path, options)) {
        WriteReplacement(CacheReplacement, bytes, length);
        CommitReplacement(CacheReplacement);
    }
}

void TidyFaceCache() {
    char path[PathCapacity];
    size_t folderLength, parentLength;
    if (!CacheFile(path, folderLength, parentLength)) {
        return;
    }
    path[folderLength] = '\0';
    RemoveEarlierLeftovers(path);
    path[folderLength] = '/';
    RemoveStaleReplacements(path);
}
