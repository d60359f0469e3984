#pragma once

#include "catalog/font_enum.h"

#include <cstdio>
#include <string>

// One answer as a line of text: "<set> <font type> <pitch and family, hex> <face name>", the
// name's bytes outside printable ASCII (and the backslash) written as \xHH. The same form
// serves the dump program and the expectations of the tests.
inline std::string AnswerText(const FontAnswer& font) {
    char head[32];
    std::snprintf(head, sizeof head, "%u %u %02x ", static_cast<unsigned>(font.CharSet),
                  static_cast<unsigned>(font.FontType), static_cast<unsigned>(font.PitchAndFamily));
    std::string text = head;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(font.FaceName); *p; ++p) {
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
