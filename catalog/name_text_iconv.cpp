/*
 * Converts characters through one iconv descriptor kept in the converter's State: it must be
 * opened before the first character and closed after the last.
 */
#include "catalog/name_text.h"

#include <iconv.h>

bool OpenNameTextConverter(NameTextConverter& converter) {
    // The byte order is named, so no byte order mark is expected; the input is laid out high byte
    // first to match, whatever the host: 0x3042 goes in as 30 42.
    const iconv_t cd = iconv_open("CP932", "UTF-16BE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        converter.State = nullptr;
        return false;
    }
    converter.State = cd;
    return true;
}

void CloseNameTextConverter(NameTextConverter& converter) {
    if (converter.State) {
        iconv_close(static_cast<iconv_t>(converter.State));
        converter.State = nullptr;
    }
}

int ConvertNameChar(NameTextConverter& converter, const uint16_t* units, int count, char* out) {
    unsigned char in[4];
    for (int i = 0; i < count && i < 2; ++i) {
        in[2 * i] = static_cast<unsigned char>(units[i] >> 8);
        in[2 * i + 1] = static_cast<unsigned char>(units[i]);
    }
    const iconv_t cd = static_cast<iconv_t>(converter.State);
    char* inPtr = reinterpret_cast<char*>(in);
    size_t inLeft = count == 2 ? 4 : 2;
    // Wider than a code page 932 character, so that a longer result is seen and refused before
    // anything reaches out.
    char converted[8];
    char* outPtr = converted;
    size_t outLeft = sizeof converted;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof converted - outLeft > NameCharMaxBytes) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // a clean state after the failure
        return -1;
    }
    const int length = static_cast<int>(sizeof converted - outLeft);
    for (int i = 0; i < length; ++i) {
        out[i] = converted[i];
    }
    return length;
}
