// How a Windows command line splits into arguments: a table of lines and the arguments the C
// runtime gives a program for them. Under Wine each line is also handed to a child process,
// and its argv (the C runtime's own split) must equal ours.

#include "cli/argument_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include "support/program_output_win32.h"

#include <windows.h>

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Asks twice: the first call, with null outputs, gives only the count and the text size, and the
// second fills buffers of just that size. Both calls must agree on the two numbers. The text
// starts as 0x7f bytes, so an argument left without its terminating zero shows up as extra
// characters in the result. The strings are copied out before the buffer goes.
std::vector<std::string> Split(const std::string& line) {
    size_t textBytes = 0;
    const int count = SplitCommandLine(line.c_str(), nullptr, nullptr, &textBytes);
    std::vector<char*> arguments(static_cast<size_t>(count));
    std::string text(textBytes, '\x7f');
    EXPECT_EQ(SplitCommandLine(line.c_str(), arguments.data(), &text[0], &textBytes), count);
    EXPECT_EQ(textBytes, text.size());
    return std::vector<std::string>(arguments.begin(), arguments.end());
}

struct Case {
    const char* What;
    const char* Line; // after the program's name
    std::vector<std::string> Arguments;
    bool Ascii; // the C runtime's ANSI argv can show it as it is
};

// The C++ literals double each backslash. In the 2n case the line is a\\"b c": two backslashes
// give one, the quote opens a quoted part, and the result is a\b c. In the 2n + 1 case, a\\\"b c,
// three give one backslash and a literal quote, so the blank still separates.
const Case Cases[] = {
    {"blanks separate", "a b\tc", {"a", "b", "c"}, true},
    {"blanks around are no arguments", "  a   b  ", {"a", "b"}, true},
    {"a quoted part keeps its blanks", "\"a b\" c", {"a b", "c"}, true},
    {"quoted parts inside an argument", "a\"b c\"d e", {"ab cd", "e"}, true},
    {"a doubled quote inside quotes is one quote",
     "--sample \"a\"\"b\" -j -o x.rtf",
     {"--sample", "a\"b", "-j", "-o", "x.rtf"},
     true},
    {"and the quoted part goes on after it", "\"a\"\" b\" c", {"a\" b", "c"}, true},
    {"an empty quoted argument", "\"\" x", {"", "x"}, true},
    {"an open quote runs to the end", "\"a b", {"a b"}, true},
    {"backslashes before no quote are themselves", "a\\\\b c\\", {"a\\\\b", "c\\"}, true},
    {"2n backslashes and a quote: n and the quote acts", "a\\\\\"b c\"", {"a\\b c"}, true},
    {"2n + 1 and a quote: n and a literal quote", "a\\\\\\\"b c", {"a\\\"b", "c"}, true},
    {"a path with a folder", "-o C:\\out\\x.rtf", {"-o", "C:\\out\\x.rtf"}, true},
    {"characters outside ASCII pass whole",
     "-o \xe8\xa1\xa8\xe7\xa4\xba"
     "2.rtf --sample \"\xc3\xa9\"",
     {"-o",
      "\xe8\xa1\xa8\xe7\xa4\xba"
      "2.rtf",
      "--sample", "\xc3\xa9"},
     false},
};

// A program name goes in front because the first argument is split by rules of its own.
TEST(ArgumentSplit, SplitsAsTheCRuntimeDoes) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> expected = {"prog.exe"};
        expected.insert(expected.end(), c.Arguments.begin(), c.Arguments.end());
        EXPECT_EQ(Split(std::string("prog.exe ") + c.Line), expected);
    }
}

// In "C:\dir\" a the backslash stays and the quote closes the name; by the rules for later
// arguments, the pair would be a literal quote. An empty line still yields one argument, an empty
// one.
TEST(ArgumentSplit, TheProgramTakesNoEscapes) {
    const struct {
        const char* What;
        const char* Line;
        std::vector<std::string> Arguments;
    } cases[] = {
        {"quoted, with blanks",
         "\"C:\\Program Files\\t.exe\" a",
         {"C:\\Program Files\\t.exe", "a"}},
        {"quoted, a backslash before its closing quote", "\"C:\\dir\\\" a", {"C:\\dir\\", "a"}},
        {"unquoted", "C:\\t.exe a", {"C:\\t.exe", "a"}},
        {"alone", "t.exe", {"t.exe"}},
        {"an empty line", "", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Split(c.Line), c.Arguments);
    }
}

#ifdef _WIN32
// The child: its own argv, as the C runtime split it, one argument a line on stdout.
struct PrintArgvOnRequest {
    // A static object's constructor runs before main, so a child prints and ends before any test
    // starts.
    PrintArgvOnRequest() {
        if (std::getenv("TAVIK_PRINT_ARGV") == nullptr) {
            return;
        }
        // In text mode each \n would go out as \r\n and differ from the expected lines.
        _setmode(_fileno(stdout), _O_BINARY);
        for (int i = 1; i < __argc; ++i) {
            std::printf("%s\n", __argv[i]);
        }
        // Flushes stdout and ends the child, which would otherwise run the tests and start
        // children itself.
        std::exit(0);
    }
} printArgvOnRequest;

// Starts this same executable again. The variable marks the child, and is removed afterwards so
// that it covers only this start.
std::string ChildArguments(const std::string& line) {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    SetEnvironmentVariableA("TAVIK_PRINT_ARGV", "1");
    // Widens byte by byte, which is right only for ASCII: a UTF-8 character would become several
    // wrong ones. Hence the cases that are not Ascii are skipped.
    const std::string output = ProgramOutput(program, std::wstring(line.begin(), line.end()));
    SetEnvironmentVariableA("TAVIK_PRINT_ARGV", nullptr);
    return output;
}

TEST(ArgumentSplit, TheCRuntimeAgrees) {
    for (const Case& c : Cases) {
        if (!c.Ascii) {
            continue;
        }
        SCOPED_TRACE(c.What);
        std::string lines;
        for (const std::string& argument : c.Arguments) {
            lines += argument + "\n";
        }
        // An empty argument counts as an empty line: "" x must print "\nx\n".
        EXPECT_EQ(ChildArguments(c.Line), lines);
    }
}
#endif

} // namespace
