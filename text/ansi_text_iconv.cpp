#include "text/ansi_text.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

bool Convert(const char* to, const char* from, const char* in, char* out, size_t capacity) {
    if (capacity == 0) {
        return false;
    }
    out[0] = '\0';
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = std::strlen(in);
    char* outPtr = out;
    size_t outLeft = capacity - 1; // room for the terminator
    const bool converted =
        iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!converted) {
        out[0] = '\0';
        return false;
    }
    *outPtr = '\0';
    return true;
}

// The length of the UTF-8 sequence that byte starts; 1 for a byte that starts none.
size_t Utf8SequenceLength(unsigned char byte) {
    if (byte >= 0xF0 && byte <= 0xF4) {
        return 4;
    }
    if (byte >= 0xE0) {
        return byte <= 0xEF ? 3 : 1;
    }
    return byte >= 0xC2 && byte <= 0xDF ? 2 : 1;
}

// Converts as much as fits; a character that iconv refuses is skipped (skip gives its
// length) and replaced by the bytes of replacement.
size_t ConvertReplacing(const char* to, const char* from, const char* in, char* out,
                        size_t capacity, size_t (*skip)(const char*, size_t),
                        const char* replacement) {
    if (capacity == 0) {
        return 0;
    }
    out[0] = '\0';
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return 0;
    }
    const size_t replacementLength = std::strlen(replacement);
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = std::strlen(in);
    char* outPtr = out;
    size_t outLeft = capacity - 1; // room for the terminator
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG || replacementLength > outLeft) {
            break; // the next character does not fit
        }
        if (errno != EILSEQ && errno != EINVAL) {
            break;
        }
        const size_t skipped = skip(inPtr, inLeft);
        inPtr += skipped;
        inLeft -= skipped;
        std::memcpy(outPtr, replacement, replacementLength);
        outPtr += replacementLength;
        outLeft -= replacementLength;
    }
    iconv_close(cd);
    *outPtr = '\0';
    return static_cast<size_t>(outPtr - out);
}

size_t SkipUtf8Character(const char* text, size_t left) {
    const size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[0]));
    if (length > left) {
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 1; // a broken sequence: only its first byte goes
        }
    }
    return length;
}

size_t SkipAnsiByte(const char*, size_t) {
    return 1;
}

} // namespace

bool Utf8ToAnsi(const char* utf8, char* out, size_t capacity) {
    return Convert("CP932", "UTF-8", utf8, out, capacity);
}

bool AnsiToUtf8(const char* ansi, char* out, size_t capacity) {
    return Convert("UTF-8", "CP932", ansi, out, capacity);
}

size_t Utf8ToAnsiReplacing(const char* utf8, char* out, size_t capacity, char replacement) {
    const char marker[2] = {replacement, '\0'};
    return ConvertReplacing("CP932", "UTF-8", utf8, out, capacity, SkipUtf8Character, marker);
}

size_t AnsiToUtf8Replacing(const char* ansi, char* out, size_t capacity) {
    // The code page's default character, ・ (U+30FB), as Windows shows such a byte.
    return ConvertReplacing("UTF-8", "CP932", ansi, out, capacity, SkipAnsiByte, "\xE3\x83\xBB");
}
