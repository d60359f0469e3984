#pragma once

// Helpers for the tests that drive the real dialog under Wine: the stored options in the
// registry, read and written without the code under test, and a watcher that finds the
// windows a command opens (message boxes, the Save As dialog) while that command runs.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// "Software\Brelmwick\Tavik" under HKEY_CURRENT_USER.
extern const char StoreKey[];
extern const char MakerKey[];

// The raw content of one stored value: its type and bytes; Present false when missing.
struct RawValue {
    bool Present;
    DWORD Type;
    std::string Bytes;
    bool operator==(const RawValue& other) const {
        return Present == other.Present && Type == other.Type && Bytes == other.Bytes;
    }
};
// The six values, in the store's order.
std::vector<RawValue> ReadStore();
bool StoreExists();
void DeleteStore();
void WriteStore(DWORD nameSize, DWORD sampleSize, const std::string& saveFile, DWORD dbcs,
                DWORD vertical, const std::string& sample);
RawValue Number(DWORD value);
RawValue Text(const std::string& value); // REG_SZ with its terminator

// A window that a command opened: its caption, the texts of its visible static controls,
// whether one of them shows an icon, and the window itself while it is open.
struct SeenWindow {
    HWND Window;
    std::string Caption;
    std::vector<std::string> Statics;
    bool ShowsIcon;
};

// While a command runs, looks every 30 ms for top-level dialogs (class "#32770") of this
// thread that belong to owner, records each once, and hands it to act, which must close it.
// Once the command returns, Stop gives what was seen.
void WatchOwnedDialogs(HWND owner, std::function<void(const SeenWindow&)> act);
std::vector<SeenWindow> StopWatching();

std::string WindowTextA(HWND window);
std::wstring WindowTextW(HWND window);
std::string ItemText(HWND dialog, int id);

// A Unix path of the build as Wine sees it (drive Z:).
std::string WindowsPath(const std::string& unixPath);
