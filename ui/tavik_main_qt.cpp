#include "ui/desktop_program_qt.h"

// tavik, the desktop program. The command line is left to the toolkit (-platform and the
// like); the program itself takes no arguments.
int main(int argc, char** argv) {
    return RunDesktopProgram(argc, argv);
}
