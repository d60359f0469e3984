#include "catalog/dbcs.h"

#include <windows.h>

bool IsLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != FALSE;
}

const char* NextChar(const char* text) {
    return CharNextA(text);
}
