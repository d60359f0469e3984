/*
 * Answers the questions about code pages through Windows calls, so character steps and conversions
 * follow the system's tables.
 */
#include "catalog/dbcs.h"

#include <windows.h>

bool IsLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != FALSE;
}

const char* NextChar(const char* text) {
    return CharNextA(text);
}

unsigned AnsiCodePage() {
    return GetACP();
}

const char* NextCharIn(unsigned codePage, const char* text) {
    return CharNextExA(static_cast<WORD>(codePage), text, 0);
}

unsigned CharToUnicode(unsigned codePage, const char* character, size_t length) {
    wchar_t wide[2];
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, character,
                                      static_cast<int>(length), wide, 2);
    // Only a single UTF-16 unit counts; a surrogate pair gives 2 and a failed conversion 0, and
    // both return 0.
    return n == 1 ? static_cast<unsigned>(wide[0]) : 0;
}

int UnicodeToChar(unsigned codePage, unsigned code, char* out) {
    // Windows would read code page 0 as the ANSI code page, and a lone surrogate is no character.
    if (codePage == 0 || code == 0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    const wchar_t wide = static_cast<wchar_t>(code);
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &wide, 1, out, 2, nullptr,
                                      &usedDefault);
    // Without best-fit mapping, a character the code page lacks becomes the default character and
    // sets usedDefault, so a substitute is never returned as a match.
    return n > 0 && !usedDefault ? n : 0;
}
