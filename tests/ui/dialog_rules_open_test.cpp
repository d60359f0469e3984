// The dialog's rules: what it shows at the start, Defaults, Clear saved values and the ways
// to close it.

#include "dialog_rules.h"

namespace {

// Checks what the dialog shows when it opens and what Defaults, Clear saved values and closing do
// to the fields and to the store. The tests follow one path: PresetStore fills the store,
// OpenDialog shows it, clicks and pastes act on the fields, and ReadStore tells what was kept. The
// preset has to come before OpenDialog, because the fields take the stored values at opening. The
// fields and the store are compared separately, since Defaults changes only the fields and Clear
// saved values only the store, while Run copies the fields into the store.
TEST_F(DialogRules, FirstStartShowsTheDefaults) {
    OpenDialog();
    ExpectDefaultsShown();
    EXPECT_TRUE(DialogShowsIcon());
    EXPECT_EQ(FocusedControl(), IDC_SAVEFILE); // the first tab stop
    EXPECT_EQ(DialogResult(), DialogStillOpen);
    EXPECT_FALSE(ReadStore().Present); // opening writes nothing
}

TEST_F(DialogRules, StoredOptionsAreShownOverTheDefaults) {
    // The fields not set here keep the values of an empty StoredOptions, which the comparison with
    // ReadStore at the end of each case relies on.
    StoredOptions cutAfterTwo; // the store's first two values, the others missing
    cutAfterTwo.Present = true;
    cutAfterTwo.ValueCount = 2;
    cutAfterTwo.NameFontSize = 30;
    cutAfterTwo.SampleFontSize = 40;
    StoredOptions keyAlone;
    keyAlone.Present = true;
    struct Case {
        const char* What;
        StoredOptions Stored;
        // shown
        std::string Name, Sample, Path;
        bool Japanese, Vertical, VerticalEnabled, SampleEnabled;
        std::string AdditionalSample;
    } cases[] = {
        {"a Japanese job's sample comes back whole; a size past the typing limit too",
         StoredJob(1000, 24, "out\\catalog.rtf", 1, 1, "a" + Nihongo + MsJapanese), "1000", "24",
         "out\\catalog.rtf", true, true, true, true, "a" + Nihongo + MsJapanese},
        {"a Japanese sample of the code page's kana and kanji",
         StoredJob(10, 16, "tk.rtf", 1, 1, JapaneseSample), "10", "16", "tk.rtf", true, true, true,
         true, JapaneseSample},
        // The sample field keeps the template's state (enabled) and stays empty.
        {"a Japanese job without a sample", StoredJob(12, 20, "x.rtf", 1, 0, ""), "12", "20",
         "x.rtf", true, false, true, true, ""},
        {"a job without Japanese drops its sample and vertical",
         StoredJob(9, 10, "y.rtf", 0, 1, "abc"), "9", "10", "y.rtf", false, false, false, false,
         ""},
        {"Japanese is on only for a stored 1", StoredJob(9, 10, "y.rtf", 2, 1, "abc"), "9", "10",
         "y.rtf", false, false, false, false, ""},
        {"a store cut after two values: those two over the defaults", cutAfterTwo, "30", "40",
         "tk.rtf", false, false, false, false, ""},
        {"the key without values: the defaults", keyAlone, "11", "18", "tk.rtf", false, false,
         false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Passes over this one case and lets the others run; GTEST_SKIP would leave the whole
        // test.
        if (OutsideTheFields(c.AdditionalSample)) {
            continue;
        }
        PresetStore(c.Stored);
        OpenDialog();
        EXPECT_EQ(TextOf(IDC_NAMESIZE), c.Name);
        EXPECT_EQ(TextOf(IDC_SAMPLESIZE), c.Sample);
        EXPECT_EQ(TextOf(IDC_SAVEFILE), c.Path);
        EXPECT_EQ(IsChecked(IDC_DBCS), c.Japanese);
        EXPECT_EQ(IsChecked(IDC_VERTICAL), c.Vertical);
        EXPECT_EQ(IsEnabled(IDC_VERTICAL), c.VerticalEnabled);
        EXPECT_EQ(IsEnabled(IDC_ADDSAMPLE), c.SampleEnabled);
        EXPECT_EQ(IsEnabled(IDC_ADDSAMPLE_LABEL), c.SampleEnabled);
        EXPECT_EQ(TextOf(IDC_ADDSAMPLE), c.AdditionalSample);
        EXPECT_TRUE(IsEnabled(IDOK));
        // Opening must not write back what it shows: a stored Japanese value of 2 stays 2 although
        // the box appears unticked.
        EXPECT_EQ(ReadStore(), c.Stored);
    }
}

TEST_F(DialogRules, AStoredJapaneseSampleIsStoredAgainUnchanged) {
    if (!FieldsHoldJapanese()) {
        GTEST_SKIP() << "a Japanese sample in the field";
    }
    const StoredOptions stored = StoredJob(10, 16, "tk.rtf", 1, 1, JapaneseSample);
    PresetStore(stored);
    OpenDialog();
    Click(IDOK);
    EXPECT_TRUE(MessageBoxesSeen().empty());
    EXPECT_EQ(ReadStore(), stored);
}

TEST_F(DialogRules, DefaultsShowTheDefaultsAndLeaveTheStore) {
    // Both sizes, the path and both ticks differ from the defaults, so a field that Defaults
    // failed to reset would show.
    const StoredOptions mine = StoredJob(30, 40, "mine.rtf", 1, 1, JapaneseOr(Nihongo, "mine"));
    PresetStore(mine);
    OpenDialog();
    // Proves that the stored job was on display before Defaults had to replace it.
    ASSERT_EQ(TextOf(IDC_SAVEFILE), "mine.rtf");
    Click(IDC_DEFAULTS);
    ExpectDefaultsShown();
    EXPECT_EQ(ReadStore(), mine);

    // After a run, Defaults show the defaults; only the next run stores them.
    PasteOver(IDC_NAMESIZE, "14");
    Click(IDOK);
    const StoredOptions ran = StoredJob(14, 18, "tk.rtf", 0, 0, "");
    EXPECT_EQ(ReadStore(), ran);
    Click(IDC_DEFAULTS);
    ExpectDefaultsShown();
    EXPECT_EQ(ReadStore(), ran);
    Click(IDOK);
    EXPECT_EQ(ReadStore(), StoredJob(11, 18, "tk.rtf", 0, 0, ""));
    EXPECT_TRUE(MessageBoxesSeen().empty());
}

TEST_F(DialogRules, ClearSavedValuesEmptiesTheStoreAndKeepsTheFields) {
    PresetStore(StoredJob(30, 40, "mine.rtf", 1, 1, "abc"));
    OpenDialog();
    // This path is neither the stored one nor the default, so a field reloaded from either would
    // be noticed.
    PasteOver(IDC_SAVEFILE, "kept.rtf");
    Click(IDC_CLEARSAVED);
    EXPECT_FALSE(ReadStore().Present);
    EXPECT_EQ(TextOf(IDC_SAVEFILE), "kept.rtf");
    EXPECT_EQ(TextOf(IDC_NAMESIZE), "30");
    EXPECT_TRUE(IsChecked(IDC_DBCS));
    EXPECT_EQ(TextOf(IDC_ADDSAMPLE), "abc");
    EXPECT_TRUE(MessageBoxesSeen().empty());

    // With nothing stored it still shows nothing; the next start is a first start.
    Click(IDC_CLEARSAVED);
    EXPECT_TRUE(MessageBoxesSeen().empty());
    EXPECT_FALSE(ReadStore().Present);
    OpenDialog();
    ExpectDefaultsShown();
}

TEST_F(DialogRules, CloseEscapeTheCloseBoxAndTheAccessKeyEndTheDialogWithZero) {
    // The lambdas capture nothing and so convert to plain function pointers.
    const struct {
        const char* What;
        void (*Do)();
    } ways[] = {
        {"Close", [] { Click(IDCANCEL); }},
        {"Escape in a field",
         [] {
             FocusOn(IDC_NAMESIZE);
             PressEscape();
         }},
        {"the close box", [] { PressCloseBox(); }},
        {"Alt+C", [] { PressAccessKey('C'); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.What);
        OpenDialog();
        // Without an open dialog at this point the check after the action would pass for nothing.
        ASSERT_TRUE(DialogIsOpen());
        way.Do();
        EXPECT_FALSE(DialogIsOpen());
        const int result = DialogResult();
        // Two answers pass, 0 or DialogResultUnseen; on a failure the value is printed.
        EXPECT_TRUE(result == 0 || result == DialogResultUnseen) << result;
        EXPECT_FALSE(ReadStore().Present); // nothing is saved on the way out
        EXPECT_TRUE(MessageBoxesSeen().empty());
    }
}

} // namespace
