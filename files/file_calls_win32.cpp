/*
 * Passes each call straight to its Win32 function, fixing the arguments callers do not choose, and
 * does nothing afterwards, so GetLastError still holds that function's code.
 */
#include "files/file_calls_win32.h"

HANDLE SysCreateFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flagsAndAttributes) {
    return CreateFileW(path, access, share, nullptr, disposition, flagsAndAttributes, nullptr);
}

BOOL SysWriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written) {
    // With no OVERLAPPED the write starts at the file pointer and advances it.
    return WriteFile(file, bytes, count, written, nullptr);
}

BOOL SysReadFile(HANDLE file, void* bytes, DWORD count, DWORD* read) {
    return ReadFile(file, bytes, count, read, nullptr);
}

BOOL SysSetFilePointer(HANDLE file, LONGLONG offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
}

BOOL SysSetEndOfFile(HANDLE file) {
    // The file is cut or extended to its current pointer, so SysSetFilePointer comes first.
    return SetEndOfFile(file);
}

BOOL SysFlushFileBuffers(HANDLE file) {
    return FlushFileBuffers(file);
}

BOOL SysSetDeletePending(HANDLE file, BOOL deletePending) {
    // BOOLEAN is one byte: a plain cast would turn 256 into 0, while the comparison gives 1.
    FILE_DISPOSITION_INFO disposition = {static_cast<BOOLEAN>(deletePending != FALSE)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

BOOL SysCloseHandle(HANDLE handle) {
    return CloseHandle(handle);
}

BOOL SysReplaceFile(const wchar_t* replaced, const wchar_t* replacement) {
    return ReplaceFileW(replaced, replacement, nullptr, 0, nullptr, nullptr);
}

BOOL SysMoveFile(const wchar_t* from, const wchar_t* to, BOOL replaceExisting) {
    // Without MOVEFILE_COPY_ALLOWED, moving a file to another volume fails instead of copying it.
    return MoveFileExW(from, to,
                       MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0));
}

BOOL SysDeleteFile(const wchar_t* path) {
    return DeleteFileW(path);
}
