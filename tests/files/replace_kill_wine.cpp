// Kills tavik-catalog.exe at random moments while it replaces a catalogue, and counts what
// each kill left: the old file or the new one (anything else is a torn file), and temporary
// files beside it; then one whole run, after which only the catalogue may be left.
//   replace_kill_wine TAVIK-CATALOG.EXE RUNS [held]
// "held": a viewer holds the catalogue open sharing reading and writing, so every run writes
// it in place. Prints the figures (TAVIK_KILL_DETAILS=1: each kill that left more than the
// catalogue, or another catalogue); fails on a torn file (by rename) or on anything left
// after the whole run.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

std::string Read(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    std::string bytes;
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    char chunk[1 << 16];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    return bytes;
}

bool Put(const std::string& path, const std::string& bytes) {
    // Opened sharing everything, so that a held catalogue can be set back too.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool done =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && SetEndOfFile(file);
    CloseHandle(file);
    return done;
}

// Files in folder other than the catalogue.
int Leftovers(const std::string& folder, std::string& names) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    int count = 0;
    names.clear();
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != ".." && name != "t.rtf") {
            ++count;
            names += " " + name;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

// Starts the tool on path; returns its process.
HANDLE Start(const std::string& tool, const std::string& path) {
    std::string command = "\"" + tool + "\" -j -v -o \"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr);
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(nul);
    if (!started) {
        std::fprintf(stderr, "cannot start %s: %lu\n", tool.c_str(), GetLastError());
        std::exit(2);
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD RunWhole(const std::string& tool, const std::string& path) {
    const HANDLE process = Start(tool, path);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: replace_kill_wine TAVIK-CATALOG.EXE RUNS [held]\n");
        return 2;
    }
    const std::string tool = argv[1];
    const int runs = std::atoi(argv[2]);
    const bool held = argc > 3 && std::strcmp(argv[3], "held") == 0;

    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    const std::string folder =
        std::string(current) + "\\kills_" + (held ? "in_place" : "by_rename");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string target = folder + "\\t.rtf";
    std::string names;
    if (Leftovers(folder, names) != 0) {
        std::fprintf(stderr, "%s is not empty:%s\n", folder.c_str(), names.c_str());
        return 2;
    }

    // The new catalogue, and how long a whole run takes.
    const ULONGLONG before = GetTickCount64();
    if (RunWhole(tool, target) != 0) {
        std::fprintf(stderr, "a whole run failed\n");
        return 2;
    }
    const ULONGLONG whole = GetTickCount64() - before;
    const std::string newBytes = Read(target);
    const std::string oldBytes = "{\\rtf1 the old catalogue, " + std::string(4000, 'o') + "}";

    HANDLE viewer = INVALID_HANDLE_VALUE;
    if (held) {
        viewer = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    }
    int old = 0, renewed = 0, torn = 0, killsLeavingFiles = 0, filesLeft = 0;
    srand(static_cast<unsigned>(GetTickCount64()));
    for (int run = 0; run < runs; ++run) {
        if (!Put(target, oldBytes)) {
            std::fprintf(stderr, "cannot set the old catalogue back: %lu\n", GetLastError());
            return 2;
        }
        const HANDLE process = Start(tool, target);
        Sleep(static_cast<DWORD>(rand() % (whole + whole / 4 + 1)));
        TerminateProcess(process, 9);
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
        const std::string bytes = Read(target);
        old += bytes == oldBytes;
        renewed += bytes == newBytes;
        torn += bytes != oldBytes && bytes != newBytes;
        const int left = Leftovers(folder, names);
        if (std::getenv("TAVIK_KILL_DETAILS") &&
            (left > 0 || (bytes != oldBytes && bytes != newBytes))) {
            std::printf("run %d: %s, left%s\n", run,
                        bytes == oldBytes      ? "old"
                        : bytes == newBytes    ? "new"
                        : bytes == "<missing>" ? "missing"
                                               : "torn",
                        names.c_str());
        }
        killsLeavingFiles += left > 0;
        filesLeft += left;
    }
    const DWORD last = RunWhole(tool, target);
    const int leftAfter = Leftovers(folder, names);
    if (viewer != INVALID_HANDLE_VALUE) {
        CloseHandle(viewer);
    }
    std::printf("%s: %d kills over %llu ms runs: %d old, %d new, %d torn; %d kills left %d "
                "files; after a whole run (status %lu): %d left%s\n",
                held ? "in place (held by a viewer)" : "by rename", runs,
                static_cast<unsigned long long>(whole), old, renewed, torn, killsLeavingFiles,
                filesLeft, last, leftAfter, names.c_str());
    DeleteFileA(target.c_str());
    RemoveDirectoryA(folder.c_str());
    return last == 0 && leftAfter == 0 && (held || torn == 0) ? 0 : 1;
}
