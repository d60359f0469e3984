#pragma once

#include <windows.h>

// The KERNEL32 calls through which a replacement changes files, one for one (same arguments,
// results and last error). The program's backend passes them on; a test's records them and
// fails the one it is told to.
HANDLE SysCreateFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flagsAndAttributes);
BOOL SysWriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written);
BOOL SysReadFile(HANDLE file, void* bytes, DWORD count, DWORD* read);
BOOL SysSetFilePointer(HANDLE file, LONGLONG offset); // from the start
BOOL SysSetEndOfFile(HANDLE file);
BOOL SysFlushFileBuffers(HANDLE file);
BOOL SysSetDeletePending(HANDLE file, BOOL deletePending); // SetFileInformationByHandle
BOOL SysCloseHandle(HANDLE handle);
BOOL SysReplaceFile(const wchar_t* replaced, const wchar_t* replacement); // no backup, no flags
// MOVEFILE_WRITE_THROUGH, and MOVEFILE_REPLACE_EXISTING where replaceExisting.
BOOL SysMoveFile(const wchar_t* from, const wchar_t* to, BOOL replaceExisting);
BOOL SysDeleteFile(const wchar_t* path);
