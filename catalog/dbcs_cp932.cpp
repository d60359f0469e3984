#include "catalog/dbcs.h"

#include <cstdint>

// Code page 932 (Shift-JIS as Windows uses it): lead bytes 0x81 to 0x9F and 0xE0 to 0xFC.
// After a lead byte any byte but the terminator is taken as the trail byte, as Windows does.
// The ANSI code page is 932; code page 1252 is known too, for the Western faces' bytes.

namespace {
#include "catalog/dbcs_cp932_table.inc"

// Code page 1252's bytes 0x80 to 0x9F; 0xA0 to 0xFF are Unicode's own values. The five bytes
// without a character stand for the control characters of their own value, as on Windows.
const uint16_t Cp1252Specials[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

enum : unsigned { FirstTrail = 0x40 };

int UnicodeToCp932(unsigned code, char* out) {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        if (Cp932Singles[byte - 0x80] == code) {
            out[0] = static_cast<char>(byte);
            return 1;
        }
    }
    // A character that several codes share is written as the first of them, the NEC-selected
    // IBM extensions (lead bytes 0xED and 0xEE) after the IBM extensions themselves.
    for (int pass = 0; pass < 2; ++pass) {
        const bool extensions = pass == 1;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (Cp932RowOfLead[lead] == 0 || (lead == 0xED || lead == 0xEE) != extensions) {
                continue;
            }
            const uint16_t* row = Cp932Rows[Cp932RowOfLead[lead] - 1];
            for (unsigned trail = 0; trail < sizeof Cp932Rows[0] / sizeof row[0]; ++trail) {
                if (row[trail] == code) {
                    out[0] = static_cast<char>(lead);
                    out[1] = static_cast<char>(FirstTrail + trail);
                    return 2;
                }
            }
        }
    }
    return 0;
}

int UnicodeToCp1252(unsigned code, char* out) {
    unsigned byte = code >= 0xA0 && code <= 0xFF ? code : 0;
    for (unsigned i = 0; byte == 0 && i < 32; ++i) {
        byte = Cp1252Specials[i] == code ? 0x80 + i : 0;
    }
    out[0] = static_cast<char>(byte);
    return byte != 0 ? 1 : 0;
}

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
    return ShiftJisCodePage;
}

const char* NextCharIn(unsigned, const char* text) {
    return NextChar(text);
}

unsigned CharToUnicode(unsigned, const char* character, size_t length) {
    const unsigned char first = static_cast<unsigned char>(character[0]);
    if (length == 1) {
        return first < 0x80 ? first : Cp932Singles[first - 0x80];
    }
    const unsigned char trail = static_cast<unsigned char>(character[1]);
    if (length != 2 || Cp932RowOfLead[first] == 0 || trail < FirstTrail || trail > 0xFC) {
        return 0;
    }
    return Cp932Rows[Cp932RowOfLead[first] - 1][trail - FirstTrail];
}

int UnicodeToChar(unsigned codePage, unsigned code, char* out) {
    if (code == 0 || code > 0xFFFF ||
        (codePage != ShiftJisCodePage && codePage != WesternCodePage)) {
        return 0;
    }
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    return codePage == ShiftJisCodePage ? UnicodeToCp932(code, out) : UnicodeToCp1252(code, out);
}
