// The settings in the real registry (the private Wine prefix of the test run).
#include "tests/settings/store_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

// Runs the settings against the real registry and inspects the outcome with direct registry calls,
// so that types, sizes and bytes are checked without relying on the load. It also supplies
// ResetStore and PutRawValue for the raw value tests. The tests delete and rewrite a key under the
// current user, so each starts with ResetStore, and they depend on the code page that the first
// test checks.
void ResetStore() {
    // Every test starts from no maker's key at all, whatever ran before it.
    const LONG status = RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Brelmwick");
    // Not found is fine as well: on a new prefix, there is nothing to delete yet.
    ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
}

// Opens the options key but does not create it, so a save must have run before. Outside the string
// case the type goes to the registry unchanged, so RawType values have to be registry type
// numbers.
void PutRawValue(const char* name, RawType type, const void* bytes, uint32_t size) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Brelmwick\\Tavik", 0, KEY_ALL_ACCESS, &key),
        ERROR_SUCCESS);
    if (type == RawString) {
        // The ANSI call would add the missing terminator; the wide one stores exactly the
        // characters given, so a string can be stored without one, as another writer may.
        wchar_t wide[1024];
        // MultiByteToWideChar fails on a length of 0 and also returns 0 for an error. The empty
        // value is handled apart so that the check below can tell the two from each other.
        const int length = size == 0
                               ? 0
                               : MultiByteToWideChar(CP_ACP, 0, static_cast<const char*>(bytes),
                                                     static_cast<int>(size), wide, 1024);
        ASSERT_TRUE(size == 0 || length > 0);
        // The size is given in bytes and leaves out a terminator: the 8 characters of C:\a.rtf are
        // stored as 16 bytes. The name is widened character by character, which is right for ASCII
        // names only.
        EXPECT_EQ(RegSetValueExW(key, std::wstring(name, name + std::strlen(name)).c_str(), 0,
                                 REG_SZ, reinterpret_cast<const BYTE*>(wide),
                                 static_cast<DWORD>(length * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    } else {
        EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(bytes), size),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

namespace {

TEST(Registry, RunsWithTheJapaneseCodePage) {
    // The ANSI registry calls convert strings through this code page. Under 932 the bytes 95 5C
    // are one character, although the second one alone is a backslash.
    EXPECT_EQ(GetACP(), 932u) << "the Japanese samples would test nothing";
}

TEST(Registry, SaveWritesSixValuesOfTheirTypesAndSizes) {
    const struct {
        const char* What;
        const char* SaveFile;
        const char* Sample;
    } jobs[] = {
        {"with a sample", "C:\\fonts\\tk.rtf", "\x95\x5c\x8e\xa6"}, // 表示
        {"with an empty sample", "tk.rtf", ""},
    };
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.What);
        ResetStore();
        TestJob job;
        PrepareDefaults(job);
        job.Job.NameFontSize = 12;
        job.Job.SampleFontSize = 1000;
        std::strcpy(job.SaveFile, j.SaveFile);
        job.Job.Dbcs = 1;
        job.Job.Vertical = 3; // stored as 0
        std::strcpy(job.AdditionalSample, j.Sample);
        ASSERT_EQ(SaveSettings(job.Job), 1);

        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Brelmwick\\Tavik", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        DWORD valueCount = 0;
        EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &valueCount, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        // Together with the list below this proves that the save adds no further value.
        EXPECT_EQ(valueCount, 6u);

        const struct {
            const char* Name;
            DWORD Type;
            // Numbers are little-endian: 1000 is 0x3E8 and is stored as E8 03 00 00. The explicit
            // length of 4 keeps the zero bytes in the string.
            std::string Bytes;
        } values[] = {
            {"NameFontSize", REG_DWORD, std::string("\x0c\0\0\0", 4)},
            {"SampleFontSize", REG_DWORD, std::string("\xe8\x03\0\0", 4)},
            {"SaveFile", REG_SZ, std::string(j.SaveFile) + '\0'},
            {"Dbcs", REG_DWORD, std::string("\x01\0\0\0", 4)},
            {"Vertical", REG_DWORD, std::string("\0\0\0\0", 4)},
            {"AdditionalSample", REG_SZ, std::string(j.Sample) + '\0'},
        };
        for (const auto& v : values) {
            SCOPED_TRACE(v.Name);
            BYTE data[300];
            // Goes in as the room in data and comes back as the size of the value, so it has to be
            // set anew for each value.
            DWORD size = sizeof data;
            DWORD type = 0;
            ASSERT_EQ(RegQueryValueExA(key, v.Name, nullptr, &type, data, &size), ERROR_SUCCESS);
            EXPECT_EQ(type, v.Type);
            // The size of a string includes its terminator, so the empty sample is one zero byte
            // and the Japanese one has five bytes.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), v.Bytes);
        }
        RegCloseKey(key);
    }
}

TEST(Registry, ClearRemovesTheOptionsKeyAndKeepsTheMakersKey) {
    ResetStore();
    TestJob job;
    PrepareDefaults(job);
    ASSERT_EQ(SaveSettings(job.Job), 1);
    ASSERT_EQ(ClearSettings(), 1);

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Brelmwick\\Tavik", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Brelmwick", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Both counts start at 1, so the zeros expected below can only come from the query.
    DWORD subkeys = 1;
    DWORD values = 1;
    EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(values, 0u);
    RegCloseKey(key);
}

} // namespace
