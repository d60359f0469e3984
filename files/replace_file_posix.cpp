#include "files/replace_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Paths are the file system's bytes, taken as they are. The new catalogue is a hidden file
// beside the target (".NAME.XXXXXX"); rename puts it in place in one step.

namespace {

bool Fail(FileReplacement& file, int32_t stage, int error) {
    if (file.Failure.Stage == ReplaceStageNone) {
        file.Failure = {stage, error};
    }
    return false;
}

int Descriptor(const FileReplacement& file) {
    return static_cast<int>(file.Handle);
}

bool CopyPath(char (&out)[ReplacePathCapacity], const char* path) {
    const size_t length = std::strlen(path);
    if (length >= sizeof out) {
        return false;
    }
    std::memcpy(out, path, length + 1);
    return true;
}

// Where the name begins: after the last '/'.
size_t NameStart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<size_t>(slash - path) + 1 : 0;
}

// A target that is not a regular file (a device, a pipe, a link to nothing yet) is opened as
// the C runtime would open it: there is nothing to replace.
bool OpenInPlace(FileReplacement& file, const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, file.Options.NewFileMode);
    if (fd < 0) {
        return Fail(file, ReplaceStageCreate, errno);
    }
    file.Handle = fd;
    file.Method = ReplaceStreamed;
    return true;
}

unsigned NextRandom() {
    static unsigned long long state = 0;
    if (state == 0) {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        state = ((static_cast<unsigned long long>(getpid()) << 32) ^
                 static_cast<unsigned long long>(now.tv_nsec) ^
                 static_cast<unsigned long long>(now.tv_sec)) |
                1;
    }
    state ^= state << 13; // xorshift64
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned>(state >> 40);
}

// A new, unique file in the target's folder. Created with mode 0666 as the C runtime creates
// files, so the umask applies as it would to the target itself.
bool CreateTemporary(FileReplacement& file) {
    const size_t folder = NameStart(file.Target);
    const char* name = file.Target + folder;
    // A name may have 255 bytes; the dot and the suffix need 8.
    const int nameLength = static_cast<int>(std::strlen(name) < 240 ? std::strlen(name) : 240);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int n =
            std::snprintf(file.Temporary, sizeof file.Temporary, "%.*s.%.*s.%06x",
                          static_cast<int>(folder), file.Target, nameLength, name, NextRandom());
        if (n < 0 || static_cast<size_t>(n) >= sizeof file.Temporary) {
            file.Temporary[0] = '\0';
            return Fail(file, ReplaceStageCreate, ENAMETOOLONG);
        }
        const int fd =
            open(file.Temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file.Options.NewFileMode);
        if (fd >= 0) {
            file.Handle = fd;
            return true;
        }
        if (errno != EEXIST) {
            const int error = errno;
            file.Temporary[0] = '\0';
            return Fail(file, ReplaceStageCreate, error);
        }
    }
    file.Temporary[0] = '\0';
    return Fail(file, ReplaceStageCreate, EEXIST);
}

// The new file gets the permissions and, where this process may give them, the owner of the
// file it replaces.
void KeepOwnerAndMode(const FileReplacement& file) {
    struct stat old = {};
    if (stat(file.Target, &old) != 0 || !S_ISREG(old.st_mode)) {
        return;
    }
    if (fchown(Descriptor(file), old.st_uid, old.st_gid) != 0) {
        // Only the owner's own group may be given without privileges: keep what we can.
        (void)!fchown(Descriptor(file), static_cast<uid_t>(-1), old.st_gid);
    }
    (void)!fchmod(Descriptor(file), old.st_mode & 0777);
}

// A rename is durable once its folder is.
void SyncFolderOf(const char* path) {
    char folder[ReplacePathCapacity];
    const size_t length = NameStart(path);
    if (length == 0) {
        folder[0] = '.';
        folder[1] = '\0';
    } else {
        std::memcpy(folder, path, length);
        folder[length] = '\0';
    }
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}

void Reset(FileReplacement& file, const ReplaceOptions& options) {
    file.Options = options;
    file.Handle = -1;
    file.TargetHandle = -1;
    file.Method = ReplaceByRename;
    file.Standard = 0;
    file.Failure = {ReplaceStageNone, 0};
    file.Target[0] = '\0';
    file.Temporary[0] = '\0';
}

} // namespace

bool BeginReplacement(FileReplacement& file, const char* path, const ReplaceOptions& options) {
    Reset(file, options);
    if (*path == '\0') {
        return Fail(file, ReplaceStageCreate, ENOENT);
    }
    struct stat target = {};
    if (stat(path, &target) == 0) {
        if (S_ISDIR(target.st_mode)) {
            return Fail(file, ReplaceStageCreate, EISDIR);
        }
        if (!S_ISREG(target.st_mode)) {
            return OpenInPlace(file, path);
        }
        // Replaced only where it could be written to: a read-only file stays read-only.
        const int probe = open(path, O_WRONLY | O_CLOEXEC);
        if (probe < 0) {
            return Fail(file, ReplaceStageCreate, errno);
        }
        close(probe);
        // Replaced where it really is, so that a symbolic link stays a link.
        char resolved[PATH_MAX];
        if (!realpath(path, resolved)) {
            return Fail(file, ReplaceStageCreate, errno);
        }
        if (!CopyPath(file.Target, resolved)) {
            return Fail(file, ReplaceStageCreate, ENAMETOOLONG);
        }
    } else if (errno == ENOENT) {
        struct stat link = {};
        if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
            return OpenInPlace(file, path); // a link to a file still to be made
        }
        if (path[NameStart(path)] == '\0') {
            return Fail(file, ReplaceStageCreate, EISDIR); // "folder/": no file name
        }
        if (!CopyPath(file.Target, path)) {
            return Fail(file, ReplaceStageCreate, ENAMETOOLONG);
        }
    } else {
        return Fail(file, ReplaceStageCreate, errno);
    }
    return CreateTemporary(file);
}

bool BeginStandardOutput(FileReplacement& file) {
    Reset(file, {0, 0});
    file.Handle = STDOUT_FILENO;
    file.Method = ReplaceStreamed;
    file.Standard = 1;
    return true;
}

bool WriteReplacement(FileReplacement& file, const void* data, size_t count) {
    const char* bytes = static_cast<const char*>(data);
    if (file.Failure.Stage != ReplaceStageNone) {
        return false;
    }
    while (count > 0) {
        const ssize_t n = write(Descriptor(file), bytes, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Fail(file, ReplaceStageWrite, n < 0 ? errno : EIO);
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool CommitReplacement(FileReplacement& file) {
    if (file.Standard) {
        return file.Failure.Stage == ReplaceStageNone;
    }
    if (file.Failure.Stage != ReplaceStageNone) {
        AbandonReplacement(file);
        return false;
    }
    if (file.Method == ReplaceStreamed) {
        const int closed = close(Descriptor(file));
        file.Handle = -1;
        return closed == 0 || Fail(file, ReplaceStageWrite, errno);
    }
    KeepOwnerAndMode(file);
    // Every byte on the disk before the name moves: a crash cannot leave an empty catalogue.
    if (file.Options.Durable && fsync(Descriptor(file)) != 0) {
        Fail(file, ReplaceStageWrite, errno);
        AbandonReplacement(file);
        return false;
    }
    const int closed = close(Descriptor(file));
    file.Handle = -1;
    if (closed != 0) {
        Fail(file, ReplaceStageWrite, errno);
        AbandonReplacement(file);
        return false;
    }
    if (rename(file.Temporary, file.Target) != 0) {
        Fail(file, ReplaceStageReplace, errno);
        AbandonReplacement(file);
        return false;
    }
    file.Temporary[0] = '\0';
    if (file.Options.Durable) {
        SyncFolderOf(file.Target);
    }
    return true;
}

void AbandonReplacement(FileReplacement& file) {
    if (file.Standard) {
        return;
    }
    if (file.Handle >= 0) {
        close(Descriptor(file));
        file.Handle = -1;
    }
    if (file.Temporary[0] != '\0') {
        unlink(file.Temporary);
        file.Temporary[0] = '\0';
    }
}

void RemoveStaleReplacements(const char*) {}
