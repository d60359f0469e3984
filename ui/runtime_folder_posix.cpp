/*
 * Tries three places in order: an absolute XDG_RUNTIME_DIR, the session's folder under /run/user,
 * then a folder of its own under TMPDIR or /tmp, made if absent. The last two must pass
 * IsPrivateFolder; a refusal moves the search on from the second but ends it at the third. Nothing
 * is remembered between calls.
 */
#include "ui/runtime_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// snprintf returns the length the whole text needs without its terminator, so 15 bytes fit a
// capacity of 16 and 16 bytes count as cut.
bool Copy(const char* folder, char* out, size_t capacity) {
    return static_cast<size_t>(std::snprintf(out, capacity, "%s", folder)) < capacity;
}

// The folder itself (not a link to one), the user's, closed to the group and to others.
bool IsPrivateFolder(const char* folder, char* problem, size_t problemCapacity) {
    struct stat status;
    // lstat describes a link itself, so a link to a folder fails the S_ISDIR test below.
    if (lstat(folder, &status) != 0) {
        std::snprintf(problem, problemCapacity, "'%s': %s", folder, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        std::snprintf(problem, problemCapacity, "'%s' is not a folder", folder);
    } else if (status.st_uid != getuid()) {
        std::snprintf(problem, problemCapacity, "'%s' belongs to another user", folder);
    } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Mode 0750 leaves 0050 under the mask and is refused; 0700 leaves 0.
        std::snprintf(problem, problemCapacity, "'%s' is open to other users (mode %04o)", folder,
                      static_cast<unsigned>(status.st_mode & 07777));
    } else {
        return true;
    }
    return false;
}

} // namespace

bool FindRuntimeFolder(char* out, size_t capacity, char* problem, size_t problemCapacity) {
    problem[0] = '\0';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        if (Copy(runtime, out, capacity)) {
            return true;
        }
        std::snprintf(problem, problemCapacity, "XDG_RUNTIME_DIR is too long");
        return false;
    }
    const unsigned long uid = static_cast<unsigned long>(getuid());
    char folder[4096];
    std::snprintf(folder, sizeof folder, "/run/user/%lu", uid);
    // The reason is dropped, since a session folder that does not qualify only leads to the next
    // choice.
    char ignored[512];
    if (IsPrivateFolder(folder, ignored, sizeof ignored)) {
        return Copy(folder, out, capacity);
    }
    const char* temporary = std::getenv("TMPDIR");
    if (temporary == nullptr || temporary[0] != '/') {
        temporary = "/tmp";
    }
    if (static_cast<size_t>(std::snprintf(folder, sizeof folder, "%s/tavik-%lu", temporary, uid)) >=
        sizeof folder) {
        std::snprintf(problem, problemCapacity, "TMPDIR is too long");
        return false;
    }
    // EEXIST is the usual answer after the first start; the name may also be held by something
    // else, hence the check that follows.
    if (mkdir(folder, 0700) != 0 && errno != EEXIST) {
        std::snprintf(problem, problemCapacity, "cannot create '%s': %s", folder,
                      std::strerror(errno));
        return false;
    }
    if (!IsPrivateFolder(folder, problem, problemCapacity)) {
        return false;
    }
    if (Copy(folder, out, capacity)) {
        return true;
    }
    std::snprintf(problem, problemCapacity, "'%s' is too long", folder);
    return false;
}
