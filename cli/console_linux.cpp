#include "cli/console.h"

#include "text/ansi_text.h"

#include <climits>
#include <cstdlib>

bool ArgumentToAnsi(const char* argument, char* out, size_t capacity) {
    return Utf8ToAnsi(argument, out, capacity);
}

void PrintAnsi(std::FILE* stream, const char* text) {
    char utf8[4096];
    std::fputs(AnsiToUtf8(text, utf8, sizeof utf8) ? utf8 : text, stream);
}

void DisplayPath(const char* path, char* out, size_t capacity) {
    char utf8[PATH_MAX];
    char resolved[PATH_MAX];
    if (!AnsiToUtf8(path, utf8, sizeof utf8)) {
        std::snprintf(out, capacity, "%s", path);
        return;
    }
    std::snprintf(out, capacity, "%s", realpath(utf8, resolved) ? resolved : utf8);
}
