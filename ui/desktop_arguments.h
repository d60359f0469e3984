#pragma once

// tavik's command line, read before the toolkit starts (so that --help needs no display):
// its own options, --help and --version, each alone; the toolkit's options (-platform NAME,
// -display DISPLAY, -style NAME ...), which the toolkit takes itself, in their "-name" and
// "--name" forms; "--", which ends the options. The program takes no other argument.

enum DesktopAction {
    DesktopRun = 0,        // open the dialog
    DesktopShowHelp = 1,   // print the help and end with 0
    DesktopShowVersion = 2 // print the version and end with 0
};

enum DesktopArgumentProblem {
    ArgumentsFine = 0,
    UnknownOption = 1,      // an option that neither the program nor the toolkit has
    MissingValue = 2,       // a toolkit option that takes a value, last on the line
    UnexpectedArgument = 3, // a word that is no option (the program takes no operands)
    NotAlone = 4,           // --help or --version with other arguments
};

struct DesktopArguments {
    DesktopAction Action;
    DesktopArgumentProblem Problem; // ArgumentsFine unless the line is a usage error
    const char* Culprit;            // the argument at fault; null when fine
    const char* Display;            // the value of the toolkit's -display; null when not given
};

// Reads argv[1] to argv[argc - 1]; nothing is changed.
DesktopArguments ParseDesktopArguments(int argc, const char* const* argv);
