#include "catalog/dbcs.h"

#include <cstdint>

// Code page 932 (Shift-JIS as Windows uses it): lead bytes 0x81 to 0x9F and 0xE0 to 0xFC.
// After a lead byte any byte but the terminator is taken as the trail byte, as Windows does.

namespace {
#include "catalog/dbcs_cp932_table.inc"
} // namespace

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

unsigned AnsiCodePage() {
    return 932;
}

unsigned CharToUnicode(const char* character, size_t length) {
    const unsigned char first = static_cast<unsigned char>(character[0]);
    if (length == 1) {
        return first < 0x80 ? first : Cp932Singles[first - 0x80];
    }
    const unsigned char trail = static_cast<unsigned char>(character[1]);
    if (length != 2 || Cp932RowOfLead[first] == 0 || trail < 0x40 || trail > 0xFC) {
        return 0;
    }
    return Cp932Rows[Cp932RowOfLead[first] - 1][trail - 0x40];
}
