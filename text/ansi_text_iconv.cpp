#include "text/ansi_text.h"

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

} // namespace

bool Utf8ToAnsi(const char* utf8, char* out, size_t capacity) {
    return Convert("CP932", "UTF-8", utf8, out, capacity);
}

bool AnsiToUtf8(const char* ansi, char* out, size_t capacity) {
    return Convert("UTF-8", "CP932", ansi, out, capacity);
}
