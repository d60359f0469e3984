#include "ui/main_dialog_win32.h"

#include "resources/resource_ids.h"

// Dialog 107 and the dialog's other texts exist in Japanese and in English. The program takes
// them in its language explicitly rather than leaving the choice to the resource loader,
// whose fallback differs between systems (Wine's follows the locale, not the interface
// language).

LANGID DialogLanguage() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE
               ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
               : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

namespace {

const void* Resource(LPCWSTR type, LPCWSTR name, LANGID language, DWORD* size) {
    HRSRC found = FindResourceExW(AppInstance, type, name, language);
    HGLOBAL loaded = found != nullptr ? LoadResource(AppInstance, found) : nullptr;
    if (loaded == nullptr) {
        return nullptr;
    }
    if (size != nullptr) {
        *size = SizeofResource(AppInstance, found);
    }
    return LockResource(loaded); // a module's resource: never freed
}

} // namespace

const DLGTEMPLATE* MainDialogTemplate() {
    return static_cast<const DLGTEMPLATE*>(Resource(MAKEINTRESOURCEW(5) /* RT_DIALOG */,
                                                    MAKEINTRESOURCEW(IDD_MAIN), DialogLanguage(),
                                                    nullptr));
}

int LoadDialogText(int id, wchar_t* text, int capacity) {
    text[0] = L'\0';
    // A string table holds its texts in blocks of 16, each text its length and its UTF-16
    // units, unterminated.
    DWORD size = 0;
    const WCHAR* block =
        static_cast<const WCHAR*>(Resource(MAKEINTRESOURCEW(6) /* RT_STRING */,
                                           MAKEINTRESOURCEW(id / 16 + 1), DialogLanguage(), &size));
    const WCHAR* end = block + size / sizeof(WCHAR);
    for (int i = 0; block != nullptr && block < end; ++i) {
        const int length = *block++;
        if (length > end - block) {
            return 0; // a damaged table
        }
        if (i == id % 16) {
            if (length >= capacity) {
                return 0;
            }
            for (int c = 0; c < length; ++c) {
                text[c] = block[c];
            }
            text[length] = L'\0';
            return length;
        }
        block += length;
    }
    return 0;
}
