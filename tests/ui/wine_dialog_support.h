#pragma once

// Helpers for the tests that drive the real dialog under Wine: the stored options in the
// registry, read and written without the code under test, and the texts of windows.

#include <windows.h>

#include <string>

// "Software\Brelmwick\Tavik" under HKEY_CURRENT_USER.
extern const char StoreKey[];

bool StoreExists();
void DeleteStore();

std::string WindowTextA(HWND window);
std::wstring WindowTextW(HWND window);
std::string ItemText(HWND dialog, int id);

// A Unix path of the build as Wine sees it (drive Z:).
std::string WindowsPath(const std::string& unixPath);
