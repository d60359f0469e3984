/*
 * Passes file calls on to Windows while keeping a list of them, and lets a test make a chosen call
 * fail or run code just before it. Each Sys function describes its call as text and hands that to
 * Record, whose answer decides whether the real call is made; only SysCloseHandle goes on
 * regardless. Handles carry no name, so SysCreateFile stores one for the later calls to look up,
 * until the close drops it. The state is global, so a test clears it first and then sets up its
 * failures and action.
 */
#include "files/file_calls_recorded.h"

#include "files/file_calls_win32.h"

#include <map>
#include <utility>

namespace {

struct Failure {
    std::string Call;
    // Matching calls still to come, including the failing one: 2 lets one pass (2 to 1) and fails
    // the next (1 to 0). At 0 the entry is spent and no longer matches.
    int Left;
    DWORD Error;
};

std::vector<std::string> Calls;
std::vector<Failure> Failures;
std::string ActionCall;
std::function<void()> Action;
std::map<HANDLE, std::string> FileNames; // what each open handle names

// The name of a path, the unique part of a temporary name as "*".
std::string NameOf(const wchar_t* path) {
    std::wstring name = path;
    const size_t separator = name.find_last_of(L"\\/");
    if (separator != std::wstring::npos) {
        name.erase(0, separator + 1);
    }
    const size_t mark = name.rfind(L".tavik-");
    if (mark != std::wstring::npos) {
        // The mark is 7 characters long: in .t.rtf.tavik-Ab12 it starts at 6, so everything from
        // 13 on becomes the star. Tests can then name a file whose suffix changes with each run.
        name.replace(mark + 7, std::wstring::npos, L"*");
    }
    std::string narrow;
    for (const wchar_t c : name) {
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

// A handle not opened through SysCreateFile, or already closed, is "?".
std::string NameOf(HANDLE file) {
    const auto found = FileNames.find(file);
    return found != FileNames.end() ? found->second : "?";
}

// Records the call; true when it is to fail, with its error set.
bool Record(const std::string& call) {
    // Listed before the action runs, so the action's own calls come after the call they precede in
    // fact.
    Calls.push_back(call);
    if (Action && call == ActionCall) {
        const std::function<void()> action = std::move(Action);
        // Cleared before it runs, because the action's calls come back through Record and could
        // match ActionCall again.
        Action = nullptr;
        action();
    }
    // Comes after the action, whose own matching calls have therefore already counted down.
    for (Failure& failure : Failures) {
        if (failure.Call == call && failure.Left > 0 && --failure.Left == 0) {
            SetLastError(failure.Error);
            return true;
        }
    }
    return false;
}

} // namespace

// Refers to the live list: later calls still appear in it, and clearing empties it.
const std::vector<std::string>& RecordedCalls() {
    return Calls;
}

// FileNames stays, so that handles still open keep their names.
void ClearRecordedCalls() {
    Calls.clear();
    Failures.clear();
    Action = nullptr;
}

// The text must equal the whole recorded line, names and flag included.
void FailCall(const std::string& call, int nth, DWORD error) {
    Failures.push_back({call, nth, error});
}

// Holds one action at a time; a second request replaces the first.
void BeforeCall(const std::string& call, std::function<void()> action) {
    ActionCall = call;
    Action = std::move(action);
}

HANDLE SysCreateFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flagsAndAttributes) {
    if (Record("SysCreateFile " + NameOf(path))) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file =
        CreateFileW(path, access, share, nullptr, disposition, flagsAndAttributes, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FileNames[file] = NameOf(path);
    }
    return file;
}

// When told to fail, the && stops before WriteFile, so nothing is written and the count is left
// untouched. The calls below work alike.
BOOL SysWriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written) {
    return !Record("SysWriteFile " + NameOf(file)) &&
           WriteFile(file, bytes, count, written, nullptr);
}

BOOL SysReadFile(HANDLE file, void* bytes, DWORD count, DWORD* read) {
    return !Record("SysReadFile " + NameOf(file)) && ReadFile(file, bytes, count, read, nullptr);
}

BOOL SysSetFilePointer(HANDLE file, LONGLONG offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return !Record("SysSetFilePointer " + NameOf(file)) &&
           SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
}

BOOL SysSetEndOfFile(HANDLE file) {
    return !Record("SysSetEndOfFile " + NameOf(file)) && SetEndOfFile(file);
}

BOOL SysFlushFileBuffers(HANDLE file) {
    return !Record("SysFlushFileBuffers " + NameOf(file)) && FlushFileBuffers(file);
}

BOOL SysSetDeletePending(HANDLE file, BOOL deletePending) {
    // Compared with FALSE before narrowing: a BOOL of 256 is true, but cut to one byte it would be
    // 0.
    FILE_DISPOSITION_INFO disposition = {static_cast<BOOLEAN>(deletePending != FALSE)};
    return !Record("SysSetDeletePending " + NameOf(file) + (deletePending ? " 1" : " 0")) &&
           SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

BOOL SysCloseHandle(HANDLE handle) {
    Record("SysCloseHandle " + NameOf(handle)); // a close never fails here: the handle goes
    // Windows may give the same value to a later handle, which must not inherit this name.
    FileNames.erase(handle);
    return CloseHandle(handle);
}

BOOL SysReplaceFile(const wchar_t* replaced, const wchar_t* replacement) {
    return !Record("SysReplaceFile " + NameOf(replaced) + " " + NameOf(replacement)) &&
           ReplaceFileW(replaced, replacement, nullptr, 0, nullptr, nullptr);
}

BOOL SysMoveFile(const wchar_t* from, const wchar_t* to, BOOL replaceExisting) {
    return !Record("SysMoveFile " + NameOf(from) + " " + NameOf(to) +
                   (replaceExisting ? " replacing" : "")) &&
           MoveFileExW(from, to,
                       MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0));
}

// The real call gets the full path; the record has only the name, so equal names in different
// folders look the same.
BOOL SysDeleteFile(const wchar_t* path) {
    return !Record("SysDeleteFile " + NameOf(path)) && DeleteFileW(path);
}
