/*
 * Carries one catalogue from opening to commit or discard through a stdio stream held as an
 * integer in Handle, where 0 means no open stream. The open calls reset the state; a recorded
 * failure then blocks further writes and turns a commit into a discard. A non-empty Temporary
 * marks a file that discarding must remove, so it is cleared once the rename has succeeded.
 */
#include "catalog/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// The catalogue file through the standard library alone, for the portable build: the new
// catalogue is "PATH.N.tmp" beside the target, renamed over it once closed. It neither keeps
// the replaced file's permissions nor forces the bytes to the disk; the platform backends do.

namespace {

// Keeps the first failure only, and returns false so that a caller can record and return in one
// statement.
bool Fail(CatalogFile& file, int32_t stage, int error) {
    if (file.Failure.Stage == OutputStageNone) {
        file.Failure = {stage, error};
    }
    return false;
}

std::FILE* Stream(const CatalogFile& file) {
    return reinterpret_cast<std::FILE*>(file.Handle);
}

void Reset(CatalogFile& file) {
    file.Handle = 0;
    file.InPlace = 0;
    file.Standard = 0;
    file.Failure = {OutputStageNone, 0};
    file.Target[0] = '\0';
    file.Temporary[0] = '\0';
}

bool Open(CatalogFile& file, const char* path, const char* mode, int32_t stage) {
    errno = 0;
    std::FILE* stream = std::fopen(path, mode);
    if (!stream) {
        return Fail(file, stage, errno);
    }
    file.Handle = reinterpret_cast<intptr_t>(stream);
    return true;
}

} // namespace

bool OpenCatalogFile(CatalogFile& file, const char* path) {
    Reset(file);
    const size_t length = std::strlen(path);
    if (length == 0) {
        return Fail(file, OutputStageCreate, ENOENT);
    }
    // Leaves room for the suffix in Temporary, which is as large as Target: the longest path
    // accepted is 4080 bytes, and ".99.tmp" with its NUL adds 8.
    if (length + 16 > sizeof file.Target) {
        return Fail(file, OutputStageCreate, ENAMETOOLONG);
    }
    std::memcpy(file.Target, path, length + 1);

    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) {
        return Fail(file, OutputStageCreate, EISDIR);
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        file.InPlace = 1; // a device or a pipe: nothing to replace
        return Open(file, path, "wb", OutputStageCreate);
    }
    if (std::filesystem::exists(status)) {
        // Replaced only where it could be written to.
        if (!Open(file, path, "r+b", OutputStageCreate)) {
            return false;
        }
        // The mode r+b neither creates nor truncates, so the old catalogue is still whole after
        // this probe.
        std::fclose(Stream(file));
        file.Handle = 0;
    }
    for (int n = 0; n < 100; ++n) {
        std::snprintf(file.Temporary, sizeof file.Temporary, "%s.%d.tmp", path, n);
        errno = 0;
        // The x mode refuses an existing name, so a file already there is not overwritten; only
        // that refusal moves on to the next number.
        if (std::FILE* stream = std::fopen(file.Temporary, "wbx")) {
            file.Handle = reinterpret_cast<intptr_t>(stream);
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    const int reason = errno;
    // Cleared so that a later discard does not remove a file that this call did not create.
    file.Temporary[0] = '\0';
    return Fail(file, OutputStageCreate, reason);
}

bool OpenCatalogStandardOutput(CatalogFile& file) {
    Reset(file);
    file.Handle = reinterpret_cast<intptr_t>(stdout);
    file.InPlace = 1;
    file.Standard = 1;
    return true;
}

bool WriteCatalogFile(CatalogFile& file, const char* bytes, size_t count) {
    if (file.Failure.Stage != OutputStageNone) {
        return false;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, count, Stream(file)) != count) {
        return Fail(file, OutputStageWrite, errno);
    }
    return true;
}

bool CommitCatalogFile(CatalogFile& file) {
    if (file.Failure.Stage != OutputStageNone) {
        DiscardCatalogFile(file);
        return false;
    }
    errno = 0;
    if (file.Standard) {
        return std::fflush(Stream(file)) == 0 || Fail(file, OutputStageWrite, errno);
    }
    // fclose writes out what is still buffered, so a full disk may show only here. The stream is
    // gone even when this fails; zeroing Handle keeps the discard from closing it again.
    const bool closed = std::fclose(Stream(file)) == 0;
    file.Handle = 0;
    if (!closed) {
        Fail(file, OutputStageWrite, errno);
        DiscardCatalogFile(file);
        return false;
    }
    if (file.InPlace) {
        return true;
    }
    errno = 0;
    if (std::rename(file.Temporary, file.Target) != 0) {
        Fail(file, OutputStageReplace, errno);
        DiscardCatalogFile(file);
        return false;
    }
    file.Temporary[0] = '\0';
    return true;
}

void DiscardCatalogFile(CatalogFile& file) {
    if (file.Standard) {
        return;
    }
    if (file.Handle != 0) {
        std::fclose(Stream(file));
        file.Handle = 0;
    }
    // Empty for a target written in place, which is therefore closed but not removed.
    if (file.Temporary[0] != '\0') {
        std::remove(file.Temporary);
        file.Temporary[0] = '\0';
    }
}
