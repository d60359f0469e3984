// The application manifests: read back from the built programs, and taken as Wine's loader
// takes them (an activation context made from the program's own resource).

#include "program_files.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// The two settings live in different XML namespaces: the loader test asks for dpiAware in the 2005
// one and dpiAwareness in the 2016 one.
const wchar_t Settings2005[] = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
const wchar_t Settings2016[] = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";

// The LONG_PTR argument carries a pointer to the caller's vector. A resource named by number
// arrives with that number in the pointer itself, so it is stored as an integer and never read as
// a string: resource 1 is recorded as 1. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CountName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
    reinterpret_cast<std::vector<ULONG_PTR>*>(names)->push_back(reinterpret_cast<ULONG_PTR>(name));
    return TRUE;
}

// A button created while context is active (none: the test program's own, without a
// manifest) answers the themed buttons' ideal-size request.
bool ButtonIsThemed(HANDLE context) {
    ULONG_PTR cookie = 0;
    if (context != nullptr && !ActivateActCtx(context, &cookie)) {
        ADD_FAILURE() << "ActivateActCtx failed";
        return false;
    }
    // The "Button" class is looked up through the active context, so the window has to be created
    // between activation and deactivation.
    HWND button = CreateWindowExW(0, L"Button", L"x", WS_POPUP | BS_PUSHBUTTON, 0, 0, 80, 24,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SIZE ideal = {};
    // Version 6 of the common controls answers BCM_GETIDEALSIZE with TRUE; the plain system button
    // leaves it unhandled, which gives FALSE. A button that could not be created counts as not
    // themed.
    const bool themed =
        button != nullptr &&
        SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) != FALSE;
    DestroyWindow(button);
    if (context != nullptr) {
        DeactivateActCtx(0, cookie);
    }
    return themed;
}

// A setting of the context's windowsSettings, empty when it has none.
std::wstring Setting(HANDLE context, const wchar_t* space, const wchar_t* name) {
    wchar_t value[128] = {};
    SIZE_T written = 0;
    // The size is in characters, not bytes. A failed query and a missing setting both come back as
    // an empty string, which is what the catalog program's row expects.
    if (!QueryActCtxSettingsW(0, context, space, name, value, 128, &written)) {
        return std::wstring();
    }
    return value;
}

TEST(ManifestWineTest, EachProgramCarriesOneManifestAsWritten) {
    const std::string commonControls6 =
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"";
    // The two flags work both ways: false means the text must be absent from that program's
    // manifest, not that it goes unchecked.
    const struct {
        const char* What;
        std::string Text;
        bool InTavik, InCatalog;
    } parts[] = {
        {"never elevated", "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
         true, true},
        {"Windows 10 and 11", "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", true,
         true},
        {"Windows 8.1", "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>", true, true},
        {"Windows 8", "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>", true, true},
        {"Windows 7", "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>", true, true},
        {"themed controls", commonControls6, true, false},
        {"DPI aware", "<dpiAware", true, false},
    };
    for (const ProgramFile* program : {&TavikProgram(), &CatalogProgram()}) {
        SCOPED_TRACE(program->Name);
        HMODULE module = LoadLibraryExW(program->Path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        std::vector<ULONG_PTR> names;
        EnumResourceNamesW(module, MAKEINTRESOURCEW(24) /* RT_MANIFEST */, CountName,
                           reinterpret_cast<LONG_PTR>(&names));
        FreeLibrary(module);
        // Comparing the whole list fails on no manifest, on a second one and on a single one with
        // another number.
        EXPECT_EQ(names, std::vector<ULONG_PTR>{1}) << "one manifest, the process's (number 1)";

        const std::string manifest =
            ResourceBytes(program->Path, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
        EXPECT_EQ(manifest, ReadFile(program->ManifestFile));
        for (const auto& part : parts) {
            SCOPED_TRACE(part.What);
            // Comparing addresses is enough, because TavikProgram() returns the same static object
            // on each call.
            const bool wanted = program == &TavikProgram() ? part.InTavik : part.InCatalog;
            EXPECT_EQ(manifest.find(part.Text) != std::string::npos, wanted);
        }
    }
}

TEST(ManifestWineTest, TheLoaderGivesTavikThemedControlsAndItsDpiAwareness) {
    // This is the baseline: if a button were themed without a context, a themed result below would
    // prove nothing about the manifest.
    ASSERT_FALSE(ButtonIsThemed(nullptr)) << "without a manifest a button is not themed";
    const struct {
        const ProgramFile& Program;
        bool Themed;
        std::wstring DpiAware, DpiAwareness;
    } cases[] = {
        // Per-monitor v2 where the system has it, system-aware before; Wine 8 knows no v2
        // and keeps its own default, so only the settings themselves are read back here.
        {TavikProgram(), true, L"true", L"PerMonitorV2, System"},
        {CatalogProgram(), false, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program.Name);
        ACTCTXW request = {};
        request.cbSize = sizeof request;
        // Without this flag lpResourceName is ignored.
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = c.Program.Path.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);
        HANDLE context = CreateActCtxW(&request);
        // CreateActCtxW reports failure with INVALID_HANDLE_VALUE, so a check against null would
        // miss it.
        ASSERT_NE(context, INVALID_HANDLE_VALUE) << "the manifest does not parse";
        EXPECT_EQ(ButtonIsThemed(context), c.Themed);
        EXPECT_EQ(Setting(context, Settings2005, L"dpiAware"), c.DpiAware);
        EXPECT_EQ(Setting(context, Settings2016, L"dpiAwareness"), c.DpiAwareness);
        ReleaseActCtx(context);
    }
}

} // namespace
