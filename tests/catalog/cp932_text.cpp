/*
 * Goes through UTF-16 on Windows, asking for each length before converting, and makes a single
 * iconv call elsewhere; a failed conversion check is non-fatal, so the caller still gets a string.
 */
#include "cp932_text.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

std::string Cp932(const std::string& utf8) {
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0], wide);
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(932, 0, w.data(), wide, nullptr, 0, nullptr, &lossy);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(932, 0, w.data(), wide, &out[0], n, nullptr, &lossy);
    EXPECT_FALSE(lossy) << "no code page 932 form: " << utf8;
    return out;
}
#else
#include <iconv.h>

std::string Cp932(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    // A character takes at most two bytes in code page 932 and at least one in UTF-8, so doubling
    // always suffices.
    std::string out(utf8.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = &out[0];
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    EXPECT_NE(r, static_cast<size_t>(-1)) << "no code page 932 form: " << utf8;
    // iconv counts outLeft down: three input bytes give a buffer of 7, and two written leave 5, so
    // 2 remain.
    out.resize(out.size() - outLeft);
    return out;
}
#endif
