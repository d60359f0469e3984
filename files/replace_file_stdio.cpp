#include "files/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// A file replaced through the standard library alone, for the portable build: the new bytes
// go to "PATH.N.tmp" beside the target, renamed over it once closed. It neither keeps the
// replaced file's owner, permissions or links nor forces the bytes to the disk, and writes
// nothing in place but devices and pipes; the platform backends do all of that.

namespace {

bool Fail(FileReplacement& replacement, int32_t stage, int error) {
    if (replacement.Failure.Stage == ReplaceStageNone) {
        replacement.Failure = {stage, error};
    }
    return false;
}

std::FILE* Stream(const FileReplacement& replacement) {
    return reinterpret_cast<std::FILE*>(replacement.Handle);
}

bool Open(FileReplacement& replacement, const char* path, const char* mode) {
    errno = 0;
    std::FILE* stream = std::fopen(path, mode);
    if (!stream) {
        return Fail(replacement, ReplaceStageCreate, errno);
    }
    replacement.Handle = reinterpret_cast<intptr_t>(stream);
    return true;
}

} // namespace

bool BeginReplacement(FileReplacement& replacement, const char* path,
                      const ReplaceOptions& options) {
    ClearReplacement(replacement, options);
    const size_t length = std::strlen(path);
    if (length == 0) {
        return Fail(replacement, ReplaceStageCreate, ENOENT);
    }
    if (length + 16 > sizeof replacement.Target) {
        return Fail(replacement, ReplaceStageCreate, ENAMETOOLONG);
    }
    std::memcpy(replacement.Target, path, length + 1);

    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) {
        return Fail(replacement, ReplaceStageCreate, EISDIR);
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        replacement.Method = ReplaceStreamed; // a device or a pipe: nothing to replace
        return Open(replacement, path, "wb");
    }
    if (std::filesystem::exists(status)) {
        // Replaced only where it could be written to.
        if (!Open(replacement, path, "r+b")) {
            return false;
        }
        std::fclose(Stream(replacement));
        replacement.Handle = -1;
    }
    for (int n = 0; n < 100; ++n) {
        std::snprintf(replacement.Temporary, sizeof replacement.Temporary, "%s.%d.tmp", path, n);
        errno = 0;
        if (std::FILE* stream = std::fopen(replacement.Temporary, "wbx")) {
            replacement.Handle = reinterpret_cast<intptr_t>(stream);
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    const int reason = errno;
    replacement.Temporary[0] = '\0';
    return Fail(replacement, ReplaceStageCreate, reason);
}

bool BeginStandardOutput(FileReplacement& replacement) {
    ClearReplacement(replacement, {0, 0});
    replacement.Handle = reinterpret_cast<intptr_t>(stdout);
    replacement.Method = ReplaceStreamed;
    replacement.Standard = 1;
    return true;
}

bool WriteReplacement(FileReplacement& replacement, const void* bytes, size_t count) {
    if (replacement.Failure.Stage != ReplaceStageNone) {
        return false;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, count, Stream(replacement)) != count) {
        return Fail(replacement, ReplaceStageWrite, errno);
    }
    return true;
}

bool CommitReplacement(FileReplacement& replacement) {
    if (replacement.Failure.Stage != ReplaceStageNone) {
        AbandonReplacement(replacement);
        return false;
    }
    errno = 0;
    if (replacement.Standard) {
        return std::fflush(Stream(replacement)) == 0 || Fail(replacement, ReplaceStageWrite, errno);
    }
    const bool closed = std::fclose(Stream(replacement)) == 0;
    replacement.Handle = -1;
    if (!closed) {
        Fail(replacement, ReplaceStageWrite, errno);
        AbandonReplacement(replacement);
        return false;
    }
    if (replacement.Method == ReplaceStreamed) {
        return true;
    }
    errno = 0;
    if (std::rename(replacement.Temporary, replacement.Target) != 0) {
        Fail(replacement, ReplaceStageReplace, errno);
        AbandonReplacement(replacement);
        return false;
    }
    replacement.Temporary[0] = '\0';
    return true;
}

void AbandonReplacement(FileReplacement& replacement) {
    if (replacement.Standard) {
        return;
    }
    if (replacement.Handle != -1) {
        std::fclose(Stream(replacement));
        replacement.Handle = -1;
    }
    if (replacement.Temporary[0] != '\0') {
        std::remove(replacement.Temporary);
        replacement.Temporary[0] = '\0';
    }
}

// Its temporary files are never held by a writer that ended: a failed replacement removes
// its own, and nothing tells an abandoned one from one in use.
void RemoveStaleReplacements(const char*) {}
