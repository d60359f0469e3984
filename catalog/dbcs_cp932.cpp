#include "catalog/dbcs.h"

#include <iconv.h>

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

unsigned AnsiCodePage() {
    return 932;
}

namespace {

// One converter for the process: opening one costs far more than converting a character.
// The document is written on one thread, the only caller.
iconv_t Cp932ToUtf16() {
    static const iconv_t converter = iconv_open("UTF-16LE", "CP932");
    return converter;
}

} // namespace

unsigned CharToUnicode(const char* character, size_t length) {
    const iconv_t converter = Cp932ToUtf16();
    if (converter == reinterpret_cast<iconv_t>(-1) || length == 0 || length > 2) {
        return 0;
    }
    char in[2] = {character[0], length == 2 ? character[1] : '\0'};
    unsigned char out[4];
    char* inPtr = in;
    size_t inLeft = length;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr); // a fresh state for each character
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
        inLeft != 0 || sizeof out - outLeft != 2) {
        return 0;
    }
    return static_cast<unsigned>(out[0]) | static_cast<unsigned>(out[1]) << 8;
}
