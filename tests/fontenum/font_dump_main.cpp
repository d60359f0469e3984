// tavik-font-dump: writes every answer of the font enumeration, one line each (see
// answer_text.h), so that the answers of two systems can be compared as text. Arguments: the
// character sets to request, in order (default 0 2 77 128).

#include "catalog/font_enum.h"
#include "fontenum/answer_text.h"

#include <cstdio>
#include <cstdlib>

namespace {

int PrintAnswer(const FontAnswer& font, void* context) {
    std::FILE* out = static_cast<std::FILE*>(context);
    std::fprintf(out, "%s\n", AnswerText(font).c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    uint8_t sets[16] = {0, 2, 77, 128};
    int count = 4;
    if (argc > 1) {
        count = 0;
        for (int i = 1; i < argc; ++i) {
            char* end = nullptr;
            const long value = std::strtol(argv[i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || value < 0 || value > 255 || count == 16) {
                std::fprintf(stderr,
                             "tavik-font-dump: %s: not a character set (0 to 255, at most 16)\n",
                             argv[i]);
                return 64;
            }
            sets[count++] = static_cast<uint8_t>(value);
        }
    }
    EnumerateFonts(sets, count, PrintAnswer, stdout);
    FinishFontEnumeration();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
