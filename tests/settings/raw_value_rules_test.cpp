// Values stored without a terminator or as another type, as the registry can hold them.
#include "tests/settings/store_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks what a load makes of values that the program's own save would not write. Each case saves
// a full set of options, overwrites one value with raw bytes and loads into a fresh job. The load
// must either accept the value or stop there, keeping what it read before, and both text buffers
// must end up terminated. ResetStore and PutRawValue come from the store the tests are linked
// with, so the same table serves the memory store and the registry.
TEST(RawValues, EveryStringReadEndsInsideItsBuffer) {
    const std::string path260(260, 'p');
    // The two lengths sit on either side of the limit: 63 bytes leave room for the terminator in a
    // buffer of 64, while 64 bytes do not and end the load.
    const std::string sample64(64, 's');
    const std::string sample63(63, 't');
    // Dbcs and Vertical are stored as 1 but expected as 0, because the load never gets to them.
    const JobOptions stopsAtSaveFile = {14, 24, "tk.rtf", 0, 0, ""};
    const JobOptions stopsAtSample = {14, 24, "out.rtf", 1, 1, ""};
    const struct {
        const char* What;
        const char* Name;
        RawType Type;
        // A number may be stored with fewer than four bytes; the missing high bytes count as zero.
        // The string "1" is read as 0x31, which is 49, and the single byte 0x0c as 12. Eight bytes
        // are refused.
        std::string Bytes;
        int Result;
        JobOptions Expected;
    } cases[] = {
        {"SaveFile without terminator",
         "SaveFile",
         RawString,
         "C:\\a.rtf",
         1,
         {14, 24, "C:\\a.rtf", 1, 1, "abc"}},
        {"SaveFile filling the buffer without terminator", "SaveFile", RawString, path260, 0,
         stopsAtSaveFile},
        {"SaveFile as binary filling the buffer", "SaveFile", RawBinary, path260, 0,
         stopsAtSaveFile},
        {"SaveFile as short binary",
         "SaveFile",
         RawBinary,
         "bin.rtf",
         1,
         {14, 24, "bin.rtf", 1, 1, "abc"}},
        {"SaveFile as binary with a terminator inside",
         "SaveFile",
         RawBinary,
         std::string("a\0bc", 4),
         1,
         {14, 24, "a", 1, 1, "abc"}},
        {"SaveFile of no bytes at all", "SaveFile", RawString, "", 1, {14, 24, "", 1, 1, "abc"}},
        {"AdditionalSample filling the buffer without terminator", "AdditionalSample", RawString,
         sample64, 0, stopsAtSample},
        {"AdditionalSample as binary filling the buffer", "AdditionalSample", RawBinary, sample64,
         0, stopsAtSample},
        {"AdditionalSample of 63 bytes without terminator",
         "AdditionalSample",
         RawString,
         sample63,
         1,
         {14, 24, "out.rtf", 1, 1, sample63}},
        {"NameFontSize as the string \"1\"",
         "NameFontSize",
         RawString,
         std::string("1\0", 2),
         1,
         {'1', 24, "out.rtf", 1, 1, "abc"}},
        {"NameFontSize as one byte",
         "NameFontSize",
         RawBinary,
         "\x0c",
         1,
         {12, 24, "out.rtf", 1, 1, "abc"}},
        {"NameFontSize as eight bytes", "NameFontSize", RawQword, std::string(8, '\x01'), 0,
         DefaultOptions()},
        {"Dbcs as one byte", "Dbcs", RawBinary, "\x01", 1, {14, 24, "out.rtf", 1, 1, "abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ResetStore();
        TestJob saved;
        PrepareDefaults(saved);
        saved.Job.NameFontSize = 14;
        saved.Job.SampleFontSize = 24;
        std::strcpy(saved.SaveFile, "out.rtf");
        saved.Job.Dbcs = 1;
        saved.Job.Vertical = 1;
        std::strcpy(saved.AdditionalSample, "abc");
        ASSERT_EQ(SaveSettings(saved.Job), 1);
        // Has to follow the save: the registry version opens the options key without creating it.
        PutRawValue(c.Name, c.Type, c.Bytes.data(), static_cast<uint32_t>(c.Bytes.size()));

        TestJob loaded;
        PrepareDefaults(loaded);
        EXPECT_EQ(LoadSettings(loaded.Job), c.Result);
        // OptionsOf reads the buffers as terminated strings: an unterminated one is caught here.
        ASSERT_NE(std::memchr(loaded.SaveFile, '\0', sizeof loaded.SaveFile), nullptr);
        ASSERT_NE(std::memchr(loaded.AdditionalSample, '\0', sizeof loaded.AdditionalSample),
                  nullptr);
        EXPECT_EQ(OptionsOf(loaded.Job), c.Expected);
    }
}

} // namespace
