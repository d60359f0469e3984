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

unsigned CharToUnicode(const char* character, size_t length) {
    wchar_t wide[2];
    const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, character,
                                      static_cast<int>(length), wide, 2);
    return n == 1 ? static_cast<unsigned>(wide[0]) : 0;
}
