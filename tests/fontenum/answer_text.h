#pragma once

#include "catalog/font_enum.h"

#include <cstdio>
#include <string>

// A face name as text: its bytes outside printable ASCII (and the backslash) as \xHH.
inline std::string EscapedName(const char* name) {
    std::string text;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if (*p < 0x20 || *p > 0x7E || *p == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", *p);
            text += escaped;
        } else {
            text += static_cast<char>(*p);
        }
    }
    return text;
}

// One answer as a line of text: "<set> <font type> <pitch and family, hex> <Latin letters>
// <face name>", the name escaped as above. The same form serves the dump program, the
// scripted enumeration's answers file and the expectations of the tests.
inline std::string AnswerText(const FontAnswer& font) {
    char head[32];
    std::snprintf(head, sizeof head, "%u %u %02x %u ", static_cast<unsigned>(font.CharSet),
                  static_cast<unsigned>(font.FontType), static_cast<unsigned>(font.PitchAndFamily),
                  static_cast<unsigned>(font.LatinLetters));
    return head + EscapedName(font.FaceName);
}
