// Runs a program with its standard output sent to a file opened as cmd.exe opens one for
// "> FILE" (created or emptied, for writing, sharing reading and writing), so that the
// command line's cases can send the output and the catalogue to the same file as a Windows
// shell does. Under Wine a Unix shell's "> FILE" is a descriptor that Wine's sharing rules
// do not see.
// usage: output_to_file FILE PROGRAM [ARGUMENT...]   (arguments without spaces or quotes)
// Ends with the program's exit status, or 120 when it cannot run it.

#include <cstdio>
#include <string>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: output_to_file FILE PROGRAM [ARGUMENT...]\n");
        return 120;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const HANDLE output =
        CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "output_to_file: cannot open %s: %lu\n", argv[1], GetLastError());
        return 120;
    }
    std::string command = std::string("\"") + argv[2] + "\"";
    for (int i = 3; i < argc; ++i) {
        command += std::string(" ") + argv[i];
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(output);
    if (!started) {
        std::fprintf(stderr, "output_to_file: cannot start %s: %lu\n", argv[2], GetLastError());
        return 120;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 120;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(code);
}
