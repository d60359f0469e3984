/*
 * Moves whole buffers through POSIX calls that may be interrupted or handle fewer bytes than
 * asked, so both loops retry on EINTR and resume where the last call stopped. The reader hands
 * over its buffer only after seeing end of file; the folder flush reports no failure.
 */
#include "files/whole_file_posix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ReadWholeFile(const char* path, size_t largest, char** bytes, size_t* size, int* missing) {
    *bytes = nullptr;
    *size = 0;
    *missing = 0;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the type is checked
    // afterwards on the descriptor, so it describes the very file that is read.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return 0;
    }
    struct stat info;
    char* buffer = nullptr;
    size_t room = 0;
    size_t used = 0;
    int complete = 0;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<unsigned long long>(info.st_size) <= largest) {
        room = static_cast<size_t>(info.st_size) + 1; // one more: a file that grows is seen
        buffer = static_cast<char*>(std::malloc(room));
    }
    while (buffer != nullptr) {
        const ssize_t got = read(fd, buffer + used, room - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // Only a read of 0 proves the end: a 10-byte file gets room for 11, so a further read
            // still has space.
            complete = got == 0;
            break;
        }
        used += static_cast<size_t>(got);
        if (used == room) {
            break; // changed while being read: not trusted
        }
    }
    close(fd);
    if (!complete) {
        std::free(buffer);
        return 0;
    }
    *bytes = buffer;
    *size = used;
    return 1;
}

int WriteAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = write(fd, at, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return 0;
        }
        at += put;
        size -= static_cast<size_t>(put);
    }
    return 1;
}

void SyncFolderOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    char folder[4096] = ".";
    if (slash) {
        // The root keeps its slash: "/a" gives "/", "logs/a" gives "logs", and a bare "a" leaves
        // ".".
        const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
        if (length >= sizeof folder) {
            return;
        }
        std::memcpy(folder, path, length);
        folder[length] = '\0';
    }
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}
