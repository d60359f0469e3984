#include "catalog/dbcs.h"

// Code page 932 (Shift-JIS as Windows uses it): lead bytes 0x81 to 0x9F and 0xE0 to 0xFC.
// After a lead byte any byte but the terminator is taken as the trail byte, as Windows does.

bool IsLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

const char* NextChar(const char* text) {
    if (*text == '\0') {
        return text;
    }
    if (IsLeadByte(static_cast<unsigned char>(*text)) && text[1] != '\0') {
        return text + 2;
    }
    return text + 1;
}
