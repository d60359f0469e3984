/*
 * Sorts a command line into help, version, run or a usage error. A first pass looks for --help and
 * --version, so they take precedence over other faults; a second checks the words against the
 * toolkit table, steps over option values and stops at the first fault. Of those values only that
 * of display is kept, as a pointer into argv.
 */
#include "ui/desktop_arguments.h"

#include <cstring>

namespace {

enum OptionValue {
    NoValue,          // -reverse
    NextValue,        // -platform NAME
    NextOrEqualsValue // -style NAME or -style=NAME
};

struct ToolkitOption {
    const char* Name; // without its leading dash
    OptionValue Value;
};

// The options Qt 6 takes out of the command line when the application starts: the GUI's,
// the widgets' and those of the X11 platform (the last ones apply there only, but are
// nobody else's either).
const ToolkitOption ToolkitOptions[] = {
    {"platform", NextValue},
    {"platformpluginpath", NextValue},
    {"platformtheme", NextValue},
    {"plugin", NextValue},
    {"qwindowgeometry", NextValue},
    {"qwindowicon", NextValue},
    {"qwindowtitle", NextValue},
    {"session", NextValue},
    {"reverse", NoValue},
    {"testability", NoValue},
    {"qmljsdebugger", NextOrEqualsValue},
    {"style", NextOrEqualsValue},
    {"stylesheet", NextOrEqualsValue},
    {"widgetcount", NoValue},
    {"display", NextValue},
    {"name", NextValue},
    {"visual", NextValue},
    {"geometry", NextValue},
    {"title", NextValue},
    {"icon", NextValue},
    {"nograb", NoValue},
    {"dograb", NoValue},
};

// Action is DesktopRun here too, so a caller has to look at Problem before Action.
DesktopArguments Problem(DesktopArgumentProblem problem, const char* culprit) {
    return {DesktopRun, problem, culprit, nullptr};
}

} // namespace

DesktopArguments ParseDesktopArguments(int argc, const char* const* argv) {
    // With "-bogus --help" this pass answers NotAlone for --help, before the unknown option is
    // looked at.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0;
        if (help || std::strcmp(argv[i], "--version") == 0) {
            if (argc != 2) {
                return Problem(NotAlone, argv[i]);
            }
            return {help ? DesktopShowHelp : DesktopShowVersion, ArgumentsFine, nullptr, nullptr};
        }
    }
    DesktopArguments parsed = {DesktopRun, ArgumentsFine, nullptr, nullptr};
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
            // A trailing "--" is accepted, while "-- x" reports x.
            if (i + 1 < argc) {
                return Problem(UnexpectedArgument, argv[i + 1]);
            }
            break;
        }
        // An empty word and a lone "-" count as operands too.
        if (arg[0] != '-' || arg[1] == '\0') {
            return Problem(UnexpectedArgument, arg);
        }
        const char* name = arg[1] == '-' ? arg + 2 : arg + 1;
        const ToolkitOption* found = nullptr;
        bool valueAttached = false;
        for (const ToolkitOption& option : ToolkitOptions) {
            const size_t length = std::strlen(option.Name);
            // A matching prefix is not enough; the character after it decides. "stylesheet" begins
            // with "style", but the next character is 's', so the search goes on to the longer
            // entry.
            if (std::strncmp(name, option.Name, length) != 0) {
                continue;
            }
            if (name[length] == '\0') {
                found = &option;
                break;
            }
            if (name[length] == '=' && option.Value == NextOrEqualsValue) {
                found = &option;
                valueAttached = true;
                break;
            }
        }
        if (found == nullptr) {
            return Problem(UnknownOption, arg);
        }
        if (found->Value == NoValue || valueAttached) {
            continue;
        }
        if (i + 1 >= argc) {
            return Problem(MissingValue, arg);
        }
        // The value is taken unseen, even if it starts with a dash: "-title -x" consumes both
        // words. When display is repeated, the last one wins.
        ++i;
        if (std::strcmp(found->Name, "display") == 0) {
            parsed.Display = argv[i];
        }
    }
    return parsed;
}
