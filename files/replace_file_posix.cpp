#include "files/replace_file.h"

#include "files/whole_file_posix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Paths are the file system's bytes, taken as they are. The new bytes go to a file without a
// name (O_TMPFILE) in the target's folder, locked (an open file description lock, which ends
// with the writer however it ends). Only a rename needs a name: the file gets one,
// ".<name>.tavik-XXXXXX", just before it takes the target's place, so a writer killed while
// it writes leaves nothing. Where the file system has no O_TMPFILE, the file is named from
// the start, and locked before anyone may take it for a leftover.

namespace {

enum {
    LongestLinkChain = 40,        // as the kernel's own limit: more is a loop
    LongestName = 255,            // of a name in a folder
    SuffixLength = 6,             // the random part of a temporary name
    KeptInMemory = 8 << 20,       // old bytes up to this are kept in memory, more in a file
    CopyChunk = 64 << 10,         // bytes moved at once between files
    AttributeListLargest = 65536, // the kernel's own bound on a name list and on a value
};

const char TemporaryInfix[] = ".tavik-";

// The inode flags (chattr) that a user sets on a file and a rename would drop.
const int KeptInodeFlags = FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_COMPR_FL | FS_NOCOMP_FL |
                           FS_NOCOW_FL | FS_JOURNAL_DATA_FL;

bool Fail(FileReplacement& replacement, int32_t stage, int error) {
    if (replacement.Failure.Stage == ReplaceStageNone) {
        replacement.Failure = {stage, error != 0 ? error : EIO};
    }
    return false;
}

int Descriptor(intptr_t handle) {
    return static_cast<int>(handle);
}

void Close(intptr_t& handle) {
    if (handle >= 0) {
        close(Descriptor(handle));
        handle = -1;
    }
}

bool CopyPath(char (&out)[ReplacePathCapacity], const char* path) {
    const size_t length = std::strlen(path);
    if (length >= sizeof out) {
        return false;
    }
    std::memcpy(out, path, length + 1);
    return true;
}

// ---- names ----

// Where the name begins: after the last '/'.
size_t NameStart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<size_t>(slash - path) + 1 : 0;
}

// The folder of path: "." for a bare name, "/" for a name in the root.
void FolderOf(const char* path, char (&folder)[ReplacePathCapacity]) {
    size_t length = NameStart(path);
    if (length > 1) {
        --length; // without its last '/'
    }
    if (length == 0) {
        folder[0] = '.';
        length = 1;
    } else {
        std::memcpy(folder, path, length);
    }
    folder[length] = '\0';
}

// A process's descriptor seen as a file: opening it reaches whatever the descriptor holds
// (a file, a pipe, a terminal), which a rename would never reach.
bool IsDescriptorPath(const char* path) {
    return std::strncmp(path, "/proc/", 6) == 0 || std::strncmp(path, "/dev/fd/", 8) == 0;
}

// Follows the symbolic links from path to the file they lead to, which need not exist yet.
// 0, or the errno that stopped it. throughDescriptor is set where the way passes a process's
// descriptor (/dev/stdout, /proc/self/fd/N): then out is path itself, for the kernel to open.
int FollowLinks(const char* path, char (&out)[ReplacePathCapacity], bool& throughDescriptor) {
    throughDescriptor = false;
    char current[ReplacePathCapacity];
    if (!CopyPath(current, path)) {
        return ENAMETOOLONG;
    }
    for (int hop = 0; hop <= LongestLinkChain; ++hop) {
        if (IsDescriptorPath(current)) {
            throughDescriptor = true;
            return CopyPath(out, path) ? 0 : ENAMETOOLONG;
        }
        struct stat info;
        const bool found = lstat(current, &info) == 0;
        if (!found && errno != ENOENT) {
            return errno;
        }
        if (!found || !S_ISLNK(info.st_mode)) { // the file, or where it is to be
            std::memcpy(out, current, sizeof current);
            return 0;
        }
        char link[ReplacePathCapacity];
        const ssize_t length = readlink(current, link, sizeof link);
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof link)) {
            return length < 0 ? errno : ENAMETOOLONG;
        }
        link[length] = '\0';
        // A relative link is relative to the folder that holds it.
        const int folderLength = link[0] == '/' ? 0 : static_cast<int>(NameStart(current));
        char next[ReplacePathCapacity];
        if (std::snprintf(next, sizeof next, "%.*s%s", folderLength, current, link) >=
            static_cast<int>(sizeof next)) {
            return ENAMETOOLONG;
        }
        std::memcpy(current, next, sizeof next);
    }
    return ELOOP;
}

// ".<name>.tavik-" for the target's name, the name cut where the whole would not fit.
void TemporaryPrefix(const char* target, char (&prefix)[LongestName + 1]) {
    const char* name = target + NameStart(target);
    const int room = LongestName - 1 - (int(sizeof TemporaryInfix) - 1) - SuffixLength;
    std::snprintf(prefix, sizeof prefix, ".%.*s%s", room, name, TemporaryInfix);
}

bool IsSuffixCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void RandomSuffix(char* out) {
    static const char Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[SuffixLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long state = static_cast<unsigned long long>(now.tv_nsec) ^
                                   (static_cast<unsigned long long>(getpid()) << 32) ^
                                   reinterpret_cast<uintptr_t>(&now);
        for (unsigned char& byte : bytes) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            byte = static_cast<unsigned char>(state >> 56);
        }
    }
    for (int i = 0; i < SuffixLength; ++i) {
        out[i] = Alphabet[bytes[i] % (sizeof Alphabet - 1)];
    }
    out[SuffixLength] = '\0';
}

// The full path of a new temporary name beside the target into out.
bool TemporaryName(const char* target, char (&out)[ReplacePathCapacity]) {
    char folder[ReplacePathCapacity];
    FolderOf(target, folder);
    char prefix[LongestName + 1];
    TemporaryPrefix(target, prefix);
    char suffix[SuffixLength + 1];
    RandomSuffix(suffix);
    return std::snprintf(out, sizeof out, "%s/%s%s", folder, prefix, suffix) <
           static_cast<int>(sizeof out);
}

// ---- locks ----

// The whole file, for as long as this open file description lives.
bool Lock(int fd) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool HeldByAWriter(int fd) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// ---- leftovers ----

// Removes what killed writers left in folder: files named prefix and a random suffix that no
// live writer holds. Only a file found unlocked and still under its name goes.
void RemoveStaleIn(const char* folder, const char* prefix) {
    DIR* entries = opendir(folder);
    if (!entries) {
        return;
    }
    const size_t prefixLength = std::strlen(prefix);
    while (const dirent* entry = readdir(entries)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix, prefixLength) != 0 ||
            std::strlen(name) != prefixLength + SuffixLength) {
            continue;
        }
        bool ours = true;
        for (int i = 0; i < SuffixLength; ++i) {
            ours = ours && IsSuffixCharacter(name[prefixLength + i]);
        }
        const int fd = ours ? openat(dirfd(entries), name,
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                            : -1;
        if (fd < 0) {
            continue;
        }
        struct stat found = {};
        struct stat named = {};
        if (fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && !HeldByAWriter(fd) &&
            fstatat(dirfd(entries), name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == found.st_dev && named.st_ino == found.st_ino) {
            unlinkat(dirfd(entries), name, 0);
        }
        close(fd);
    }
    closedir(entries);
}

void RemoveStaleBeside(const char* target) {
    char folder[ReplacePathCapacity];
    FolderOf(target, folder);
    char prefix[LongestName + 1];
    TemporaryPrefix(target, prefix);
    RemoveStaleIn(folder, prefix);
}

// ---- temporary files ----

// Whether an O_TMPFILE file can later be given a name: through /proc, or with the
// privilege that links a descriptor itself.
bool CanNameDescriptor(int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return access(path, F_OK) == 0 || geteuid() == 0;
}

// A new file without a name in folder, locked; -1 with errno, EOPNOTSUPP where the file
// system has none (or it could not be named later, where mustBeNamed). On a file system
// without locks a file stays unlocked: a cleaner there takes nothing for a leftover.
int CreateUnnamed(const char* folder, uint32_t mode, bool mustBeNamed) {
    const int fd = open(folder, O_RDWR | O_TMPFILE | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        if (errno == EISDIR || errno == EINVAL) {
            errno = EOPNOTSUPP; // a kernel or a file system without O_TMPFILE
        }
        return -1;
    }
    if (mustBeNamed && !CanNameDescriptor(fd)) {
        close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    (void)Lock(fd);
    return fd;
}

// A new file named as a temporary file beside target, locked. Created first and locked
// after, so a cleaner may take it in between: a file that is not under its name once
// locked is dropped and another made.
int CreateNamed(const char* target, uint32_t mode, char (&name)[ReplacePathCapacity]) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!TemporaryName(target, name)) {
            errno = ENAMETOOLONG;
            break;
        }
        const int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(mode));
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        (void)Lock(fd);
        struct stat made = {};
        struct stat named = {};
        if (fstat(fd, &made) == 0 && stat(name, &named) == 0 && made.st_dev == named.st_dev &&
            made.st_ino == named.st_ino) {
            return fd;
        }
        close(fd); // a cleaner took it for a leftover before the lock
    }
    name[0] = '\0';
    return -1;
}

// The new bytes' file beside the target: without a name where it can be, else named.
bool CreateBeside(FileReplacement& replacement) {
    char folder[ReplacePathCapacity];
    FolderOf(replacement.Target, folder);
    int fd = CreateUnnamed(folder, replacement.Options.NewFileMode, true);
    if (fd < 0 && errno == EOPNOTSUPP) {
        fd =
            CreateNamed(replacement.Target, replacement.Options.NewFileMode, replacement.Temporary);
    }
    if (fd < 0) {
        return false;
    }
    replacement.Handle = fd;
    return true;
}

// Where new bytes wait that are written in place: $TMPDIR, else /tmp.
const char* TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && folder[0] == '/' ? folder : "/tmp";
}

// A file without a name for bytes that only wait (the new bytes of an in-place write, the
// old bytes kept); where the file system names every file, it is named and unlinked at once.
int CreateScratch() {
    const int fd = CreateUnnamed(TemporaryFolder(), 0600, false);
    if (fd >= 0 || errno != EOPNOTSUPP) {
        return fd;
    }
    char name[ReplacePathCapacity];
    char model[ReplacePathCapacity]; // named as the temporary files of a file "scratch" there
    if (std::snprintf(model, sizeof model, "%s/scratch", TemporaryFolder()) >=
        static_cast<int>(sizeof model)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int named = CreateNamed(model, 0600, name);
    if (named >= 0) {
        unlink(name);
    }
    return named;
}

// Gives the unnamed file its temporary name beside the target.
bool NameTemporary(FileReplacement& replacement) {
    if (replacement.Temporary[0] != '\0') {
        return true;
    }
    char descriptor[64];
    std::snprintf(descriptor, sizeof descriptor, "/proc/self/fd/%d",
                  Descriptor(replacement.Handle));
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!TemporaryName(replacement.Target, replacement.Temporary)) {
            errno = ENAMETOOLONG;
            break;
        }
        if (linkat(AT_FDCWD, descriptor, AT_FDCWD, replacement.Temporary, AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && linkat(Descriptor(replacement.Handle), "", AT_FDCWD,
                                       replacement.Temporary, AT_EMPTY_PATH) == 0)) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    replacement.Temporary[0] = '\0';
    return false;
}

// ---- what the file is ----

// The extended attributes' names of fd (NUL-separated, from malloc) and their length; an
// empty list where the file system has none. False when they cannot be read.
bool AttributeNames(int fd, char*& names, ssize_t& length) {
    names = nullptr;
    length = flistxattr(fd, nullptr, 0);
    if (length < 0) {
        length = 0;
        return errno == ENOTSUP;
    }
    if (length == 0) {
        return true;
    }
    names = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    length = names ? flistxattr(fd, names, static_cast<size_t>(length)) : -1;
    if (length < 0) { // it grew meanwhile, or no memory
        std::free(names);
        names = nullptr;
        length = 0;
        return false;
    }
    return true;
}

// One attribute's value into value (AttributeListLargest bytes); its length, or -1.
ssize_t AttributeValue(int fd, const char* name, char* value) {
    return fgetxattr(fd, name, value, AttributeListLargest);
}

// Gives to what each attribute of from that it may set (the ACL, user attributes, a security
// label where the policy allows).
void CopyAttributes(int from, int to) {
    char* names = nullptr;
    ssize_t length = 0;
    char* value = static_cast<char*>(std::malloc(AttributeListLargest));
    if (value && AttributeNames(from, names, length)) {
        for (const char* name = names; name < names + length; name += std::strlen(name) + 1) {
            const ssize_t size = AttributeValue(from, name, value);
            if (size >= 0) {
                (void)fsetxattr(to, name, value, static_cast<size_t>(size), 0);
            }
        }
    }
    std::free(names);
    std::free(value);
}

// Whether a and b have the same extended attributes with the same values, none more.
bool SameAttributes(int a, int b) {
    char* namesA = nullptr;
    char* namesB = nullptr;
    ssize_t lengthA = 0;
    ssize_t lengthB = 0;
    char* valueA = static_cast<char*>(std::malloc(AttributeListLargest));
    char* valueB = static_cast<char*>(std::malloc(AttributeListLargest));
    bool same = valueA && valueB && AttributeNames(a, namesA, lengthA) &&
                AttributeNames(b, namesB, lengthB) && lengthA == lengthB;
    // With lists of the same length, each name of a found in b with its value: the same set.
    for (const char* name = namesA; same && name < namesA + lengthA;
         name += std::strlen(name) + 1) {
        const ssize_t sizeA = AttributeValue(a, name, valueA);
        const ssize_t sizeB = AttributeValue(b, name, valueB);
        same = sizeA >= 0 && sizeA == sizeB &&
               std::memcmp(valueA, valueB, static_cast<size_t>(sizeA)) == 0;
    }
    std::free(namesA);
    std::free(namesB);
    std::free(valueA);
    std::free(valueB);
    return same;
}

// The inode flags of fd that a rename would drop; 0 where the file system has none.
int KeptFlags(int fd) {
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags & KeptInodeFlags : 0;
}

void CopyFlags(int from, int to) {
    int flags = 0;
    const int wanted = KeptFlags(from);
    if (wanted != KeptFlags(to) && ioctl(to, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = (flags & ~KeptInodeFlags) | wanted;
        (void)ioctl(to, FS_IOC_SETFLAGS, &flags);
    }
}

// Gives the new file (beside the target) what the target is, where this writer may, and
// tells whether it then carries all of it: owner, group, mode, extended attributes (the ACL
// and security labels among them) and inode flags, with a single link, in a folder where
// the rename is the writer's to make.
bool CarriesEverything(const FileReplacement& replacement) {
    const int target = Descriptor(replacement.TargetHandle);
    const int fresh = Descriptor(replacement.Handle);
    struct stat old = {};
    struct stat folder = {};
    char folderPath[ReplacePathCapacity];
    FolderOf(replacement.Target, folderPath);
    if (fstat(target, &old) != 0 || old.st_nlink != 1 || stat(folderPath, &folder) != 0 ||
        ((folder.st_mode & S_ISVTX) && old.st_uid != geteuid())) {
        return false;
    }
    struct stat now = {};
    if (fstat(fresh, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(fresh, old.st_uid, old.st_gid) != 0) {
        // Without privileges only a group of the writer's own can be given.
        (void)!fchown(fresh, static_cast<uid_t>(-1), old.st_gid);
    }
    CopyAttributes(target, fresh);
    (void)!fchmod(fresh, old.st_mode & 07777);
    CopyFlags(target, fresh);
    return fstat(fresh, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777) && SameAttributes(target, fresh) &&
           KeptFlags(fresh) == KeptFlags(target);
}

// Whether the regular file is one of the standard descriptors' (-o FILE >FILE): its name
// must stay on the file that the descriptor holds.
bool IsStandardDescriptorFile(const struct stat& file) {
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat standard = {};
        if (fstat(fd, &standard) == 0 && S_ISREG(standard.st_mode) &&
            standard.st_dev == file.st_dev && standard.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

// ---- in place ----

// Reads length bytes at offset, or fails (EIO where the file ends before them).
bool ReadAt(int fd, char* bytes, size_t length, off_t offset) {
    for (size_t done = 0; done < length;) {
        const ssize_t got = pread(fd, bytes + done, length - done, offset + off_t(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            errno = got == 0 ? EIO : errno;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteAt(int fd, const char* bytes, size_t length, off_t offset) {
    for (size_t done = 0; done < length;) {
        const ssize_t put = pwrite(fd, bytes + done, length - done, offset + off_t(done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            errno = put == 0 ? EIO : errno;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// Copies length bytes from offset 0 of from to offset 0 of to.
bool CopyBytes(int from, int to, off_t length) {
    char chunk[CopyChunk];
    for (off_t at = 0; at < length; at += CopyChunk) {
        const size_t part = length - at < CopyChunk ? size_t(length - at) : size_t(CopyChunk);
        if (!ReadAt(from, chunk, part, at) || !WriteAt(to, chunk, part, at)) {
            return false;
        }
    }
    return true;
}

// The target's bytes before the in-place write: in memory, or in a scratch file.
struct OldBytes {
    char* Memory;
    int File;
    off_t Length;
    bool Kept; // false: the target is not readable, nothing could be kept
};

bool KeepOldBytes(int target, OldBytes& old) {
    old = {nullptr, -1, 0, false};
    struct stat info = {};
    if (fstat(target, &info) != 0) {
        return false;
    }
    old.Length = info.st_size;
    if ((fcntl(target, F_GETFL) & O_ACCMODE) != O_RDWR) {
        return true; // a file this writer may write but not read
    }
    if (old.Length <= KeptInMemory) {
        old.Memory = static_cast<char*>(std::malloc(static_cast<size_t>(old.Length) + 1));
        if (!old.Memory) {
            errno = ENOMEM;
            return false;
        }
        if (!ReadAt(target, old.Memory, static_cast<size_t>(old.Length), 0)) {
            return false;
        }
    } else {
        old.File = CreateScratch();
        if (old.File < 0 || !CopyBytes(target, old.File, old.Length)) {
            return false;
        }
    }
    old.Kept = true;
    return true;
}

void ReleaseOldBytes(OldBytes& old) {
    std::free(old.Memory);
    if (old.File >= 0) {
        close(old.File);
    }
    old = {nullptr, -1, 0, false};
}

// Puts the old bytes back after a failed in-place write.
void PutBackOldBytes(int target, const OldBytes& old, bool durable) {
    if (!old.Kept) {
        return;
    }
    const bool back = old.Memory ? WriteAt(target, old.Memory, size_t(old.Length), 0)
                                 : CopyBytes(old.File, target, old.Length);
    if (back && ftruncate(target, old.Length) == 0 && durable) {
        (void)fsync(target);
    }
}

// Rewrites the target with the new bytes, from its start, cut to their length. The old
// bytes are kept first and put back if that fails; where the file must grow, its room is
// taken first, so a full disk or a size limit fails before any byte changes.
bool WriteInPlace(FileReplacement& replacement) {
    const int target = Descriptor(replacement.TargetHandle);
    const int fresh = Descriptor(replacement.Handle);
    struct stat info = {};
    OldBytes old = {nullptr, -1, 0, false}; // released below even when fstat fails first
    if (fstat(fresh, &info) != 0 || !KeepOldBytes(target, old)) {
        const int error = errno;
        ReleaseOldBytes(old);
        return Fail(replacement, ReplaceStageReplace, error);
    }
    const off_t length = info.st_size;
    rlimit limit = {};
    int refused = 0;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(length) > limit.rlim_cur) {
        refused = EFBIG;
    } else if (length > old.Length &&
               fallocate(target, FALLOC_FL_KEEP_SIZE, old.Length, length - old.Length) != 0 &&
               errno != EOPNOTSUPP && errno != ENOSYS) {
        refused = errno; // no room on the disk
    }
    if (refused != 0) {
        ReleaseOldBytes(old);
        return Fail(replacement, ReplaceStageReplace, refused);
    }
    const bool durable = replacement.Options.Durable != 0;
    if (CopyBytes(fresh, target, length) && ftruncate(target, length) == 0 &&
        (!durable || fsync(target) == 0)) {
        ReleaseOldBytes(old);
        return true;
    }
    const int error = errno;
    PutBackOldBytes(target, old, durable);
    ReleaseOldBytes(old);
    return Fail(replacement, ReplaceStageReplace, error);
}

// ---- rename ----

// Names the new file and renames it over the target. On failure no name is left.
bool RenameIntoPlace(FileReplacement& replacement) {
    if (!NameTemporary(replacement)) {
        return false;
    }
    if (rename(replacement.Temporary, replacement.Target) != 0) {
        const int error = errno;
        unlink(replacement.Temporary);
        replacement.Temporary[0] = '\0';
        errno = error;
        return false;
    }
    replacement.Temporary[0] = '\0';
    if (replacement.Options.Durable) {
        SyncFolderOf(replacement.Target);
    }
    return true;
}

// The target is a regular file: held open (written, and read for its old bytes), its new
// bytes beside it where a rename may follow, else in the temporary folder.
bool BeginExisting(FileReplacement& replacement, const struct stat& target,
                   bool throughDescriptor) {
    int fd = open(replacement.Target, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        fd = open(replacement.Target, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) {
        return Fail(replacement, ReplaceStageCreate, errno); // read-only: refused, as it is
    }
    replacement.TargetHandle = fd;
    if (!throughDescriptor && !IsStandardDescriptorFile(target)) {
        RemoveStaleBeside(replacement.Target);
        if (CreateBeside(replacement)) {
            return true;
        }
    }
    // A folder the writer may not change (or a descriptor's file): only in place.
    replacement.Method = ReplaceInPlace;
    replacement.Handle = CreateScratch();
    if (replacement.Handle < 0) {
        const int error = errno;
        Close(replacement.TargetHandle);
        return Fail(replacement, ReplaceStageCreate, error);
    }
    return true;
}

} // namespace

bool BeginReplacement(FileReplacement& replacement, const char* path,
                      const ReplaceOptions& options) {
    ClearReplacement(replacement, options);
    if (*path == '\0') {
        return Fail(replacement, ReplaceStageCreate, ENOENT);
    }
    bool throughDescriptor = false;
    const int followed = FollowLinks(path, replacement.Target, throughDescriptor);
    if (followed != 0) {
        return Fail(replacement, ReplaceStageCreate, followed);
    }
    struct stat target = {};
    if (stat(replacement.Target, &target) != 0) {
        if (errno != ENOENT || throughDescriptor) {
            return Fail(replacement, ReplaceStageCreate, errno);
        }
        if (replacement.Target[NameStart(replacement.Target)] == '\0') {
            return Fail(replacement, ReplaceStageCreate, EISDIR); // "folder/": no file name
        }
        // A new file (through a dangling link: the file it leads to).
        RemoveStaleBeside(replacement.Target);
        return CreateBeside(replacement) || Fail(replacement, ReplaceStageCreate, errno);
    }
    if (S_ISDIR(target.st_mode)) {
        return Fail(replacement, ReplaceStageCreate, EISDIR);
    }
    if (S_ISREG(target.st_mode)) {
        return BeginExisting(replacement, target, throughDescriptor);
    }
    // A device, a pipe: nothing to replace, the bytes go as they come.
    replacement.Method = ReplaceStreamed;
    replacement.Handle = open(replacement.Target, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return replacement.Handle >= 0 || Fail(replacement, ReplaceStageCreate, errno);
}

bool BeginStandardOutput(FileReplacement& replacement) {
    ClearReplacement(replacement, {0, 0});
    replacement.Handle = STDOUT_FILENO;
    replacement.Method = ReplaceStreamed;
    replacement.Standard = 1;
    return true;
}

bool WriteReplacement(FileReplacement& replacement, const void* data, size_t count) {
    if (replacement.Failure.Stage != ReplaceStageNone) {
        return false;
    }
    errno = 0;
    return WriteAll(Descriptor(replacement.Handle), data, count) ||
           Fail(replacement, ReplaceStageWrite, errno);
}

bool CommitReplacement(FileReplacement& replacement) {
    if (replacement.Failure.Stage != ReplaceStageNone) {
        AbandonReplacement(replacement);
        return false;
    }
    if (replacement.Method == ReplaceStreamed) {
        if (replacement.Standard) {
            return true;
        }
        const int closed = close(Descriptor(replacement.Handle));
        replacement.Handle = -1;
        return closed == 0 || Fail(replacement, ReplaceStageWrite, errno);
    }
    if (replacement.Method == ReplaceByRename && replacement.TargetHandle >= 0 &&
        !CarriesEverything(replacement)) {
        replacement.Method = ReplaceInPlace;
    }
    if (replacement.Method == ReplaceByRename) {
        // Every byte on the disk before the name moves: a crash cannot leave an empty file.
        if (replacement.Options.Durable && fsync(Descriptor(replacement.Handle)) != 0) {
            Fail(replacement, ReplaceStageWrite, errno);
            AbandonReplacement(replacement);
            return false;
        }
        if (RenameIntoPlace(replacement)) {
            AbandonReplacement(replacement); // closes what is left open; nothing to remove
            return true;
        }
        if (replacement.TargetHandle < 0) { // a new file, which only a name can make
            Fail(replacement, ReplaceStageReplace, errno);
            AbandonReplacement(replacement);
            return false;
        }
        replacement.Method = ReplaceInPlace; // the rename was refused: the file itself may be
    }
    const bool written = WriteInPlace(replacement);
    AbandonReplacement(replacement);
    return written;
}

void AbandonReplacement(FileReplacement& replacement) {
    if (replacement.Standard) {
        return;
    }
    // A named temporary file goes while it is still locked: no cleaner sees it unheld.
    if (replacement.Temporary[0] != '\0') {
        unlink(replacement.Temporary);
        replacement.Temporary[0] = '\0';
    }
    Close(replacement.Handle);
    Close(replacement.TargetHandle);
}

void RemoveStaleReplacements(const char* path) {
    char target[ReplacePathCapacity];
    bool throughDescriptor = false;
    if (*path != '\0' && FollowLinks(path, target, throughDescriptor) == 0 && !throughDescriptor) {
        RemoveStaleBeside(target);
    }
}
