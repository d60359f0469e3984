#include "wine_dialog_support.h"

#include <gtest/gtest.h>

const char StoreKey[] = "Software\\Brelmwick\\Tavik";
const char MakerKey[] = "Software\\Brelmwick";

namespace {

const char* const ValueNames[] = {"NameFontSize", "SampleFontSize", "SaveFile",
                                  "Dbcs",         "Vertical",       "AdditionalSample"};

HWND WatchedOwner = nullptr;
UINT_PTR WatchTimer = 0;
std::function<void(const SeenWindow&)> WatchAction;
std::vector<SeenWindow> Seen;
int TicksSinceLastSeen = 0;

BOOL CALLBACK CollectStatic(HWND child, LPARAM context) {
    SeenWindow& seen = *reinterpret_cast<SeenWindow*>(context);
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0 || !IsWindowVisible(child)) {
        return TRUE;
    }
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON && SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        seen.ShowsIcon = true;
    }
    const std::string text = WindowTextA(child);
    if (!text.empty()) {
        seen.Statics.push_back(text);
    }
    return TRUE;
}

BOOL CALLBACK LookAtWindow(HWND window, LPARAM) {
    char className[32] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") != 0 || GetWindow(window, GW_OWNER) != WatchedOwner ||
        !IsWindowVisible(window)) {
        return TRUE;
    }
    for (const SeenWindow& seen : Seen) {
        if (seen.Window == window) {
            return TRUE; // already handed on; closing it may take a moment
        }
    }
    SeenWindow seen = {window, WindowTextA(window), {}, false};
    EnumChildWindows(window, CollectStatic, reinterpret_cast<LPARAM>(&seen));
    Seen.push_back(seen);
    TicksSinceLastSeen = 0;
    WatchAction(seen);
    return TRUE;
}

void CALLBACK OnWatchTimer(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), LookAtWindow, 0);
    // A window the action failed to close would hang the test: end it after five seconds.
    if (!Seen.empty() && ++TicksSinceLastSeen == 170 && IsWindow(Seen.back().Window)) {
        ADD_FAILURE() << "\"" << Seen.back().Caption << "\" stayed open";
        EndDialog(Seen.back().Window, IDCANCEL);
    }
}

} // namespace

std::vector<RawValue> ReadStore() {
    std::vector<RawValue> values(6, RawValue{false, 0, {}});
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, StoreKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return values;
    }
    for (int i = 0; i < 6; ++i) {
        char data[1024];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegQueryValueExA(key, ValueNames[i], nullptr, &type, reinterpret_cast<BYTE*>(data),
                             &size) == ERROR_SUCCESS) {
            values[i] = {true, type, std::string(data, size)};
        }
    }
    RegCloseKey(key);
    return values;
}

bool StoreExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, StoreKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

void DeleteStore() {
    RegDeleteKeyA(HKEY_CURRENT_USER, StoreKey);
    ASSERT_FALSE(StoreExists());
}

RawValue Number(DWORD value) {
    return {true, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4)};
}

RawValue Text(const std::string& value) {
    return {true, REG_SZ, std::string(value.c_str(), value.size() + 1)};
}

void WriteStore(DWORD nameSize, DWORD sampleSize, const std::string& saveFile, DWORD dbcs,
                DWORD vertical, const std::string& sample) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, StoreKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const RawValue values[] = {Number(nameSize), Number(sampleSize), Text(saveFile),
                               Number(dbcs),     Number(vertical),   Text(sample)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(RegSetValueExA(key, ValueNames[i], 0, values[i].Type,
                                 reinterpret_cast<const BYTE*>(values[i].Bytes.data()),
                                 static_cast<DWORD>(values[i].Bytes.size())),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

void WatchOwnedDialogs(HWND owner, std::function<void(const SeenWindow&)> act) {
    WatchedOwner = owner;
    WatchAction = std::move(act);
    Seen.clear();
    TicksSinceLastSeen = 0;
    WatchTimer = SetTimer(nullptr, 0, 30, OnWatchTimer);
    ASSERT_NE(WatchTimer, 0u);
}

std::vector<SeenWindow> StopWatching() {
    KillTimer(nullptr, WatchTimer);
    WatchTimer = 0;
    WatchedOwner = nullptr;
    return Seen;
}

std::string WindowTextA(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::wstring WindowTextW(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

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
