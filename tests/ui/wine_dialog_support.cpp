/*
 * Looks at and clears the options key straight through the registry API, reads window and control
 * texts, and turns Unix paths into ones Wine can open.
 */
#include "wine_dialog_support.h"

#include <gtest/gtest.h>

const char StoreKey[] = "Software\\Brelmwick\\Tavik";

bool StoreExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, StoreKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

void DeleteStore() {
    // Deleting a key that is absent fails too, so the result is ignored and only the key's absence
    // afterwards counts.
    RegDeleteKeyA(HKEY_CURRENT_USER, StoreKey);
    ASSERT_FALSE(StoreExists());
}

std::string WindowTextA(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::wstring WindowTextW(HWND window) {
    wchar_t text[1024] = {};
    // This size counts characters, where sizeof would give bytes.
    GetWindowTextW(window, text, 1024);
    return text;
}

// Asks the control itself, so it also reads a field of another process.
std::string ItemText(HWND dialog, int id) {
    char text[1024] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}
