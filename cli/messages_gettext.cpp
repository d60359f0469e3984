/*
 * Looks messages up through gettext in one domain, bound to a folder worked out from the running
 * executable's path.
 */
#include "cli/console.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <libintl.h>
#include <unistd.h>

#ifndef TAVIK_LOCALE_DIR_FROM_PROGRAM
#define TAVIK_LOCALE_DIR_FROM_PROGRAM "../share/locale"
#endif

namespace {

const char Domain[] = "tavik-catalog";

} // namespace

// The translations are found relative to the program, so the same layout serves the build
// tree and any installation prefix: BIN/../share/locale/LANG/LC_MESSAGES/tavik-catalog.mo.
void StartMessages() {
    // Without this the process stays in the "C" locale, where gettext returns the English text.
    std::setlocale(LC_ALL, "");
    char program[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) {
        return;
    }
    program[length] = '\0';
    char* slash = std::strrchr(program, '/');
    if (!slash) {
        return;
    }
    *slash = '\0';
    char folder[PATH_MAX + sizeof TAVIK_LOCALE_DIR_FROM_PROGRAM + 1];
    std::snprintf(folder, sizeof folder, "%s/%s", program, TAVIK_LOCALE_DIR_FROM_PROGRAM);
    bindtextdomain(Domain, folder);
}

const char* Translate(const char* english) {
    return dgettext(Domain, english);
}

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) {
    // The catalogue's plural rule picks the form; untranslated, 1 gives singular, 0 or 2 plural.
    return dngettext(Domain, singular, plural, count);
}
