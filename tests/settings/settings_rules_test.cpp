// The rules of load, save and clear, run against every key store.
#include "tests/settings/store_fixture.h"

#include "settings/key_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// "表示テストｱ" in code page 932: the trail byte 0x5C of the first character is a backslash.
const char JapaneseSample[] = "\x95\x5c\x8e\xa6\x83\x65\x83\x58\x83\x67\xb1";
// "C:\表示\list.rtf"
const char JapanesePath[] = "C:\\\x95\x5c\x8e\xa6\\list.rtf";

// Gives one value for each of the six options, in the order in which load reads them. Each differs
// from its default (14 against 11, 24 against 18, "abc" against the empty text), so an option that
// was loaded can be told from one left alone.
std::vector<StoredValue> FullKey() {
    return {Number("NameFontSize", 14),
            Number("SampleFontSize", 24),
            Path("SaveFile", "out\\fonts.rtf"),
            Number("Dbcs", 1),
            Number("Vertical", 1),
            Text("AdditionalSample", "abc")};
}

// Drops the named option and keeps the order of the others. A name that matches nothing gives the
// full set back silently, so a misspelt one would turn its row into the all-six case.
std::vector<StoredValue> Without(const char* name) {
    std::vector<StoredValue> values = FullKey();
    for (auto at = values.begin(); at != values.end(); ++at) {
        if (std::string(at->Name) == name) {
            // The erase invalidates the iterator, so the loop has to end before advancing it.
            values.erase(at);
            break;
        }
    }
    return values;
}

// Replaces the whole entry of the same name, its kind included, in its old place. A name outside
// FullKey is not added.
std::vector<StoredValue> With(StoredValue changed) {
    std::vector<StoredValue> values = FullKey();
    for (StoredValue& value : values) {
        if (std::string(value.Name) == changed.Name) {
            value = changed;
        }
    }
    return values;
}

// Empties the store once per test, not per table row, so the loops over cases call ResetStore
// again themselves.
class SettingsRules : public ::testing::Test {
protected:
    void SetUp() override { ResetStore(); }
};

// Where a value cannot be read, the options before it hold what was stored and the rest keep their
// defaults: with Dbcs missing the job has 14, 24 and the stored path, but Vertical is 0 and the
// sample empty although 1 and "abc" are stored. A flag other than 1 is no failure: it loads as 0
// and reading goes on.
TEST_F(SettingsRules, LoadStopsAtTheFirstValueThatCannotBeRead) {
    const JobOptions full = {14, 24, "out\\fonts.rtf", 1, 1, "abc"};
    // With its terminator this path takes 260 bytes, and the sample below takes 64. The rows set
    // each against a string one byte longer, which load must refuse.
    const std::string path259(259, 'p');
    const std::string sample63(63, 's');
    const struct {
        const char* What;
        // False leaves the store without the options key; true with an empty list would create the
        // key and put nothing in it.
        bool AnyKey;
        std::vector<StoredValue> Stored;
        int Result;
        JobOptions Expected;
    } cases[] = {
        {"nothing stored", false, {}, 0, DefaultOptions()},
        {"all six", true, FullKey(), 1, full},
        {"NameFontSize missing", true, Without("NameFontSize"), 0, DefaultOptions()},
        {"SampleFontSize missing",
         true,
         Without("SampleFontSize"),
         0,
         {14, 18, "tk.rtf", 0, 0, ""}},
        {"SaveFile of 260 bytes",
         true,
         With(Path("SaveFile", std::string(260, 'p'))),
         0,
         {14, 24, "tk.rtf", 0, 0, ""}},
        {"SaveFile of 259 bytes",
         true,
         With(Path("SaveFile", path259)),
         1,
         {14, 24, path259, 1, 1, "abc"}},
        {"Dbcs missing", true, Without("Dbcs"), 0, {14, 24, "out\\fonts.rtf", 0, 0, ""}},
        {"Dbcs stored as 2",
         true,
         With(Number("Dbcs", 2)),
         1,
         {14, 24, "out\\fonts.rtf", 0, 1, "abc"}},
        {"Vertical stored as 1 without Dbcs",
         true,
         With(Number("Dbcs", 0)),
         1,
         {14, 24, "out\\fonts.rtf", 0, 1, "abc"}},
        {"Vertical stored as 7",
         true,
         With(Number("Vertical", 7)),
         1,
         {14, 24, "out\\fonts.rtf", 1, 0, "abc"}},
        {"Vertical missing", true, Without("Vertical"), 0, {14, 24, "out\\fonts.rtf", 1, 0, ""}},
        {"NameFontSize of 1000",
         true,
         With(Number("NameFontSize", 1000)),
         1,
         {1000, 24, "out\\fonts.rtf", 1, 1, "abc"}},
        {"sizes of 0 and 4294967295",
         true,
         {Number("NameFontSize", 0), Number("SampleFontSize", 0xFFFFFFFFu),
          Path("SaveFile", "a.rtf"), Number("Dbcs", 0), Number("Vertical", 0),
          Text("AdditionalSample", "")},
         1,
         {0, 0xFFFFFFFFu, "a.rtf", 0, 0, ""}},
        {"AdditionalSample of 63 bytes",
         true,
         With(Text("AdditionalSample", sample63)),
         1,
         {14, 24, "out\\fonts.rtf", 1, 1, sample63}},
        {"AdditionalSample of 64 bytes",
         true,
         With(Text("AdditionalSample", std::string(64, 's'))),
         0,
         {14, 24, "out\\fonts.rtf", 1, 1, ""}},
        {"AdditionalSample missing",
         true,
         Without("AdditionalSample"),
         0,
         {14, 24, "out\\fonts.rtf", 1, 1, ""}},
        {"Japanese text",
         true,
         {Number("NameFontSize", 9), Number("SampleFontSize", 30), Path("SaveFile", JapanesePath),
          Number("Dbcs", 1), Number("Vertical", 0), Text("AdditionalSample", JapaneseSample)},
         1,
         {9, 30, JapanesePath, 1, 0, JapaneseSample}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ResetStore();
        if (c.AnyKey) {
            ASSERT_TRUE(StoreValues(c.Stored));
        }
        TestJob job;
        // The defaults must be in the job before the load, because rows that stop early expect
        // them in the options not reached.
        PrepareDefaults(job);
        EXPECT_EQ(LoadSettings(job.Job), c.Result);
        EXPECT_EQ(OptionsOf(job.Job), c.Expected);
        // Compares addresses, not text: load has to fill the job's own buffer and leave its
        // pointer and capacities as they were.
        EXPECT_EQ(job.Job.SaveFile, job.SaveFile);
        EXPECT_EQ(job.Job.SaveFileCapacity, SaveFileBufferSize);
        EXPECT_EQ(job.Job.AdditionalSampleCapacity, AdditionalSampleBufferSize);
    }
}

TEST_F(SettingsRules, SaveThenLoadGivesTheJobBack) {
    const std::string path259(259, 'q');
    const std::string sample63(63, 'r');
    const struct {
        const char* What;
        JobOptions Saved;
        // Differs from Saved only in the row with the flags 5 and -1, which both come back as 0.
        JobOptions Loaded;
    } cases[] = {
        {"plain", {12, 20, "fonts.rtf", 0, 0, ""}, {12, 20, "fonts.rtf", 0, 0, ""}},
        {"Japanese",
         {10, 36, JapanesePath, 1, 1, JapaneseSample},
         {10, 36, JapanesePath, 1, 1, JapaneseSample}},
        {"flags other than 1 are stored as 0",
         {11, 18, "x.rtf", 5, -1, "v"},
         {11, 18, "x.rtf", 0, 0, "v"}},
        {"longest strings",
         {999, 1000, path259, 1, 0, sample63},
         {999, 1000, path259, 1, 0, sample63}},
        {"quotes, spaces and backslashes",
         {11, 18, "C:\\My \"Fonts\"\\a b.rtf", 1, 0, "\\\"#="},
         {11, 18, "C:\\My \"Fonts\"\\a b.rtf", 1, 0, "\\\"#="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ResetStore();
        // Saving twice: the second job replaces the first one.
        TestJob first;
        PrepareDefaults(first);
        // No row uses 77, so a name size left over from this first save would show in the
        // comparison.
        first.Job.NameFontSize = 77;
        ASSERT_EQ(SaveSettings(first.Job), 1);

        TestJob saved;
        PrepareDefaults(saved);
        saved.Job.NameFontSize = c.Saved.NameFontSize;
        saved.Job.SampleFontSize = c.Saved.SampleFontSize;
        std::snprintf(saved.SaveFile, sizeof saved.SaveFile, "%s", c.Saved.SaveFile.c_str());
        saved.Job.Dbcs = c.Saved.Dbcs;
        saved.Job.Vertical = c.Saved.Vertical;
        std::snprintf(saved.AdditionalSample, sizeof saved.AdditionalSample, "%s",
                      c.Saved.AdditionalSample.c_str());
        EXPECT_EQ(SaveSettings(saved.Job), 1);

        TestJob loaded;
        PrepareDefaults(loaded);
        EXPECT_EQ(LoadSettings(loaded.Job), 1);
        EXPECT_EQ(OptionsOf(loaded.Job), c.Loaded);
    }
}

// Save writes in the order in which load reads and stops at the path. The two sizes written before
// it stay stored, although the result is 0.
TEST_F(SettingsRules, SaveOfAnUnterminatedPathStopsThere) {
    TestJob job;
    PrepareDefaults(job);
    job.Job.NameFontSize = 15;
    std::memset(job.SaveFile, 'z', sizeof job.SaveFile); // no terminator inside its buffer
    EXPECT_EQ(SaveSettings(job.Job), 0);
    EXPECT_EQ(StoredNames(), "NameFontSize SampleFontSize");
}

// Clearing removes NameFontSize, SampleFontSize and SaveFile in turn and gives up at the first
// that is absent, without putting back what is already gone: with SaveFile missing, both sizes are
// removed and the other three options stay. Once all three are removed the key goes too, with
// whatever else it holds; the last row shows that the other options need not be there.
TEST_F(SettingsRules, ClearRemovesTheThreeValuesFirstAndThenTheKey) {
    const struct {
        const char* What;
        bool AnyKey;
        std::vector<StoredValue> Stored;
        int Result;
        const char* Left;
    } cases[] = {
        {"full key", true, FullKey(), 1, "(no key)"},
        {"nothing stored", false, {}, 0, "(no key)"},
        {"NameFontSize missing deletes nothing", true, Without("NameFontSize"), 0,
         "SampleFontSize SaveFile Dbcs Vertical AdditionalSample"},
        {"SampleFontSize missing", true, Without("SampleFontSize"), 0,
         "SaveFile Dbcs Vertical AdditionalSample"},
        {"SaveFile missing", true, Without("SaveFile"), 0, "Dbcs Vertical AdditionalSample"},
        {"only the first three",
         true,
         {Number("NameFontSize", 1), Number("SampleFontSize", 2), Path("SaveFile", "f")},
         1,
         "(no key)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ResetStore();
        if (c.AnyKey) {
            ASSERT_TRUE(StoreValues(c.Stored));
        }
        EXPECT_EQ(ClearSettings(), c.Result);
        EXPECT_EQ(StoredNames(), c.Left);
        // Storing values under the options key brings its parent key into being too, and clearing
        // must leave that one. Rows that stored nothing have no parent key to look for.
        if (c.AnyKey) {
            StoreKey maker = 0;
            EXPECT_EQ(OpenStoreKey("Software\\Brelmwick", &maker), 1) << "the maker's key stays";
            if (maker != 0) {
                CloseStoreKey(maker);
            }
        }
    }
}

// The steps build on one another in a single store: the second clear finds no key, and the second
// save has to create it anew. The size 40 is not the default of 18, so the last check passes only
// if it came from the store.
TEST_F(SettingsRules, AfterClearTheDefaultsLoadAndTheNextSaveStoresAgain) {
    TestJob job;
    PrepareDefaults(job);
    job.Job.SampleFontSize = 40;
    ASSERT_EQ(SaveSettings(job.Job), 1);
    ASSERT_EQ(ClearSettings(), 1);

    TestJob afterClear;
    PrepareDefaults(afterClear);
    EXPECT_EQ(LoadSettings(afterClear.Job), 0);
    EXPECT_EQ(OptionsOf(afterClear.Job), DefaultOptions());
    EXPECT_EQ(ClearSettings(), 0) << "nothing left to clear";

    ASSERT_EQ(SaveSettings(job.Job), 1);
    TestJob again;
    PrepareDefaults(again);
    EXPECT_EQ(LoadSettings(again.Job), 1);
    EXPECT_EQ(again.Job.SampleFontSize, 40u);
}

} // namespace
