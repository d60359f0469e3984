// tavik-catalog-replay: tavik-catalog over font answers read from the file named by
// TAVIK_FONT_ANSWERS (the dump program's form, see answer_text.h), so that both platforms
// write a catalogue from the same answers.

#include "catalog/font_enum_scripted.h"
#include "cli/command_line.h"

#include <cstdlib>

int main(int argc, char** argv) {
    if (!ScriptFontsFromFile(std::getenv("TAVIK_FONT_ANSWERS"))) {
        return 1; // nothing rather than a catalogue of a part of the answers
    }
    return RunCommandLine(argc, argv);
}
