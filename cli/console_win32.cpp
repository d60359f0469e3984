#include "cli/console.h"

#include <cstring>
#include <windows.h>

// On Windows the C runtime hands the arguments over in the ANSI code page already.
bool ArgumentToAnsi(const char* argument, char* out, size_t capacity) {
    const size_t length = std::strlen(argument);
    if (length + 1 > capacity) {
        return false;
    }
    std::memcpy(out, argument, length + 1);
    return true;
}

void PrintAnsi(std::FILE* stream, const char* text) {
    std::fputs(text, stream);
}

void DisplayPath(const char* path, char* out, size_t capacity) {
    const DWORD n = GetFullPathNameA(path, static_cast<DWORD>(capacity), out, nullptr);
    if (n == 0 || n >= capacity) {
        std::snprintf(out, capacity, "%s", path);
    }
}
