#include "catalog/name_text.h"

#include <windows.h>

// Code page 932 whatever the system's ANSI code page: the names are compared with what a
// Japanese Windows reports.
enum { JapaneseCodePage = 932 };

bool OpenNameTextConverter(NameTextConverter& converter) {
    converter.State = nullptr;
    return IsValidCodePage(JapaneseCodePage) != 0;
}

void CloseNameTextConverter(NameTextConverter& converter) {
    converter.State = nullptr;
}

int ConvertNameChar(NameTextConverter& /*converter*/, const uint16_t* units, int count, char* out) {
    static_assert(sizeof(WCHAR) == sizeof(uint16_t), "UTF-16 units");
    WCHAR in[2] = {};
    for (int i = 0; i < count && i < 2; ++i) {
        in[i] = static_cast<WCHAR>(units[i]);
    }
    // No best fit: a character without an exact equivalent is reported, not approximated.
    BOOL usedDefault = FALSE;
    const int length =
        WideCharToMultiByte(JapaneseCodePage, WC_NO_BEST_FIT_CHARS, in, count == 2 ? 2 : 1, out,
                            NameCharMaxBytes, nullptr, &usedDefault);
    return length <= 0 || usedDefault ? -1 : length;
}
