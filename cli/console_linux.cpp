#include "cli/console.h"

#include "text/ansi_text.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Paths are the file system's bytes and printed as they are; texts for the catalogue are
// UTF-8 arguments converted to code page 932.

void StartFileWrites() {
    std::signal(SIGXFSZ, SIG_IGN);
}

char** ProgramArguments(int&, char** argv) {
    return argv;
}

void ReleaseArguments(char**, char**) {}

ArgumentFit ArgumentToAnsi(const char* argument, char* out, size_t capacity) {
    if (Utf8ToAnsi(argument, out, capacity)) {
        return ArgumentTaken;
    }
    // Too long, or a character without an equivalent: a roomy conversion tells which. Code page
    // 932 takes no more bytes than UTF-8 for any character.
    char roomy[4096];
    if (std::strlen(argument) >= sizeof roomy) {
        return ArgumentTooLong; // longer than any buffer of the tool
    }
    return Utf8ToAnsi(argument, roomy, sizeof roomy) ? ArgumentTooLong : ArgumentOutsideCodePage;
}

const char* AnsiCodePageName() {
    return Translate("code page 932");
}

ArgumentFit ArgumentToPath(const char* argument, char* out, size_t capacity) {
    const size_t length = std::strlen(argument);
    if (length + 1 > capacity) {
        return ArgumentTooLong;
    }
    std::memcpy(out, argument, length + 1);
    return ArgumentTaken;
}

bool IsStandardOutput(const char* path) {
    struct stat output;
    struct stat file;
    return fstat(STDOUT_FILENO, &output) == 0 && stat(path, &file) == 0 &&
           output.st_dev == file.st_dev && output.st_ino == file.st_ino;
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
