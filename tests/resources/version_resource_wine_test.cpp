// The version resources of both programs, read back as Explorer and installers read them
// (GetFileVersionInfo, VerQueryValue), and the same version in the dialog and in
// tavik-catalog --version.

#include "program_files.h"
#include "support/program_output_win32.h"

#include "resources/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Asks for the size first, then fills a buffer of exactly that size. A file without a version
// resource gives size 0, and a failed read clears the buffer, so callers have one thing to test:
// an empty vector.
std::vector<BYTE> VersionInfo(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<BYTE> data(size);
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, data.data())) {
        data.clear();
    }
    return data;
}

// One string of a string block, empty when it is missing.
std::wstring VersionString(std::vector<BYTE>& info, const wchar_t* block, const wchar_t* name) {
    // For block 040904B0 and name ProductVersion the path is
    // \StringFileInfo\040904B0\ProductVersion.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
    void* value = nullptr;
    UINT length = 0;
    // For strings the length counts characters, not bytes, so 0 means that there is no text to
    // point to.
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) {
        return std::wstring();
    }
    // The value points into info. Building the returned string copies it up to its terminator, so
    // the result outlives the buffer.
    return static_cast<const wchar_t*>(value);
}

// The first lines a program writes to its standard output, each ended by "\n" instead of
// the console's "\r\n".
std::string FirstLines(const std::wstring& program, const std::wstring& arguments, int lines,
                       DWORD* exitCode) {
    const std::string output = ProgramOutput(program, arguments, exitCode);
    std::string first;
    size_t start = 0;
    for (int i = 0; i < lines; ++i) {
        const size_t end = output.find("\r\n", start);
        // A last line without "\r\n" is not counted, so output that is too short gives fewer lines
        // than asked for and the comparison fails.
        if (end == std::string::npos) {
            break;
        }
        first += output.substr(start, end - start) + "\n";
        // Steps over both bytes of "\r\n".
        start = end + 2;
    }
    return first;
}

std::string Ascii(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

TEST(VersionResourceWineTest, EachProgramTellsItsVersionNamesAndMaker) {
    const struct {
        const ProgramFile& Program;
        std::wstring FileName, InternalName, DescriptionJa, DescriptionEn;
    } programs[] = {
        {TavikProgram(), L"Tavik.exe", L"Tavik", L"TrueType フォント一覧の作成",
         L"TrueType font catalogue"},
        {CatalogProgram(), L"tavik-catalog.exe", L"tavik-catalog",
         L"TrueType フォント一覧の作成 (コマンドライン)",
         L"TrueType font catalogue (command line)"},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.Program.Name);
        std::vector<BYTE> info = VersionInfo(p.Program.Path);
        // The queries below read from info.data(), so an empty buffer must end the test here.
        ASSERT_FALSE(info.empty()) << "no version resource";

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The path "\" asks for the root block, the fixed binary part that has no language.
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        const DWORD high = MAKELONG(TAVIK_VERSION_MINOR, TAVIK_VERSION_MAJOR);
        const DWORD low = MAKELONG(TAVIK_VERSION_BUILD, TAVIK_VERSION_PATCH);
        EXPECT_EQ(fixed->dwFileVersionMS, high);
        EXPECT_EQ(fixed->dwFileVersionLS, low);
        EXPECT_EQ(fixed->dwProductVersionMS, high);
        EXPECT_EQ(fixed->dwProductVersionLS, low);
        // The mask tells which flag bits are valid; bits outside it are ignored.
        EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release";
        EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        // Japanese first, then English, both in Unicode (code page 1200).
        WORD* translations = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                                   reinterpret_cast<void**>(&translations), &length));
        // Two pairs of language and code page, four WORDs of 2 bytes each. The check must come
        // before the vector below reads four of them.
        ASSERT_EQ(length, 8u);
        EXPECT_EQ(std::vector<WORD>(translations, translations + 4),
                  (std::vector<WORD>{0x0411, 1200, 0x0409, 1200}));

        // Built anew for each program, because the last three rows take their text from it.
        const struct {
            const wchar_t* Name;
            std::wstring Japanese, English;
        } strings[] = {
            {L"CompanyName", L"Brelmwick", L"Brelmwick"},
            {L"ProductName", L"Tavik", L"Tavik"},
            {L"LegalCopyright", L"Copyright (C) 2026 Brelmwick", L"Copyright (C) 2026 Brelmwick"},
            {L"FileVersion", Wide(TAVIK_VERSION_FOUR_PART), Wide(TAVIK_VERSION_FOUR_PART)},
            {L"ProductVersion", Wide(TAVIK_VERSION), Wide(TAVIK_VERSION)},
            {L"OriginalFilename", p.FileName, p.FileName},
            {L"InternalName", p.InternalName, p.InternalName},
            {L"FileDescription", p.DescriptionJa, p.DescriptionEn},
        };
        for (const auto& s : strings) {
            SCOPED_TRACE(Ascii(s.Name));
            // A block is named by its language and code page in hexadecimal: 0411 and 04B0, which
            // is 1200. These must match the translation pairs above, or readers that follow the
            // pairs find no strings.
            EXPECT_EQ(VersionString(info, L"041104B0", s.Name), s.Japanese);
            EXPECT_EQ(VersionString(info, L"040904B0", s.Name), s.English);
        }
    }
    EXPECT_EQ(std::wstring(Wide(TAVIK_VERSION_FOUR_PART)).rfind(Wide(TAVIK_VERSION), 0), 0u)
        << "the four-part version begins with the one people see";
}

TEST(VersionResourceWineTest, DialogAndCommandLineShowTheResourcesVersion) {
    std::vector<BYTE> info = VersionInfo(TavikProgram().Path);
    const std::wstring version = VersionString(info, L"040904B0", L"ProductVersion");
    const std::wstring copyright = VersionString(info, L"040904B0", L"LegalCopyright");
    // With an empty version the comparisons below would have nothing to prove.
    ASSERT_FALSE(version.empty());

    // The dialog's version line and notice, as the template holds them (UTF-16).
    const std::string dialog = ResourceBytes(
        TavikProgram().Path, MAKEINTRESOURCEW(5) /* RT_DIALOG */, MAKEINTRESOURCEW(107));
    ASSERT_FALSE(dialog.empty());
    for (const std::wstring& text : {L"Tavik\tVersion " + version, copyright}) {
        SCOPED_TRACE(Ascii(text));
        // The terminator is part of the bytes searched for, so "Version 1.2" is not found inside
        // "Version 1.2.1".
        const std::string bytes(reinterpret_cast<const char*>(text.c_str()),
                                (text.size() + 1) * sizeof(wchar_t));
        EXPECT_NE(dialog.find(bytes), std::string::npos);
    }

    // Starts as a value other than 0, so that a 0 at the end must have been written by the call.
    DWORD exitCode = 99;
    EXPECT_EQ(FirstLines(CatalogProgram().Path, L"--version", 1, &exitCode),
              "tavik-catalog (Tavik) " + Ascii(version) + "\n");
    EXPECT_EQ(exitCode, 0u);
}

} // namespace
