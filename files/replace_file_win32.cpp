#include "files/replace_file.h"

#include <cstring>
#include <windows.h>

// Paths are in the ANSI code page. The new bytes are a temporary file that the system names
// in the target's folder; ReplaceFileA puts it in place and gives it the replaced file's
// attributes and security, MoveFileExA where there is no file to replace.

namespace {

HANDLE FileHandle(const FileReplacement& file) {
    return reinterpret_cast<HANDLE>(file.Handle);
}

bool Fail(FileReplacement& file, int32_t stage, DWORD error) {
    if (file.Failure.Stage == ReplaceStageNone) {
        file.Failure = {stage, static_cast<int32_t>(error)};
    }
    return false;
}

void Reset(FileReplacement& file, const ReplaceOptions& options) {
    file.Options = options;
    file.Handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    file.TargetHandle = -1;
    file.Method = ReplaceByRename;
    file.Standard = 0;
    file.Failure = {ReplaceStageNone, 0};
    file.Target[0] = '\0';
    file.Temporary[0] = '\0';
}

void CloseFile(FileReplacement& file) {
    if (FileHandle(file) != INVALID_HANDLE_VALUE) {
        CloseHandle(FileHandle(file));
        file.Handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    }
}

// The system names a new, empty file in the target's folder; the catalogue goes there.
bool CreateTemporary(FileReplacement& file, const char* namePart) {
    char folder[MAX_PATH];
    const size_t length = static_cast<size_t>(namePart - file.Target);
    if (length >= sizeof folder) {
        return Fail(file, ReplaceStageCreate, ERROR_FILENAME_EXCED_RANGE);
    }
    std::memcpy(folder, file.Target, length);
    folder[length] = '\0';
    static_assert(ReplacePathCapacity >= MAX_PATH, "GetTempFileNameA writes MAX_PATH bytes");
    if (GetTempFileNameA(folder, "tvk", 0, file.Temporary) == 0) {
        file.Temporary[0] = '\0';
        return Fail(file, ReplaceStageCreate, GetLastError());
    }
    const HANDLE handle = CreateFileA(file.Temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail(file, ReplaceStageCreate, GetLastError());
        DeleteFileA(file.Temporary);
        file.Temporary[0] = '\0';
        return false;
    }
    file.Handle = reinterpret_cast<intptr_t>(handle);
    return true;
}

bool PutInPlace(FileReplacement& file) {
    if (GetFileAttributesA(file.Target) != INVALID_FILE_ATTRIBUTES) {
        if (ReplaceFileA(file.Target, file.Temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr)) {
            return true;
        }
        // Without a backup name this error means the replaced file is already gone and the
        // new one, whole, still has its temporary name: only the move is left to do.
        if (GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
            return Fail(file, ReplaceStageReplace, GetLastError());
        }
    }
    if (!MoveFileExA(file.Temporary, file.Target,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Fail(file, ReplaceStageReplace, GetLastError());
    }
    return true;
}

} // namespace

bool BeginReplacement(FileReplacement& file, const char* path, const ReplaceOptions& options) {
    Reset(file, options);
    if (*path == '\0') {
        return Fail(file, ReplaceStageCreate, ERROR_PATH_NOT_FOUND);
    }
    char* namePart = nullptr;
    const DWORD length = GetFullPathNameA(path, sizeof file.Target, file.Target, &namePart);
    if (length == 0) {
        return Fail(file, ReplaceStageCreate, GetLastError());
    }
    if (length >= sizeof file.Target) {
        file.Target[0] = '\0';
        return Fail(file, ReplaceStageCreate, ERROR_FILENAME_EXCED_RANGE);
    }

    // Opening the target for writing tells whether it may be replaced: a read-only file, a
    // folder, a file that another program holds, or a missing folder refuse it. The read-only
    // attribute is asked first, as a privileged process may open such a file all the same.
    const DWORD attributes = GetFileAttributesA(file.Target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Fail(file, ReplaceStageCreate, ERROR_ACCESS_DENIED);
    }
    const HANDLE existing = CreateFileA(file.Target, GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            file.Handle = reinterpret_cast<intptr_t>(existing); // a device: nothing to replace
            file.Method = ReplaceStreamed;
            return true;
        }
        CloseHandle(existing);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return Fail(file, ReplaceStageCreate, GetLastError());
    }
    if (!namePart || *namePart == '\0') {
        return Fail(file, ReplaceStageCreate, ERROR_INVALID_NAME); // "folder\": no file name
    }
    return CreateTemporary(file, namePart);
}

bool BeginStandardOutput(FileReplacement& file) {
    Reset(file, {0, 0});
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr) {
        return Fail(file, ReplaceStageCreate, output ? GetLastError() : ERROR_INVALID_HANDLE);
    }
    file.Handle = reinterpret_cast<intptr_t>(output);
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
        const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(FileHandle(file), bytes, chunk, &written, nullptr)) {
            return Fail(file, ReplaceStageWrite, GetLastError());
        }
        if (written == 0) {
            return Fail(file, ReplaceStageWrite, ERROR_WRITE_FAULT);
        }
        bytes += written;
        count -= written;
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
        CloseFile(file);
        return true;
    }
    // Every byte on the disk before the name moves.
    if (file.Options.Durable && !FlushFileBuffers(FileHandle(file))) {
        Fail(file, ReplaceStageWrite, GetLastError());
        AbandonReplacement(file);
        return false;
    }
    const BOOL closed = CloseHandle(FileHandle(file));
    file.Handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    if (!closed) {
        Fail(file, ReplaceStageWrite, GetLastError());
        AbandonReplacement(file);
        return false;
    }
    if (!PutInPlace(file)) {
        AbandonReplacement(file);
        return false;
    }
    file.Temporary[0] = '\0';
    return true;
}

void AbandonReplacement(FileReplacement& file) {
    if (file.Standard) {
        return;
    }
    CloseFile(file);
    if (file.Temporary[0] != '\0') {
        DeleteFileA(file.Temporary);
        file.Temporary[0] = '\0';
    }
}

// The system names the temporary files here; a failed replacement removes its own.
void RemoveStaleReplacements(const char*) {}
