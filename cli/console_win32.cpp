#include "cli/console.h"

#include "cli/argument_split.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <windows.h>

// Arguments are read as UTF-16 from the system, split by the C runtime's rules and handled as
// UTF-8; what goes into the job is converted to the ANSI code page strictly, never to a
// look-alike. Messages are composed in UTF-8 and leave as UTF-16 for a console, as ANSI code
// page bytes for a pipe or a file.

namespace {

// UTF-16 from text in a code page; empty when it does not convert.
bool ToWide(UINT codePage, const char* text, wchar_t* out, int capacity) {
    out[0] = L'\0';
    return MultiByteToWideChar(codePage, 0, text, -1, out, capacity) > 0;
}

void FromWide(UINT codePage, const wchar_t* text, char* out, size_t capacity) {
    if (WideCharToMultiByte(codePage, 0, text, -1, out, static_cast<int>(capacity), nullptr,
                            nullptr) <= 0) {
        out[0] = '\0';
    }
}

void AnsiToUtf8(const char* ansi, char* out, size_t capacity) {
    wchar_t wide[MAX_PATH * 2];
    if (!ToWide(CP_ACP, ansi, wide, MAX_PATH * 2)) {
        std::snprintf(out, capacity, "%s", ansi);
        return;
    }
    FromWide(CP_UTF8, wide, out, capacity);
}

enum { FullPathCapacity = MAX_PATH * 4 };

// The full wide path of an ANSI path, as the system makes it full; its length, 0 if none.
DWORD FullWidePath(const char* path, wchar_t (&full)[FullPathCapacity]) {
    wchar_t given[MAX_PATH * 2];
    const DWORD n = ToWide(CP_ACP, path, given, MAX_PATH * 2)
                        ? GetFullPathNameW(given, FullPathCapacity, full, nullptr)
                        : 0;
    return n < FullPathCapacity ? n : 0;
}

// The same in the "\\?\" form where it is longer than MAX_PATH, as a relative path under a
// long current folder may be.
bool LongFullPath(const char* path, wchar_t* out, DWORD capacity) {
    wchar_t full[FullPathCapacity];
    const DWORD n = FullWidePath(path, full);
    if (n == 0) {
        return false;
    }
    const wchar_t* prefix = L"\\\\?\\";
    const wchar_t* rest = full;
    if (n < MAX_PATH || full[2] == L'?') {
        prefix = L"";
    } else if (full[0] == L'\\' && full[1] == L'\\') { // \\host\share: \\?\UNC\host\share
        prefix = L"\\\\?\\UNC";
        rest = full + 1;
    }
    return std::swprintf(out, capacity, L"%ls%ls", prefix, rest) > 0;
}

} // namespace

// A write past a quota fails as any write does: nothing to prepare.
void StartFileWrites() {}

// The file of path and the one the standard output was sent to are the same where their
// volume and file index are (-o out.rtf >out.rtf, by any name of the file). A console (CON)
// is no file: the summary belongs there anyway.
bool IsStandardOutput(const char* path) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION sent, named;
    wchar_t full[FullPathCapacity];
    if (output == INVALID_HANDLE_VALUE || output == nullptr ||
        GetFileType(output) != FILE_TYPE_DISK || !GetFileInformationByHandle(output, &sent) ||
        !LongFullPath(path, full, FullPathCapacity)) {
        return false;
    }
    // No access asked: it opens whatever another program's sharing allows.
    const HANDLE file = CreateFileW(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool same = GetFileInformationByHandle(file, &named) &&
                      named.dwVolumeSerialNumber == sent.dwVolumeSerialNumber &&
                      named.nFileIndexHigh == sent.nFileIndexHigh &&
                      named.nFileIndexLow == sent.nFileIndexLow;
    CloseHandle(file);
    return same;
}

char** ProgramArguments(int& argc, char** argv) {
    (void)argv; // the C runtime's copy is in the ANSI code page: never used
    const wchar_t* line = GetCommandLineW();
    // At most 3 bytes of UTF-8 per UTF-16 unit.
    const size_t utf8Capacity = 3 * (wcslen(line) + 1);
    char* utf8 = static_cast<char*>(std::malloc(utf8Capacity));
    if (utf8 == nullptr) {
        return nullptr;
    }
    FromWide(CP_UTF8, line, utf8, utf8Capacity);
    // One block: the pointers, then the texts.
    size_t textBytes = 0;
    const int count = SplitCommandLine(utf8, nullptr, nullptr, &textBytes);
    const size_t pointerBytes = (static_cast<size_t>(count) + 1) * sizeof(char*);
    char** arguments = static_cast<char**>(std::malloc(pointerBytes + textBytes));
    if (arguments != nullptr) {
        SplitCommandLine(utf8, arguments, reinterpret_cast<char*>(arguments) + pointerBytes,
                         &textBytes);
        arguments[count] = nullptr;
        argc = count;
    }
    std::free(utf8);
    return arguments;
}

void ReleaseArguments(char** arguments, char**) {
    std::free(arguments);
}

// UTF-8 to the ANSI code page, refusing characters that it cannot hold exactly.
ArgumentFit ArgumentToAnsi(const char* argument, char* out, size_t capacity) {
    out[0] = '\0';
    wchar_t wide[1024];
    if (std::strlen(argument) >= 1024) {
        return ArgumentTooLong; // more than any buffer of the tool takes, in any code page
    }
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, argument, -1, wide, 1024) <= 0) {
        return ArgumentOutsideCodePage;
    }
    // Converted whole first, so that a character without an exact form is told from a text
    // that does not fit.
    char converted[4 * 1024];
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, converted,
                                      sizeof converted, nullptr, &lossy);
    if (n <= 0 || lossy) {
        return ArgumentOutsideCodePage;
    }
    if (static_cast<size_t>(n) > capacity) {
        return ArgumentTooLong;
    }
    std::memcpy(out, converted, static_cast<size_t>(n));
    return ArgumentTaken;
}

const char* AnsiCodePageName() {
    return Translate("the system's code page");
}

ArgumentFit ArgumentToPath(const char* argument, char* out, size_t capacity) {
    return ArgumentToAnsi(argument, out, capacity);
}

void PathForMessage(const char* path, char* out, size_t capacity) {
    AnsiToUtf8(path, out, capacity);
}

// Made full as the wide path the catalogue was written to: a current folder whose name the
// ANSI code page cannot hold ("Zoë" under code page 932) is named as it is.
void FullPathForMessage(const char* path, char* out, size_t capacity) {
    wchar_t full[FullPathCapacity];
    if (FullWidePath(path, full) == 0) {
        AnsiToUtf8(path, out, capacity);
        return;
    }
    FromWide(CP_UTF8, full, out, capacity);
}

void SystemErrorText(int32_t code, char* out, size_t capacity) {
    wchar_t text[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(code), 0, text, 512, nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) {
        text[--n] = L'\0';
    }
    if (n == 0) {
        std::snprintf(out, capacity, "error %ld", static_cast<long>(code));
        return;
    }
    FromWide(CP_UTF8, text, out, capacity);
}

void PrintMessage(std::FILE* stream, const char* text) {
    // Heap blocks only for texts longer than the stack's room (the help is the longest).
    const size_t length = std::strlen(text);
    wchar_t stackWide[4096];
    wchar_t* wide = length < 4096
                        ? stackWide
                        : static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    std::fflush(stream);
    if (wide == nullptr) {
        std::fputs(text, stream); // the UTF-8 bytes rather than nothing
        std::fflush(stream);
        return;
    }
    ToWide(CP_UTF8, text, wide, static_cast<int>(length + 1));
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, wide, static_cast<DWORD>(wcslen(wide)), &written, nullptr);
    } else {
        const size_t capacity = 2 * wcslen(wide) + 1;
        char stackAnsi[8192];
        char* ansi =
            capacity <= sizeof stackAnsi ? stackAnsi : static_cast<char*>(std::malloc(capacity));
        if (ansi != nullptr) {
            FromWide(CP_ACP, wide, ansi, capacity);
            std::fputs(ansi, stream);
        } else {
            std::fputs(text, stream);
        }
        std::fflush(stream);
        if (ansi != stackAnsi) {
            std::free(ansi);
        }
    }
    if (wide != stackWide) {
        std::free(wide);
    }
}
