#include "files/replace_file.h"

#include "files/file_calls_win32.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <windows.h>

// Paths arrive in the ANSI code page and are used as the system's wide paths: made full,
// then in the "\\?\" form, so that a temporary name beside a file in a long folder fits and
// a current folder whose name the code page cannot hold still works. A symbolic link is
// followed (it stays a link). Target and Temporary keep the full paths in UTF-8, which holds
// every wide path exactly.
//
// The new bytes go to ".<name>.tavik-XXXXXX" beside the target, with its attributes, held
// open by their writer and marked for deletion until commit, so that a writer that dies leaves
// nothing. A later run removes only such a file that it can open exclusively, which it cannot
// while the writer holds it: the writer shares only reading and deletion, so that the rename
// goes through its handle. Commit then asks whether anyone else holds the target open: a free
// file with one link is replaced by ReplaceFile, which keeps its attributes, security and
// streams (under Wine by one rename; a missing one is moved into place); a held file (a viewer
// that shares reading and writing) or one with several links is written in place, its old
// bytes kept until the new ones are whole and flushed. A folder where no temporary file can be
// made falls back to writing the target in place from one in the user's temporary folder.

namespace {

const size_t WideCapacity = ReplacePathCapacity + 8; // a full path and the "\\?\UNC\" prefix

const wchar_t TemporaryMark[] = L".tavik-";
const size_t TemporaryMarkLength = 7, TemporaryUniqueLength = 6;
const size_t TemporaryNameCut = 240; // a name may have 255 characters
// Old bytes up to this size are kept in memory while the target is written in place; a
// larger file is copied to a temporary file first.
const LONGLONG OldBytesInMemory = 16ll << 20;

HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool Fail(FileReplacement& replacement, int32_t stage, DWORD error) {
    if (replacement.Failure.Stage == ReplaceStageNone) {
        replacement.Failure = {stage, static_cast<int32_t>(error)};
    }
    return false;
}

void CloseNewBytes(FileReplacement& replacement) {
    if (AsHandle(replacement.Handle) != INVALID_HANDLE_VALUE) {
        SysCloseHandle(AsHandle(replacement.Handle));
        replacement.Handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    }
}

bool StartsWith(const wchar_t* text, const wchar_t* start) {
    return std::wcsncmp(text, start, std::wcslen(start)) == 0;
}

// The "\\?\" form of a full path, which no MAX_PATH limit applies to; a device path
// ("\\.\NUL") stays as it is.
bool LongForm(const wchar_t* full, wchar_t (&out)[WideCapacity]) {
    const wchar_t* prefix = L"\\\\?\\";
    const wchar_t* rest = full;
    if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
        prefix = L"";
    } else if (StartsWith(full, L"\\\\")) {
        prefix = L"\\\\?\\UNC\\";
        rest = full + 2;
    }
    const size_t prefixLength = std::wcslen(prefix), restLength = std::wcslen(rest);
    if (prefixLength + restLength >= WideCapacity) {
        return false;
    }
    std::memcpy(out, prefix, prefixLength * sizeof(wchar_t));
    std::memcpy(out + prefixLength, rest, (restLength + 1) * sizeof(wchar_t));
    return true;
}

// A path as the ANSI functions would take it: converted as they convert, made full, in the
// long form.
bool LongFormOfAnsi(const char* path, wchar_t (&out)[WideCapacity]) {
    wchar_t given[WideCapacity], full[WideCapacity];
    if (MultiByteToWideChar(AreFileApisANSI() ? CP_ACP : CP_OEMCP, 0, path, -1, given,
                            WideCapacity) == 0) {
        return false;
    }
    const DWORD length = GetFullPathNameW(given, WideCapacity, full, nullptr);
    return length > 0 && length < WideCapacity && LongForm(full, out);
}

// A long-form path in UTF-8 as people write it: "C:\x" for "\\?\C:\x", "\\host\x" for
// "\\?\UNC\host\x".
bool ToPlainUtf8(const wchar_t* longForm, char (&out)[ReplacePathCapacity]) {
    wchar_t plain[WideCapacity];
    if (StartsWith(longForm, L"\\\\?\\UNC\\")) {
        plain[0] = L'\\';
        std::wcscpy(plain + 1, longForm + 7);
    } else {
        std::wcscpy(plain, longForm + (StartsWith(longForm, L"\\\\?\\") ? 4 : 0));
    }
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, plain, -1, out, sizeof out, nullptr,
                               nullptr) > 0;
}

// A path that this backend keeps in UTF-8, in the long form.
bool LongFormOf(const char* utf8, wchar_t (&out)[WideCapacity]) {
    wchar_t plain[WideCapacity];
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, plain, WideCapacity) > 0 &&
           LongForm(plain, out);
}

// The file an open handle reaches, links followed, in the long form; out stays as it is where
// the system cannot tell.
void FollowLinks(HANDLE file, wchar_t (&out)[WideCapacity]) {
    wchar_t final[WideCapacity];
    const DWORD length = GetFinalPathNameByHandleW(file, final, WideCapacity,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length > 0 && length < WideCapacity) {
        std::wcscpy(out, final);
    }
}

// Where the name begins: after the last separator.
size_t NameStart(const wchar_t* path) {
    size_t start = 0;
    for (size_t i = 0; path[i] != L'\0'; ++i) {
        if (path[i] == L'\\' || path[i] == L'/') {
            start = i + 1;
        }
    }
    return start;
}

// The start of a temporary name for a target's name: "." and the name (cut where it is
// long, as a name may have 255 characters), then the mark.
size_t TemporaryPrefix(const wchar_t* name, wchar_t* out) {
    size_t length = std::wcslen(name);
    length = length > TemporaryNameCut ? TemporaryNameCut : length;
    out[0] = L'.';
    std::memcpy(out + 1, name, length * sizeof(wchar_t));
    std::memcpy(out + 1 + length, TemporaryMark, TemporaryMarkLength * sizeof(wchar_t));
    return 1 + length + TemporaryMarkLength;
}

bool IsUniquePart(const wchar_t* text) {
    for (size_t i = 0; i < TemporaryUniqueLength; ++i) {
        const wchar_t c = text[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))) {
            return false;
        }
    }
    return text[TemporaryUniqueLength] == L'\0';
}

uint64_t NextRandom() {
    static uint64_t state = 0;
    if (state == 0) {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        state = ((static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                 static_cast<uint64_t>(counter.QuadPart) ^ GetTickCount64()) |
                1;
    }
    state ^= state << 13; // xorshift64
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Removes what replacements of the file called name left in folder (a folder path with its
// closing separator, in the long form): files of the temporary pattern that no live writer
// holds. Only a file that opens exclusively goes, and through that handle: while a writer (or
// anyone) has it open, the open fails and it stays.
void RemoveStale(const wchar_t* folder, size_t folderLength, const wchar_t* name) {
    wchar_t prefix[TemporaryNameCut + TemporaryMarkLength + 2];
    const size_t prefixLength = TemporaryPrefix(name, prefix);
    wchar_t path[WideCapacity + MAX_PATH];
    if (folderLength + prefixLength + 1 >= WideCapacity) {
        return;
    }
    std::memcpy(path, folder, folderLength * sizeof(wchar_t));
    std::memcpy(path + folderLength, prefix, prefixLength * sizeof(wchar_t));
    path[folderLength + prefixLength] = L'*';
    path[folderLength + prefixLength + 1] = L'\0';
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileExW(path, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // The search also matches short names; only the long name counts, in any case.
        const size_t length = std::wcslen(found.cFileName);
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            length == prefixLength + TemporaryUniqueLength &&
            CompareStringOrdinal(found.cFileName, static_cast<int>(prefixLength), prefix,
                                 static_cast<int>(prefixLength), TRUE) == CSTR_EQUAL &&
            IsUniquePart(found.cFileName + prefixLength)) {
            std::memcpy(path + folderLength, found.cFileName, (length + 1) * sizeof(wchar_t));
            const HANDLE left =
                SysCreateFile(path, DELETE, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
            if (left != INVALID_HANDLE_VALUE) {
                SysSetDeletePending(left, TRUE);
                SysCloseHandle(left);
            }
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A new temporary file for the target's name in folder (the long form, with its closing
// separator): readable and writable by its writer, sharing reading and deletion (a rename is
// a deletion of its name). Its path (long form) goes to created.
HANDLE CreateTemporary(const wchar_t* folder, size_t folderLength, const wchar_t* name,
                       DWORD flagsAndAttributes, wchar_t (&created)[WideCapacity]) {
    const size_t nameLength = std::wcslen(name);
    if (folderLength + 1 + (nameLength > TemporaryNameCut ? TemporaryNameCut : nameLength) +
            TemporaryMarkLength + TemporaryUniqueLength >=
        WideCapacity) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    RemoveStale(folder, folderLength, name);
    std::memcpy(created, folder, folderLength * sizeof(wchar_t));
    const size_t unique = folderLength + TemporaryPrefix(name, created + folderLength);
    const size_t end = unique + TemporaryUniqueLength;
    created[end] = L'\0';
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = NextRandom();
        for (size_t i = unique; i < end; ++i, bits /= 36) {
            created[i] = L"0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
        }
        const HANDLE file =
            SysCreateFile(created, GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, flagsAndAttributes);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// The user's temporary folder in the long form, with its closing separator; 0 if none.
size_t UserTemporaryFolder(wchar_t (&out)[WideCapacity]) {
    wchar_t full[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, full);
    if (length == 0 || length > MAX_PATH || !LongForm(full, out)) {
        return 0;
    }
    return std::wcslen(out);
}

// A temporary file in the user's temporary folder that the system removes when it is closed.
HANDLE CreateScratch(const wchar_t* name) {
    wchar_t folder[WideCapacity], path[WideCapacity];
    const size_t folderLength = UserTemporaryFolder(folder);
    if (folderLength == 0) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateTemporary(folder, folderLength, name,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, path);
}

// The copy buffer of an in-place write; one replacement at a time commits.
unsigned char CopyBuffer[1 << 16];

// Copies from's bytes from the start to the end of to, at to's current position.
bool CopyBytes(HANDLE from, HANDLE to) {
    if (!SysSetFilePointer(from, 0)) {
        return false;
    }
    for (;;) {
        DWORD got = 0;
        if (!SysReadFile(from, CopyBuffer, sizeof CopyBuffer, &got)) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        DWORD written = 0;
        if (!SysWriteFile(to, CopyBuffer, got, &written)) {
            return false;
        }
        if (written != got) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
    }
}

bool WriteAll(HANDLE file, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!SysWriteFile(file, bytes, chunk, &written)) {
            return false;
        }
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

// The target's bytes before an in-place write: in memory, or in a scratch file when large.
struct OldBytes {
    unsigned char* Memory;
    size_t Size;
    HANDLE Scratch;
};

bool KeepOldBytes(HANDLE target, const wchar_t* name, OldBytes& old) {
    old = {nullptr, 0, INVALID_HANDLE_VALUE};
    LARGE_INTEGER size;
    if (!GetFileSizeEx(target, &size)) {
        return false;
    }
    if (size.QuadPart > OldBytesInMemory) {
        old.Scratch = CreateScratch(name);
        return old.Scratch != INVALID_HANDLE_VALUE && CopyBytes(target, old.Scratch);
    }
    old.Memory = static_cast<unsigned char*>(
        HeapAlloc(GetProcessHeap(), 0, size.QuadPart > 0 ? static_cast<SIZE_T>(size.QuadPart) : 1));
    if (!old.Memory) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!SysSetFilePointer(target, 0)) {
        return false;
    }
    while (old.Size < static_cast<size_t>(size.QuadPart)) {
        const size_t left = static_cast<size_t>(size.QuadPart) - old.Size;
        DWORD got = 0;
        if (!SysReadFile(target, old.Memory + old.Size,
                         left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left), &got)) {
            return false;
        }
        if (got == 0) {
            break; // the file was shortened meanwhile: what is there is what was
        }
        old.Size += got;
    }
    return true;
}

bool PutOldBytesBack(HANDLE target, const OldBytes& old, bool durable) {
    if (!SysSetFilePointer(target, 0)) {
        return false;
    }
    const bool written = old.Scratch != INVALID_HANDLE_VALUE
                             ? CopyBytes(old.Scratch, target)
                             : WriteAll(target, old.Memory, old.Size);
    return written && SysSetEndOfFile(target) && (!durable || SysFlushFileBuffers(target));
}

void ReleaseOldBytes(OldBytes& old) {
    if (old.Memory) {
        HeapFree(GetProcessHeap(), 0, old.Memory);
    }
    if (old.Scratch != INVALID_HANDLE_VALUE) {
        SysCloseHandle(old.Scratch);
    }
    old = {nullptr, 0, INVALID_HANDLE_VALUE};
}

// Writes the new bytes (the whole of source) over the target itself, which keeps everything
// it is: attributes, security, links, the handles of other programs. The old bytes are
// kept first and put back if the new ones do not all get written and flushed.
bool WriteInPlace(FileReplacement& replacement, const wchar_t* target, HANDLE source) {
    replacement.Method = ReplaceInPlace;
    const HANDLE file =
        SysCreateFile(target, GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(replacement, ReplaceStageReplace, GetLastError());
    }
    const bool durable = replacement.Options.Durable != 0;
    OldBytes old;
    bool done = KeepOldBytes(file, target + NameStart(target), old);
    if (!done) {
        Fail(replacement, ReplaceStageReplace, GetLastError());
    } else if (!(SysSetFilePointer(file, 0) && CopyBytes(source, file) && SysSetEndOfFile(file) &&
                 (!durable || SysFlushFileBuffers(file)))) {
        done = Fail(replacement, ReplaceStageReplace, GetLastError());
        PutOldBytesBack(file, old, durable);
    }
    ReleaseOldBytes(old);
    SysCloseHandle(file);
    return done;
}

// What commit finds at the target's name.
enum TargetState {
    TargetMissing, // nothing: the new file is moved there
    TargetFree,    // one link, open nowhere else: ReplaceFile
    TargetHeld,    // held open by another program, several links, or unknown: in place
};

// An exclusive open fails while any other handle has the file open.
TargetState ProbeTarget(const wchar_t* target) {
    const HANDLE file = SysCreateFile(target, GENERIC_READ, 0, OPEN_EXISTING, 0);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? TargetMissing : TargetHeld;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool linked =
        GetFileInformationByHandle(file, &information) && information.nNumberOfLinks > 1;
    SysCloseHandle(file);
    return linked ? TargetHeld : TargetFree;
}

// Wine's ReplaceFile moves the old file aside to a file of its own ("rf....tmp") and then the
// new one in, so that a kill between the two leaves no target and that file; and it keeps
// nothing that a rename does not, not even the attributes. There one rename over the target
// is the whole replacement.
bool ReplaceFileIsOneStep() {
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return !wine;
}

// Gives the temporary file the target's name; false, with the last error, where it could not.
bool Rename(const wchar_t* temporary, const wchar_t* target, bool targetExists) {
    if (!targetExists) {
        if (SysMoveFile(temporary, target, FALSE)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            return false;
        }
        // Created meanwhile: replaced like any other.
    }
    if (!ReplaceFileIsOneStep()) {
        return SysMoveFile(temporary, target, TRUE);
    }
    if (SysReplaceFile(target, temporary)) {
        return true;
    }
    // The old file is gone (there is no backup name) and the new one still has its temporary
    // name: only the move is left to do.
    return GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
           SysMoveFile(temporary, target, FALSE);
}

// Whether the name of a target that opens no file is taken all the same: by a symbolic link
// that leads nowhere yet. Windows shows the link's own attributes; Wine shows nothing of it,
// but refuses to make a file in its place (the file made to ask goes when closed).
bool IsLinkToNothing(const wchar_t* target) {
    if (GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const HANDLE made = SysCreateFile(target, DELETE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    if (made != INVALID_HANDLE_VALUE) {
        SysCloseHandle(made);
        return false;
    }
    return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS;
}

// A symbolic link that leads to no file yet (a rename would put a file in the link's place):
// the file it leads to is made through it, as an open that may create follows the link, and
// written in place; if the new bytes do not all go in, the file made goes again. The link
// stays.
bool WriteThroughLink(FileReplacement& replacement, const wchar_t* target, HANDLE source) {
    const HANDLE made =
        SysCreateFile(target, DELETE | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS, 0);
    if (made == INVALID_HANDLE_VALUE) {
        return Fail(replacement, ReplaceStageReplace, GetLastError());
    }
    const bool written = WriteInPlace(replacement, target, source);
    LARGE_INTEGER size;
    if (!written && GetFileSizeEx(made, &size) && size.QuadPart == 0) {
        SysSetDeletePending(made, TRUE); // still the empty file made here
    }
    SysCloseHandle(made);
    return written;
}

bool CommitByRename(FileReplacement& replacement, const wchar_t* target) {
    const HANDLE file = AsHandle(replacement.Handle);
    if (replacement.Options.Durable && !SysFlushFileBuffers(file)) {
        return Fail(replacement, ReplaceStageWrite, GetLastError());
    }
    const TargetState state = ProbeTarget(target);
    if (state == TargetHeld) {
        return WriteInPlace(replacement, target, file);
    }
    if (state == TargetMissing && IsLinkToNothing(target)) {
        return WriteThroughLink(replacement, target, file);
    }
    wchar_t temporary[WideCapacity];
    if (!LongFormOf(replacement.Temporary, temporary)) {
        return Fail(replacement, ReplaceStageReplace, ERROR_FILENAME_EXCED_RANGE);
    }
    // The name must outlive the handle now.
    if (!SysSetDeletePending(file, FALSE)) {
        return Fail(replacement, ReplaceStageReplace, GetLastError());
    }
    // A rename goes through the writer's handle, which keeps any cleaner out until the file has
    // the target's name. ReplaceFile opens the new file sharing nothing: the writer lets go of
    // it just before (where a run's cleanup in that moment takes it, the target stays as it
    // was and the replacement fails).
    const bool viaReplaceFile = state == TargetFree && ReplaceFileIsOneStep();
    if (viaReplaceFile) {
        CloseNewBytes(replacement);
    }
    if (Rename(temporary, target, state == TargetFree)) {
        replacement.Temporary[0] = '\0';
        return true;
    }
    // Nothing moved (the target was opened meanwhile, or ReplaceFile could not keep what it
    // is): a target that is there is written in place from the temporary file, which goes
    // when closed.
    const DWORD error = GetLastError();
    if (GetFileAttributesW(target) == INVALID_FILE_ATTRIBUTES) {
        return Fail(replacement, ReplaceStageReplace, error);
    }
    if (!viaReplaceFile) {
        SysSetDeletePending(file, TRUE);
        return WriteInPlace(replacement, target, file);
    }
    const HANDLE again = SysCreateFile(temporary, GENERIC_READ | DELETE, FILE_SHARE_READ,
                                       OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE);
    if (again == INVALID_HANDLE_VALUE) {
        return Fail(replacement, ReplaceStageReplace, error);
    }
    replacement.Handle = reinterpret_cast<intptr_t>(again);
    return WriteInPlace(replacement, target, again);
}

} // namespace

bool BeginReplacement(FileReplacement& replacement, const char* path,
                      const ReplaceOptions& options) {
    ClearReplacement(replacement, options);
    if (*path == '\0') {
        return Fail(replacement, ReplaceStageCreate, ERROR_PATH_NOT_FOUND);
    }
    wchar_t target[WideCapacity];
    if (!LongFormOfAnsi(path, target)) {
        return Fail(replacement, ReplaceStageCreate, ERROR_FILENAME_EXCED_RANGE);
    }
    if (target[NameStart(target)] == L'\0') {
        return Fail(replacement, ReplaceStageCreate, ERROR_INVALID_NAME); // "folder\": no name
    }

    // Opening the target for writing tells whether it may be written: a read-only file, a
    // folder, a file that another program holds without sharing writing, or a missing folder
    // refuse it. The read-only attribute is asked first, as a privileged process may open
    // such a file all the same.
    const DWORD attributes = GetFileAttributesW(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Fail(replacement, ReplaceStageCreate, ERROR_ACCESS_DENIED);
    }
    const HANDLE existing =
        SysCreateFile(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      OPEN_EXISTING, 0);
    if (existing == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) {
        return Fail(replacement, ReplaceStageCreate, GetLastError());
    }
    // The new file gets the attributes the old one has (ReplaceFile gives them on Windows,
    // not under Wine), a missing one the system's.
    DWORD newAttributes = FILE_ATTRIBUTE_NORMAL;
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            replacement.Handle = reinterpret_cast<intptr_t>(existing); // a device: as it comes
            replacement.Method = ReplaceStreamed;
            return true;
        }
        // Links followed: a symbolic link stays one, and the file it leads to is replaced.
        FollowLinks(existing, target);
        BY_HANDLE_FILE_INFORMATION information;
        const bool known = GetFileInformationByHandle(existing, &information);
        SysCloseHandle(existing);
        if (known && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
            return Fail(replacement, ReplaceStageCreate, ERROR_ACCESS_DENIED);
        }
        const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (known && (information.dwFileAttributes & kept)) {
            newAttributes = information.dwFileAttributes & kept;
        }
    }
    if (!ToPlainUtf8(target, replacement.Target)) {
        return Fail(replacement, ReplaceStageCreate, ERROR_FILENAME_EXCED_RANGE);
    }

    const size_t nameStart = NameStart(target);
    wchar_t temporary[WideCapacity];
    const HANDLE file =
        CreateTemporary(target, nameStart, target + nameStart, newAttributes, temporary);
    if (file != INVALID_HANDLE_VALUE) {
        // Until commit the file goes with its last handle, also when its writer dies (where
        // the file system cannot mark it, a later run removes what a dead writer left).
        SysSetDeletePending(file, TRUE);
        replacement.Handle = reinterpret_cast<intptr_t>(file);
        ToPlainUtf8(temporary, replacement.Temporary); // it fits where the target does
        return true;
    }
    // No temporary file beside it (a folder the user may not change): an existing file is
    // written in place from one in the user's temporary folder.
    const DWORD error = GetLastError();
    if (existing == INVALID_HANDLE_VALUE) {
        return Fail(replacement, ReplaceStageCreate, error);
    }
    const HANDLE scratch = CreateScratch(target + nameStart);
    if (scratch == INVALID_HANDLE_VALUE) {
        return Fail(replacement, ReplaceStageCreate, error);
    }
    replacement.Handle = reinterpret_cast<intptr_t>(scratch);
    replacement.Method = ReplaceInPlace;
    return true;
}

bool BeginStandardOutput(FileReplacement& replacement) {
    ClearReplacement(replacement, {0, 0});
    replacement.Method = ReplaceStreamed;
    replacement.Standard = 1;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr) {
        return Fail(replacement, ReplaceStageCreate,
                    output ? GetLastError() : ERROR_INVALID_HANDLE);
    }
    replacement.Handle = reinterpret_cast<intptr_t>(output);
    return true;
}

bool WriteReplacement(FileReplacement& replacement, const void* bytes, size_t count) {
    if (replacement.Failure.Stage != ReplaceStageNone) {
        return false;
    }
    if (!WriteAll(AsHandle(replacement.Handle), static_cast<const unsigned char*>(bytes), count)) {
        return Fail(replacement, ReplaceStageWrite, GetLastError());
    }
    return true;
}

bool CommitReplacement(FileReplacement& replacement) {
    if (replacement.Standard) {
        return replacement.Failure.Stage == ReplaceStageNone;
    }
    if (replacement.Failure.Stage != ReplaceStageNone) {
        AbandonReplacement(replacement);
        return false;
    }
    bool done = true;
    if (replacement.Method == ReplaceStreamed) {
        if (!SysCloseHandle(AsHandle(replacement.Handle))) {
            done = Fail(replacement, ReplaceStageWrite, GetLastError());
        }
        replacement.Handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
        return done;
    }
    wchar_t target[WideCapacity];
    if (!LongFormOf(replacement.Target, target)) {
        done = Fail(replacement, ReplaceStageReplace, ERROR_FILENAME_EXCED_RANGE);
    } else if (replacement.Method == ReplaceByRename) {
        done = CommitByRename(replacement, target);
    } else {
        done = WriteInPlace(replacement, target, AsHandle(replacement.Handle));
    }
    AbandonReplacement(replacement); // the temporary file, where one is left
    return done;
}

void AbandonReplacement(FileReplacement& replacement) {
    if (replacement.Standard) {
        return;
    }
    CloseNewBytes(replacement);
    wchar_t temporary[WideCapacity];
    if (replacement.Temporary[0] != '\0' && LongFormOf(replacement.Temporary, temporary)) {
        SysDeleteFile(temporary); // gone already where it was marked for deletion
    }
    replacement.Temporary[0] = '\0';
}

void RemoveStaleReplacements(const char* path) {
    wchar_t target[WideCapacity];
    if (!LongFormOfAnsi(path, target)) {
        return;
    }
    const size_t nameStart = NameStart(target);
    if (target[nameStart] != L'\0') {
        RemoveStale(target, nameStart, target + nameStart);
    }
}
