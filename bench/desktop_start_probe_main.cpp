// tavik as it starts (the same program: one-copy check, stored options, dialog 107 in its
// face), ending once the dialog is shown.

#include "first_paint_qt.h"
#include "ui/desktop_program_qt.h"

int main(int argc, char** argv) {
    return RunDesktopProgram(argc, argv, [](QDialog* dialog) { new CloseAfterFirstPaint(dialog); });
}
