// The settings over the in-memory store: failures at every single step, and what the rules
// tests need from this store.
#include "settings/key_store_memory.h"
#include "tests/settings/store_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

// Runs saving, loading, clearing and the defaults against a store in memory that can be told to
// fail at a chosen step. Each table goes through the steps of one operation and checks its result,
// the options or value names left behind, and that no key stays open. The store is shared by the
// whole program, so a case resets it first and sets the failing step only after its preparations.
// ResetStore and PutRawValue are also what the raw value tests call; the registry tests define the
// same two functions, so the two files cannot be linked into one program.
void ResetStore() {
    MemoryStoreReset();
}

// The type is dropped because this store is given only the bytes. String and binary cases with the
// same bytes therefore run alike here.
void PutRawValue(const char* name, RawType /*type*/, const void* bytes, uint32_t size) {
    MemoryStorePutRaw("Software\\Brelmwick\\Tavik", name, bytes, size);
}

namespace {

// From the second field on, the values differ from the defaults 18, "tk.rtf", 0, 0 and "", so a
// load that stops early shows how far it came.
const JobOptions Stored = {14, 24, "out.rtf", 1, 1, "abc"};

// PrepareDefaults has to come first, as it would overwrite the options set after it. The strings
// are copied without a length check, so those in Stored must fit the job's buffers.
void FillStoredJob(TestJob& job) {
    PrepareDefaults(job);
    job.Job.NameFontSize = Stored.NameFontSize;
    job.Job.SampleFontSize = Stored.SampleFontSize;
    std::strcpy(job.SaveFile, Stored.SaveFile.c_str());
    job.Job.Dbcs = Stored.Dbcs;
    job.Job.Vertical = Stored.Vertical;
    std::strcpy(job.AdditionalSample, Stored.AdditionalSample.c_str());
}

// Returns void because ASSERT_EQ can only be used in such a function. A failed assertion leaves
// this helper, not the test that called it.
void StoreFullKey() {
    MemoryStoreReset();
    TestJob job;
    FillStoredJob(job);
    ASSERT_EQ(SaveSettings(job.Job), 1);
}

TEST(MemoryStore, LoadReadsInOrderAndKeepsWhatWasReadBeforeAFailure) {
    const struct {
        int FailingStep; // 1 open, 2 to 7 the reads; 8 is past the last step
        int Result;
        JobOptions Expected;
    } cases[] = {
        {1, 0, DefaultOptions()},
        {2, 0, DefaultOptions()},
        {3, 0, {14, 18, "tk.rtf", 0, 0, ""}},
        {4, 0, {14, 24, "tk.rtf", 0, 0, ""}},
        {5, 0, {14, 24, "out.rtf", 0, 0, ""}},
        {6, 0, {14, 24, "out.rtf", 1, 0, ""}},
        {7, 0, {14, 24, "out.rtf", 1, 1, ""}},
        {8, 1, Stored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FailingStep);
        StoreFullKey();
        // The log already holds the steps of the save. Its length is needed later to cut them off.
        const std::string saveLog = MemoryStoreLog();
        // Steps are counted from this call: 1 is the open of the load, although the save before it
        // took steps of its own.
        MemoryStoreFailAtStep(c.FailingStep);
        TestJob job;
        PrepareDefaults(job);
        EXPECT_EQ(LoadSettings(job.Job), c.Result);
        // A failed load does not roll back. With step 4 failing, the sizes 14 and 24 stay read and
        // the path is still the default "tk.rtf".
        EXPECT_EQ(OptionsOf(job.Job), c.Expected);
        EXPECT_EQ(MemoryStoreOpenKeys(), 0) << "every opened key is closed";
        if (c.FailingStep == 8) {
            EXPECT_EQ(MemoryStoreLog().substr(saveLog.size()),
                      "|open Software\\Brelmwick\\Tavik|read NameFontSize|read SampleFontSize"
                      "|read SaveFile|read Dbcs|read Vertical|read AdditionalSample|close");
        }
    }
}

TEST(MemoryStore, SaveWritesInOrderAndStopsAtTheFirstFailure) {
    const struct {
        int FailingStep; // 1 create, 2 to 7 the writes; 8 is past the last step
        int Result;
        const char* Left;
    } cases[] = {
        {1, 0, "(no key)"},
        {2, 0, ""},
        {3, 0, "NameFontSize"},
        {4, 0, "NameFontSize SampleFontSize"},
        {5, 0, "NameFontSize SampleFontSize SaveFile"},
        {6, 0, "NameFontSize SampleFontSize SaveFile Dbcs"},
        {7, 0, "NameFontSize SampleFontSize SaveFile Dbcs Vertical"},
        {8, 1, "NameFontSize SampleFontSize SaveFile Dbcs Vertical AdditionalSample"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FailingStep);
        // Starts without a key, which tells two failures apart: a failed create leaves "(no key)",
        // a failed first write leaves a key with no values.
        MemoryStoreReset();
        MemoryStoreFailAtStep(c.FailingStep);
        TestJob job;
        FillStoredJob(job);
        EXPECT_EQ(SaveSettings(job.Job), c.Result);
        EXPECT_EQ(MemoryStoreOpenKeys(), 0);
        // Copied before StoredNames runs, so that nothing this call does can get into the compared
        // log. Step 0 then cancels the planned failure for it.
        const std::string log = MemoryStoreLog();
        MemoryStoreFailAtStep(0);
        EXPECT_EQ(StoredNames(), c.Left);
        if (c.FailingStep == 8) {
            EXPECT_EQ(log, "create Software\\Brelmwick\\Tavik|write NameFontSize"
                           "|write SampleFontSize|write SaveFile|write Dbcs|write Vertical"
                           "|write AdditionalSample|close");
        }
    }
}

TEST(MemoryStore, ClearDeletesInOrderAndStopsAtTheFirstFailure) {
    const struct {
        int FailingStep; // 1 open, 2 to 4 the values, 5 open the maker's key, 6 delete the key
        // The result alone does not tell whether the key is gone. Failing to open the maker's key
        // (5) still counts as success, while failing to delete the options key (6) does not, and
        // both leave the same three values.
        int Result;
        const char* Left;
    } cases[] = {
        {1, 0, "NameFontSize SampleFontSize SaveFile Dbcs Vertical AdditionalSample"},
        {2, 0, "NameFontSize SampleFontSize SaveFile Dbcs Vertical AdditionalSample"},
        {3, 0, "SampleFontSize SaveFile Dbcs Vertical AdditionalSample"},
        {4, 0, "SaveFile Dbcs Vertical AdditionalSample"},
        {5, 1, "Dbcs Vertical AdditionalSample"}, // the maker's key cannot be opened
        {6, 0, "Dbcs Vertical AdditionalSample"},
        {7, 1, "(no key)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FailingStep);
        StoreFullKey();
        const size_t saveLog = MemoryStoreLog().size();
        MemoryStoreFailAtStep(c.FailingStep);
        EXPECT_EQ(ClearSettings(), c.Result);
        EXPECT_EQ(MemoryStoreOpenKeys(), 0);
        const std::string log = MemoryStoreLog().substr(saveLog);
        MemoryStoreFailAtStep(0);
        EXPECT_EQ(StoredNames(), c.Left);
        if (c.FailingStep == 7) {
            // Only three values are deleted by name; Dbcs, Vertical and AdditionalSample go with
            // the key itself.
            EXPECT_EQ(log, "|open Software\\Brelmwick\\Tavik|delete NameFontSize"
                           "|delete SampleFontSize|delete SaveFile|close"
                           "|open Software\\Brelmwick|deletekey Tavik|close");
        }
    }
}

TEST(MemoryStore, BuffersTheStoreCannotUseEndTheLoadAndTheSave) {
    const struct {
        const char* What;
        bool NullSaveFile;
        int32_t SaveFileCapacity;
        int32_t SampleCapacity;
        const char* LeftAfterSave;
    } cases[] = {
        {"no path buffer", true, SaveFileBufferSize, AdditionalSampleBufferSize,
         "NameFontSize SampleFontSize"},
        {"path capacity 0", false, 0, AdditionalSampleBufferSize, "NameFontSize SampleFontSize"},
        {"negative sample capacity", false, SaveFileBufferSize, -1,
         "NameFontSize SampleFontSize SaveFile Dbcs Vertical"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        StoreFullKey();
        TestJob job;
        PrepareDefaults(job);
        if (c.NullSaveFile) {
            job.Job.SaveFile = nullptr;
        }
        job.Job.SaveFileCapacity = c.SaveFileCapacity;
        job.Job.AdditionalSampleCapacity = c.SampleCapacity;
        EXPECT_EQ(LoadSettings(job.Job), 0);
        // 24 is the stored size and 18 the default, so this shows that the load got as far as the
        // path.
        EXPECT_EQ(job.Job.SampleFontSize, 24u) << "read before the unusable buffer";

        // The same job is now saved into an empty store, where the names present show at which
        // buffer the save stopped.
        MemoryStoreReset();
        EXPECT_EQ(SaveSettings(job.Job), 0);
        EXPECT_EQ(StoredNames(), c.LeftAfterSave);
    }
}

TEST(MemoryStore, DefaultsFillTheJobAndRespectItsCapacities) {
    MemoryStoreReset();
    EXPECT_STREQ(DefaultSaveFile, "tk.rtf");
    TestJob job;
    PrepareDefaults(job);
    EXPECT_EQ(OptionsOf(job.Job), DefaultOptions());

    // A buffer too small for the default path gets the empty string, and nothing past it.
    char tiny[6];
    // The filler makes a write past the first byte visible.
    std::memset(tiny, '#', sizeof tiny);
    job.Job.SaveFile = tiny;
    // "tk.rtf" needs 7 bytes with its terminator. The stated capacity of 3 is below the real 6, so
    // the five filler bytes after the terminator must survive.
    job.Job.SaveFileCapacity = 3;
    SetDefaultSettings(job.Job);
    // The explicit length is needed because the literal begins with a zero byte and would
    // otherwise give an empty string.
    EXPECT_EQ(std::string(tiny, sizeof tiny), std::string("\0#####", 6));
    EXPECT_EQ(MemoryStoreSteps(), 0) << "the defaults never touch the store";
}

} // namespace
