#include "cli/console.h"

#include "text/ansi_text.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Paths are the file system's bytes and printed as they are; texts for the catalogue are
// UTF-8 arguments converted to code page 932.

char** ProgramArguments(int&, char** argv) {
    return argv;
}

void ReleaseArguments(char**, char**) {}

bool ArgumentToAnsi(const char* argument, char* out, size_t capacity) {
    return Utf8ToAnsi(argument, out, capacity);
}

PathArgument ArgumentToPath(const char* argument, char* out, size_t capacity) {
    const size_t length = std::strlen(argument);
    if (length + 1 > capacity) {
        return PathTooLong;
    }
    std::memcpy(out, argument, length + 1);
    return PathTaken;
}

void PathForMessage(const char* path, char* out, size_t capacity) {
    std::snprintf(out, capacity, "%s", path);
}

void FullPathForMessage(const char* path, char* out, size_t capacity) {
    char resolved[PATH_MAX];
    std::snprintf(out, capacity, "%s", realpath(path, resolved) ? resolved : path);
}

void SystemErrorText(int32_t code, char* out, size_t capacity) {
    std::snprintf(out, capacity, "%s", std::strerror(code));
}

void PrintMessage(std::FILE* stream, const char* text) {
    std::fputs(text, stream);
}
