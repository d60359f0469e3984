// tavik's command line as it is read before the toolkit starts: its own options alone, the
// toolkit's with their values, and everything else refused with the argument named.

#include "ui/desktop_arguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One command line and what parsing it must give. The rows with a problem expect DesktopRun as
// their action, so the action means something only once the problem has been checked.
struct ArgumentsCase {
    const char* What;
    std::vector<const char*> Arguments; // after argv[0]
    DesktopAction Action;
    DesktopArgumentProblem Problem;
    // The whole argument as typed, such as "-platform=xcb" with its value. For NotAlone it is
    // --help or --version, not the argument beside it; for MissingValue it is the option that
    // lacks its value.
    const char* Culprit; // null when fine
    const char* Display; // the -display value seen; null when none
};

// Much turns on which words are taken as values. After -qwindowtitle the word -x is its value and
// the line is fine; after "-style Fusion" the same -x stands where an option is expected and is
// unknown. A value joined with = is accepted for -style and --stylesheet but makes -platform=xcb
// unknown. After -- nothing counts as an option, so --help there is an unexpected word.
const ArgumentsCase Cases[] = {
    {"no argument opens the dialog", {}, DesktopRun, ArgumentsFine, nullptr, nullptr},
    {"--help", {"--help"}, DesktopShowHelp, ArgumentsFine, nullptr, nullptr},
    {"--version", {"--version"}, DesktopShowVersion, ArgumentsFine, nullptr, nullptr},
    {"--help with more", {"--help", "-reverse"}, DesktopRun, NotAlone, "--help", nullptr},
    {"--version after a toolkit option",
     {"-platform", "xcb", "--version"},
     DesktopRun,
     NotAlone,
     "--version",
     nullptr},
    {"a prefix of --help is no option", {"--he"}, DesktopRun, UnknownOption, "--he", nullptr},
    {"-h is not ours", {"-h"}, DesktopRun, UnknownOption, "-h", nullptr},
    {"an unknown long option", {"--bogus"}, DesktopRun, UnknownOption, "--bogus", nullptr},
    {"an unknown option after known ones",
     {"-reverse", "-style", "Fusion", "-x"},
     DesktopRun,
     UnknownOption,
     "-x",
     nullptr},
    {"a toolkit option's prefix", {"-plat", "xcb"}, DesktopRun, UnknownOption, "-plat", nullptr},
    {"a toolkit option with a longer name",
     {"-platforms", "xcb"},
     DesktopRun,
     UnknownOption,
     "-platforms",
     nullptr},
    {"the toolkit's options in both forms",
     {"-platform", "offscreen", "--style", "Fusion"},
     DesktopRun,
     ArgumentsFine,
     nullptr,
     nullptr},
    {"=VALUE where the toolkit takes it",
     {"-style=Fusion", "--stylesheet=a.qss"},
     DesktopRun,
     ArgumentsFine,
     nullptr,
     nullptr},
    {"=VALUE where it does not",
     {"-platform=xcb"},
     DesktopRun,
     UnknownOption,
     "-platform=xcb",
     nullptr},
    {"a flag takes no value",
     {"-reverse", "-widgetcount"},
     DesktopRun,
     ArgumentsFine,
     nullptr,
     nullptr},
    {"a value that looks like an option",
     {"-qwindowtitle", "-x"},
     DesktopRun,
     ArgumentsFine,
     nullptr,
     nullptr},
    {"a value missing at the end",
     {"-reverse", "-platform"},
     DesktopRun,
     MissingValue,
     "-platform",
     nullptr},
    {"-display's value is kept",
     {"-display", "unix:1.0"},
     DesktopRun,
     ArgumentsFine,
     nullptr,
     "unix:1.0"},
    {"--display too", {"--display", ":2"}, DesktopRun, ArgumentsFine, nullptr, ":2"},
    {"the last -display counts",
     {"-display", ":1", "-display", ":2"},
     DesktopRun,
     ArgumentsFine,
     nullptr,
     ":2"},
    {"a file is refused",
     {"catalogue.rtf"},
     DesktopRun,
     UnexpectedArgument,
     "catalogue.rtf",
     nullptr},
    {"a lone dash is no option", {"-"}, DesktopRun, UnexpectedArgument, "-", nullptr},
    {"-- ends the options", {"-reverse", "--"}, DesktopRun, ArgumentsFine, nullptr, nullptr},
    {"--help after -- is a word",
     {"--", "--help"},
     DesktopRun,
     UnexpectedArgument,
     "--help",
     nullptr},
    {"-- with a file after it", {"--", "x"}, DesktopRun, UnexpectedArgument, "x", nullptr},
};

// Puts a program name before the arguments of each row, as in a real command line, and compares
// problem, action, culprit and display.
TEST(DesktopArguments, EachLineReadsAsTheProgramTakesIt) {
    for (const ArgumentsCase& c : Cases) {
        SCOPED_TRACE(c.What);
        // Unlike the argv of main, this list has no null pointer at its end, so the parser has to
        // go by the count alone.
        std::vector<const char*> argv = {"tavik"};
        argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
        const DesktopArguments parsed =
            ParseDesktopArguments(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.Problem, c.Problem);
        EXPECT_EQ(parsed.Action, c.Action);
        // A fine row needs a null pointer here; otherwise the text counts, not its address. A
        // culprit that is unexpectedly null ends the whole test, later rows included.
        if (c.Culprit == nullptr) {
            EXPECT_EQ(parsed.Culprit, nullptr);
        } else {
            ASSERT_NE(parsed.Culprit, nullptr);
            EXPECT_STREQ(parsed.Culprit, c.Culprit);
        }
        // With "-display :1 -display :2" this must be ":2", since a later value replaces an
        // earlier one.
        if (c.Display == nullptr) {
            EXPECT_EQ(parsed.Display, nullptr);
        } else {
            ASSERT_NE(parsed.Display, nullptr);
            EXPECT_STREQ(parsed.Display, c.Display);
        }
    }
}

} // namespace
