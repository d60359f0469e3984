/*
 * Stands between the program's file calls and the C library, so that a test can trace them and
 * make them fail. Each wrapper except the one for open records its call, then asks Fails whether
 * to return -1, and otherwise passes its arguments on unchanged. The open wrapper is steered by
 * two switches of its own and leaves no trace. Settings and trace are globals without a lock, and
 * they outlast a test unless ResetSystemCalls clears them.
 */
#include "tests/files/system_calls.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The linker sends each wrapped call of the program's own objects to __wrap_NAME, and
// __real_NAME to the C library's.
extern "C" {
ssize_t __real_write(int fd, const void* bytes, size_t count);
ssize_t __real_pwrite(int fd, const void* bytes, size_t count, off_t offset);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int __real_ftruncate(int fd, off_t length);
int __real_fallocate(int fd, int mode, off_t offset, off_t length);
int __real_open(const char* path, int flags, ...);
}

namespace {

struct Fault {
    int Countdown; // calls until the failing one; 0: none
    int Error;
};

// Indexed by SystemCall; CallKinds sizes the array, so a new kind must be listed before it.
Fault Faults[CallKinds];
bool Refusing = false;
bool RemovingNext = false;
bool Tracing = false;
std::vector<std::string> Calls;
std::vector<ino_t> Flushes;

void Record(const char* call) {
    if (Tracing) {
        Calls.emplace_back(call);
    }
}

// True when this call is the one to fail (errno set).
bool Fails(SystemCall call) {
    Fault& fault = Faults[call];
    // With a countdown of 2, the first call lowers it to 1 and goes through, the second reaches 0
    // and fails, and later calls find 0 and go through.
    if (fault.Countdown > 0 && --fault.Countdown == 0) {
        errno = fault.Error;
        return true;
    }
    return false;
}

} // namespace

void FailCall(SystemCall call, int nth, int error) {
    // Replaces a fault still pending for this kind; an nth of 0 disarms it.
    Faults[call] = {nth, error};
}

void RefuseUnnamedFiles(bool refuse) {
    Refusing = refuse;
}

void RemoveNextCreatedFile() {
    RemovingNext = true;
}

void ResetSystemCalls() {
    for (Fault& fault : Faults) {
        fault = {0, 0};
    }
    Refusing = RemovingNext = Tracing = false;
    Calls.clear();
    Flushes.clear();
}

void StartTrace() {
    Calls.clear();
    Flushes.clear();
    Tracing = true;
}

std::vector<std::string> Trace() {
    return Calls;
}

std::vector<ino_t> TracedFlushes() {
    return Flushes;
}

extern "C" {

ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
    Record("write");
    return Fails(CallWrite) ? -1 : __real_write(fd, bytes, count);
}

ssize_t __wrap_pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    Record("pwrite");
    return Fails(CallPwrite) ? -1 : __real_pwrite(fd, bytes, count, offset);
}

int __wrap_fsync(int fd) {
    struct stat info = {};
    // Recorded before Fails runs, so a call made to fail is in the trace too, and fstat cannot
    // overwrite the errno that Fails sets.
    Record(fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? "fsync folder" : "fsync file");
    if (Tracing) {
        Flushes.push_back(info.st_ino);
    }
    return Fails(CallFsync) ? -1 : __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to) {
    Record("rename");
    return Fails(CallRename) ? -1 : __real_rename(from, to);
}

int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    Record("link");
    return Fails(CallLinkat) ? -1 : __real_linkat(fromFolder, from, toFolder, to, flags);
}

int __wrap_ftruncate(int fd, off_t length) {
    Record("ftruncate");
    return Fails(CallFtruncate) ? -1 : __real_ftruncate(fd, length);
}

int __wrap_fallocate(int fd, int mode, off_t offset, off_t length) {
    Record("fallocate");
    return Fails(CallFallocate) ? -1 : __real_fallocate(fd, mode, offset, length);
}

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // O_TMPFILE shares bits with O_DIRECTORY, hence the comparison with the whole mask. Without
    // either flag the caller need not pass a mode, and reading one would be undefined.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (Refusing && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = __real_open(path, flags, mode);
    // O_CREAT with O_EXCL succeeds only if this call made the file, so an existing one is never
    // unlinked. The descriptor stays usable without the name.
    if (fd >= 0 && RemovingNext && (flags & O_CREAT) && (flags & O_EXCL)) {
        RemovingNext = false;
        unlink(path);
    }
    return fd;
}
}
