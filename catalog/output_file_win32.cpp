#include "catalog/output_file.h"

#include <cstring>
#include <windows.h>

// Paths are in the ANSI code page. The new catalogue is a temporary file that the system
// names in the target's folder; ReplaceFileA puts it in place and gives it the replaced
// file's attributes and security, MoveFileExA where there is no file to replace.

namespace {

HANDLE FileHandle(const CatalogFile& file) {
    return reinterpret_cast<HANDLE>(file.Handle);
}

bool Fail(CatalogFile& file, int32_t stage, DWORD error) {
    if (file.Failure.Stage == OutputStageNone) {
        file.Failure = {stage, static_cast<int32_t>(error)};
    }
    return false;
}

void Reset(CatalogFile& file) {
    file.Handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    file.InPlace = 0;
    file.Standard = 0;
    file.Failure = {OutputStageNone, 0};
    file.Target[0] = '\0';
    file.Temporary[0] = '\0';
}

void CloseFile(CatalogFile& file) {
    if (FileHandle(file) != INVALID_HANDLE_VALUE) {
        CloseHandle(FileHandle(file));
        file.Handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    }
}

// The system names a new, empty file in the target's folder; the catalogue goes there.
bool CreateTemporary(CatalogFile& file, const char* namePart) {
    char folder[MAX_PATH];
    const size_t length = static_cast<size_t>(namePart - file.Target);
    if (length >= sizeof folder) {
        return Fail(file, OutputStageCreate, ERROR_FILENAME_EXCED_RANGE);
    }
    std::memcpy(folder, file.Target, length);
    folder[length] = '\0';
    static_assert(CatalogFilePathCapacity >= MAX_PATH, "GetTempFileNameA writes MAX_PATH bytes");
    if (GetTempFileNameA(folder, "tvk", 0, file.Temporary) == 0) {
        file.Temporary[0] = '\0';
        return Fail(file, OutputStageCreate, GetLastError());
    }
    const HANDLE handle = CreateFileA(file.Temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail(file, OutputStageCreate, GetLastError());
        DeleteFileA(file.Temporary);
        file.Temporary[0] = '\0';
        return false;
    }
    file.Handle = reinterpret_cast<intptr_t>(handle);
    return true;
}

bool PutInPlace(CatalogFile& file) {
    if (GetFileAttributesA(file.Target) != INVALID_FILE_ATTRIBUTES) {
        if (ReplaceFileA(file.Target, file.Temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr)) {
            return true;
        }
        // Without a backup name this error means the replaced file is already gone and the
        // new one, whole, still has its temporary name: only the move is left to do.
        if (GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
            return Fail(file, OutputStageReplace, GetLastError());
        }
    }
    if (!MoveFileExA(file.Temporary, file.Target,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Fail(file, OutputStageReplace, GetLastError());
    }
    return true;
}

} // namespace

bool OpenCatalogFile(CatalogFile& file, const char* path) {
    Reset(file);
    if (*path == '\0') {
        return Fail(file, OutputStageCreate, ERROR_PATH_NOT_FOUND);
    }
    char* namePart = nullptr;
    const DWORD length = GetFullPathNameA(path, sizeof file.Target, file.Target, &namePart);
    if (length == 0) {
        return Fail(file, OutputStageCreate, GetLastError());
    }
    if (length >= sizeof file.Target) {
        file.Target[0] = '\0';
        return Fail(file, OutputStageCreate, ERROR_FILENAME_EXCED_RANGE);
    }

    // Opening the target for writing tells whether it may be replaced: a read-only file, a
    // folder, a file that another program holds, or a missing folder refuse it. The read-only
    // attribute is asked first, as a privileged process may open such a file all the same.
    const DWORD attributes = GetFileAttributesA(file.Target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Fail(file, OutputStageCreate, ERROR_ACCESS_DENIED);
    }
    const HANDLE existing = CreateFileA(file.Target, GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            file.Handle = reinterpret_cast<intptr_t>(existing); // a device: nothing to replace
            file.InPlace = 1;
            return true;
        }
        CloseHandle(existing);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return Fail(file, OutputStageCreate, GetLastError());
    }
    if (!namePart || *namePart == '\0') {
        return Fail(file, OutputStageCreate, ERROR_INVALID_NAME); // "folder\": no file name
    }
    return CreateTemporary(file, namePart);
}

bool OpenCatalogStandardOutput(CatalogFile& file) {
    Reset(file);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr) {
        return Fail(file, OutputStageCreate, output ? GetLastError() : ERROR_INVALID_HANDLE);
    }
    file.Handle = reinterpret_cast<intptr_t>(output);
    file.InPlace = 1;
    file.Standard = 1;
    return true;
}

bool WriteCatalogFile(CatalogFile& file, const char* bytes, size_t count) {
    if (file.Failure.Stage != OutputStageNone) {
        return false;
    }
    while (count > 0) {
        const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(FileHandle(file), bytes, chunk, &written, nullptr)) {
            return Fail(file, OutputStageWrite, GetLastError());
        }
        if (written == 0) {
            return Fail(file, OutputStageWrite, ERROR_WRITE_FAULT);
        }
        bytes += written;
        count -= written;
    }
    return true;
}

bool CommitCatalogFile(CatalogFile& file) {
    if (file.Standard) {
        return file.Failure.Stage == OutputStageNone;
    }
    if (file.Failure.Stage != OutputStageNone) {
        DiscardCatalogFile(file);
        return false;
    }
    if (file.InPlace) {
        CloseFile(file);
        return true;
    }
    // Every byte on the disk before the name moves.
    if (!FlushFileBuffers(FileHandle(file))) {
        Fail(file, OutputStageWrite, GetLastError());
        DiscardCatalogFile(file);
        return false;
    }
    const BOOL closed = CloseHandle(FileHandle(file));
    file.Handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    if (!closed) {
        Fail(file, OutputStageWrite, GetLastError());
        DiscardCatalogFile(file);
        return false;
    }
    if (!PutInPlace(file)) {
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
    CloseFile(file);
    if (file.Temporary[0] != '\0') {
        DeleteFileA(file.Temporary);
        file.Temporary[0] = '\0';
    }
}
