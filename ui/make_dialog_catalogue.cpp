// Writes the desktop program's Japanese translation catalogue (a PO file) from the dialog's
// template: each English text as the message, its Japanese as the translation. The build
// compiles it for the program's resources, so the texts have one source, the template.
//   make_dialog_catalogue OUTPUT

#include "resources/main_dialog_template.h"

#include <cstdio>
#include <cstring>

namespace {

struct Entry {
    const char* English;
    const char* Japanese;
};

#define CATALOGUE_CONTROL(kind, id, text, x, y, width, height)                                     \
    {MAIN_DIALOG_EN text, MAIN_DIALOG_JA text},
#define CATALOGUE_ICON(icon, id, x, y, width, height)
#define CATALOGUE_STRING(id, text) {MAIN_DIALOG_EN text, MAIN_DIALOG_JA text},
const Entry Entries[] = {MAIN_DIALOG_CONTROLS(CATALOGUE_CONTROL, CATALOGUE_ICON)
                             MAIN_DIALOG_STRINGS(CATALOGUE_STRING)};

void WriteQuoted(std::FILE* out, const char* text) {
    std::fputc('"', out);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') {
            std::fputc('\\', out);
            std::fputc(*p, out);
        } else if (*p == '\t') {
            std::fputs("\\t", out);
        } else if (*p == '\n') {
            std::fputs("\\n", out);
        } else {
            std::fputc(*p, out);
        }
    }
    std::fputs("\"\n", out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dialog_catalogue OUTPUT\n");
        return 64;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs("# Made by make_dialog_catalogue from resources/main_dialog_template.h.\n"
               "msgid \"\"\n"
               "msgstr \"\"\n"
               "\"Language: ja\\n\"\n"
               "\"MIME-Version: 1.0\\n\"\n"
               "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
               "\"Content-Transfer-Encoding: 8bit\\n\"\n",
               out);
    const size_t count = sizeof Entries / sizeof Entries[0];
    for (size_t i = 0; i < count; ++i) {
        const Entry& entry = Entries[i];
        // A text that is the same in both (the version line, an empty one) needs none.
        bool seen = std::strcmp(entry.English, entry.Japanese) == 0;
        for (size_t j = 0; j < i && !seen; ++j) {
            seen = std::strcmp(Entries[j].English, entry.English) == 0;
        }
        if (seen) {
            continue;
        }
        std::fputs("\nmsgid ", out);
        WriteQuoted(out, entry.English);
        std::fputs("msgstr ", out);
        WriteQuoted(out, entry.Japanese);
    }
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    return std::fclose(out) == 0 && written ? 0 : 1;
}
