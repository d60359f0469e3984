#include "cli/console.h"

#include <cstring>
#include <windows.h>

// The C runtime hands the arguments over in the ANSI code page. Messages are composed in
// UTF-8 and leave as UTF-16 for a console, as ANSI code page bytes for a pipe or a file.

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

} // namespace

bool ArgumentToAnsi(const char* argument, char* out, size_t capacity) {
    const size_t length = std::strlen(argument);
    if (length + 1 > capacity) {
        return false;
    }
    std::memcpy(out, argument, length + 1);
    return true;
}

bool ArgumentToPath(const char* argument, char* out, size_t capacity) {
    return ArgumentToAnsi(argument, out, capacity);
}

void PathForMessage(const char* path, char* out, size_t capacity) {
    AnsiToUtf8(path, out, capacity);
}

void FullPathForMessage(const char* path, char* out, size_t capacity) {
    char full[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    AnsiToUtf8(n == 0 || n >= sizeof full ? path : full, out, capacity);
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
    const size_t length = std::strlen(text);
    wchar_t stackWide[4096];
    wchar_t* wide = length < 4096 ? stackWide : new wchar_t[length + 1];
    ToWide(CP_UTF8, text, wide, static_cast<int>(length + 1));
    std::fflush(stream);
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, wide, static_cast<DWORD>(wcslen(wide)), &written, nullptr);
    } else {
        const size_t capacity = 2 * wcslen(wide) + 1;
        char stackAnsi[8192];
        char* ansi = capacity <= sizeof stackAnsi ? stackAnsi : new char[capacity];
        FromWide(CP_ACP, wide, ansi, capacity);
        std::fputs(ansi, stream);
        std::fflush(stream);
        if (ansi != stackAnsi) {
            delete[] ansi;
        }
    }
    if (wide != stackWide) {
        delete[] wide;
    }
}
