// Tavik.exe as its own process: one copy per desktop, and the exit code of Close.

#include "wine_dialog_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

PROCESS_INFORMATION Start(const std::string& arguments) {
    const std::string exe = WindowsPath(TAVIK_EXE);
    std::string commandLine = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    EXPECT_TRUE(CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << exe;
    return process;
}

void Finish(PROCESS_INFORMATION& process) {
    if (process.hProcess != nullptr) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 99);
        }
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        process = PROCESS_INFORMATION();
    }
}

DWORD ExitCodeWithin(PROCESS_INFORMATION& process, DWORD milliseconds) {
    if (WaitForSingleObject(process.hProcess, milliseconds) != WAIT_OBJECT_0) {
        return 0xDEAD;
    }
    DWORD code = 0xDEAD;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

HWND WaitForDialog(DWORD processId) {
    for (int i = 0; i < 400; ++i) {
        HWND found = FindWindowA("#32770", "Tavik");
        DWORD owner = 0;
        if (found != nullptr && GetWindowThreadProcessId(found, &owner) && owner == processId &&
            IsWindowVisible(found)) {
            return found;
        }
        Sleep(50);
    }
    return nullptr;
}

BOOL CALLBACK CountTavikDialogs(HWND window, LPARAM count) {
    char className[32] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") == 0 && WindowTextA(window) == "Tavik") {
        ++*reinterpret_cast<int*>(count);
    }
    return TRUE;
}

TEST(ProcessWineTest, SecondStartBringsTheFirstForwardAndCloseEndsWithZero) {
    ASSERT_EQ(FindWindowA("#32770", "Tavik"), nullptr) << "a Tavik dialog is already open";
    DeleteStore();

    // The command line is ignored: arguments change nothing.
    PROCESS_INFORMATION first = Start("ignored.rtf --anything");
    HWND dialog = WaitForDialog(first.dwProcessId);
    ASSERT_NE(dialog, nullptr) << "no dialog from Tavik.exe; no display?";
    EXPECT_EQ(ItemText(dialog, 1010 /* IDC_SAVEFILE */), "tk.rtf");
    // In the language of the user's interface (TAVIK_EXPECTED_LANGUAGE names this run's), read
    // as the user reads it.
    const char* language = std::getenv("TAVIK_EXPECTED_LANGUAGE");
    ASSERT_NE(language, nullptr) << "run by ctest, with the locale and the language it gives";
    EXPECT_EQ(WindowTextW(GetDlgItem(dialog, IDOK)),
              std::string(language) == "ja" ? L"実行(&G)" : L"&Generate");
    // Its manifest gives it the themed controls: its buttons and fields are of other classes
    // than this test program's, which has no manifest.
    for (const char* className : {"Button", "Edit"}) {
        SCOPED_TRACE(className);
        HWND plain = CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        HWND theirs = GetDlgItem(dialog, className[0] == 'B' ? IDOK : 1010);
        const ULONG_PTR plainClass = GetClassLongPtrA(plain, GCW_ATOM);
        const ULONG_PTR theirClass = GetClassLongPtrA(theirs, GCW_ATOM);
        EXPECT_NE(plainClass, 0u);
        EXPECT_NE(theirClass, 0u);
        EXPECT_NE(theirClass, plainClass);
        DestroyWindow(plain);
    }

    // Something else is in front when the second copy starts.
    HWND other = CreateWindowExA(0, "Static", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
    ASSERT_EQ(GetForegroundWindow(), other);

    PROCESS_INFORMATION second = Start("");
    EXPECT_EQ(ExitCodeWithin(second, 20000), 0u);
    Finish(second);
    // The change of the foreground window reaches this process through the display server,
    // a moment after the second copy asked for it.
    for (int i = 0; i < 100 && GetForegroundWindow() != dialog; ++i) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        Sleep(20);
    }
    EXPECT_EQ(GetForegroundWindow(), dialog);
    int dialogs = 0;
    EnumWindows(CountTavikDialogs, reinterpret_cast<LPARAM>(&dialogs));
    EXPECT_EQ(dialogs, 1);
    DestroyWindow(other);

    PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_EQ(ExitCodeWithin(first, 20000), 0u);
    Finish(first);
    EXPECT_FALSE(StoreExists()); // nothing is saved at exit
}

} // namespace
