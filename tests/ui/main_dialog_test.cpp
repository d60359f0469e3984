// The dialog's commands and field guards against the fake dialog manager.

#include "fake_dialog.h"
#include "stand_ins.h"

#include "resources/resource_ids.h"
#include "ui/main_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Code page 932 texts.
const std::string MsJapanese = "\x82\x6c\x82\x72";      // ＭＳ
const std::string Nihongo = "\x93\xfa\x96\x7b\x8c\xea"; // 日本語
// The first byte is a lead byte and the second, 0x50, is also the ASCII code of a plain letter, so
// the text shows whether a filter goes by characters or by stray bytes.
const std::string FullWidthOne = "\x82\x50";            // １
const std::string CannotCreate =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xc5"
    "\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42"; // ファイルを作成できません。
const std::string NoMemory = "\x8d\xec\x8b\xc6\x97\x70\x82\xcc\x83\x81\x83\x82\x83\x8a\x82\xf0"
                             "\x8a\x6d\x95\xdb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42";
const std::string RtfFilter = "\x83\x8a\x83\x62\x83\x60\x83\x65\x83\x4c\x83\x58\x83\x67\x8c\x60"
                              "\x8e\xae (*.rtf)"; // リッチテキスト形式 (*.rtf)

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
// which then fails the caller's check for the RTF header.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tests by opening for reading, so an empty file counts as existing and one that cannot be opened
// counts as absent.
bool FileExists(const std::string& path) {
    return std::ifstream(path).good();
}

// The dialog, the store and the scripted faces are globals that outlive a test, so each test has
// to start from a known state of them.
class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        // The third face is the one a run is expected to write only with the Japanese box ticked;
        // the success test looks for its name in the file.
        ScriptFaces({{"Times New Roman", 0}, {"Symbol", 2}, {"MS Gothic-like", 128}});
        // The default path is relative to the working directory. A file left there by an earlier
        // run would make the existence checks meaningless.
        std::remove("tk.rtf");
    }
    // GoogleTest calls this after a failed ASSERT too, so a test that stops halfway still leaves
    // no file behind.
    void TearDown() override { std::remove("tk.rtf"); }

    // Shared by the first start and the Defaults button, which must lead to the same state,
    // including the disabled controls and the emptied sample.
    void ExpectDefaultsShown() {
        EXPECT_EQ(Control(IDC_NAMESIZE).Text, "11");
        EXPECT_EQ(Control(IDC_SAMPLESIZE).Text, "18");
        EXPECT_EQ(Control(IDC_SAVEFILE).Text, "tk.rtf");
        EXPECT_EQ(Control(IDC_DBCS).Checked, 0);
        EXPECT_EQ(Control(IDC_VERTICAL).Checked, 0);
        EXPECT_FALSE(Control(IDC_VERTICAL).Enabled);
        EXPECT_FALSE(Control(IDC_ADDSAMPLE).Enabled);
        EXPECT_FALSE(Control(IDC_ADDSAMPLE_LABEL).Enabled);
        EXPECT_EQ(Control(IDC_ADDSAMPLE).Text, "");
        EXPECT_TRUE(Control(IDOK).Enabled);
    }
};

TEST_F(MainDialogTest, FirstStartShowsTheDefaultsWithTheFieldLimitsAndIcon) {
    OpenFakeDialog();
    ExpectDefaultsShown();
    EXPECT_TRUE(Fake.IconSet);
    EXPECT_EQ(StoreCalls.Loads, 1);
    EXPECT_EQ(Control(IDC_NAMESIZE).Limit, 3);
    EXPECT_EQ(Control(IDC_SAMPLESIZE).Limit, 3);
    EXPECT_EQ(Control(IDC_SAVEFILE).Limit, 260);
    // The limit counts characters while the buffer behind it holds 64 bytes with the terminator,
    // so the limit alone cannot make the text fit. AdditionalSampleGuard covers the rest.
    EXPECT_EQ(Control(IDC_ADDSAMPLE).Limit, 64);
    EXPECT_EQ(Fake.EndResult, -2);
}

// The last row stores a contradiction, vertical and a sample without Japanese. The Japanese flag
// wins: both boxes come up clear and the sample is not shown.
TEST_F(MainDialogTest, StoredOptionsAreShown) {
    struct Case {
        const char* Name;
        int32_t Dbcs, Vertical;
        std::string Sample;
        // expected
        int DbcsBox, VerticalBox;
        bool VerticalEnabled, SampleEnabled;
        std::string SampleShown;
    } cases[] = {
        {"Japanese sample comes back whole", 1, 1, "a" + Nihongo + MsJapanese, 1, 1, true, true,
         "a" + Nihongo + MsJapanese},
        // The sample field keeps the template's state (enabled) and stays empty.
        {"Japanese without a sample", 1, 0, "", 1, 0, true, true, ""},
        {"sample of a non-Japanese job is dropped", 0, 1, "abc", 0, 0, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetStore();
        // The order is present, name size, sample size, path, Japanese, vertical, sample. The
        // sizes differ from each other and from the defaults, so swapped or ignored fields would
        // show.
        Stored = {true, 1000, 24, "out\\catalog.rtf", c.Dbcs, c.Vertical, c.Sample};
        OpenFakeDialog();
        EXPECT_EQ(Control(IDC_NAMESIZE).Text, "1000"); // shown whole, past the typing limit
        EXPECT_EQ(Control(IDC_SAMPLESIZE).Text, "24");
        EXPECT_EQ(Control(IDC_SAVEFILE).Text, "out\\catalog.rtf");
        EXPECT_EQ(Control(IDC_DBCS).Checked, c.DbcsBox);
        EXPECT_EQ(Control(IDC_VERTICAL).Checked, c.VerticalBox);
        EXPECT_EQ(Control(IDC_VERTICAL).Enabled, c.VerticalEnabled);
        EXPECT_EQ(Control(IDC_ADDSAMPLE).Enabled, c.SampleEnabled);
        EXPECT_EQ(Control(IDC_ADDSAMPLE_LABEL).Enabled, c.SampleEnabled);
        EXPECT_EQ(Control(IDC_ADDSAMPLE).Text, c.SampleShown);
        EXPECT_TRUE(Control(IDOK).Enabled);
    }
}

TEST_F(MainDialogTest, SuccessfulRunWritesTheFileAndStoresTheJob) {
    struct Case {
        const char* Name;
        bool TickJapanese, TickVertical;
        std::string Sample;
        int32_t StoredDbcs, StoredVertical;
    } cases[] = {
        {"defaults", false, false, "", 0, 0},
        {"Japanese with a sample", true, false, MsJapanese + "xyz", 1, 0},
        {"Japanese and vertical", true, true, "", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetStore();
        OpenFakeDialog();
        // The sample can be entered only after this click, because its field is disabled until the
        // Japanese box is ticked.
        if (c.TickJapanese) {
            Click(IDC_DBCS);
            PasteOver(IDC_ADDSAMPLE, c.Sample);
        }
        if (c.TickVertical) {
            Click(IDC_VERTICAL);
        }
        Click(IDOK);

        EXPECT_TRUE(Fake.MessageBoxes.empty()); // success is silent
        EXPECT_TRUE(Control(IDOK).Enabled);
        const std::string written = ReadFile("tk.rtf");
        // Searching backwards from position 0 can match only at position 0, so this checks that
        // the file starts with the header.
        EXPECT_EQ(written.rfind("{\\rtf1", 0), 0u);
        // Compares two truth values: the face must be in the file when Japanese was ticked and
        // must be missing when it was not.
        EXPECT_EQ(written.find("MS Gothic-like") != std::string::npos, c.TickJapanese);
        // Stops here on failure, since the checks below would otherwise read a store that this run
        // never filled. The count of one in every round also relies on ResetStore clearing the
        // counters.
        ASSERT_EQ(StoreCalls.Saves, 1);
        // The capacities handed to the store are the whole buffers, terminator included, so the
        // longest path is 259 bytes and the longest sample 63.
        EXPECT_EQ(StoreCalls.SavedSaveFileCapacity, 260);
        EXPECT_EQ(StoreCalls.SavedAdditionalSampleCapacity, 64);
        EXPECT_EQ(Stored.NameFontSize, 11u);
        EXPECT_EQ(Stored.SampleFontSize, 18u);
        EXPECT_EQ(Stored.SaveFile, "tk.rtf");
        EXPECT_EQ(Stored.Dbcs, c.StoredDbcs);
        EXPECT_EQ(Stored.Vertical, c.StoredVertical);
        EXPECT_EQ(Stored.AdditionalSample, c.Sample);
        // Without this, the next round could pass by reading the file of the round before.
        std::remove("tk.rtf");
    }
}

TEST_F(MainDialogTest, VerticalCountsOnlyWithTheJapaneseBox) {
    OpenFakeDialog();
    // Set directly because a click does nothing on a disabled box. The run must then store 0 for
    // vertical even though the box reads 1.
    Control(IDC_VERTICAL).Checked = 1; // stale state of a disabled box
    Click(IDOK);
    ASSERT_EQ(StoreCalls.Saves, 1);
    EXPECT_EQ(Stored.Dbcs, 0);
    EXPECT_EQ(Stored.Vertical, 0);
}

// Each row fails for a different reason, yet all must end alike: one message, no save, no file
// left, and Run enabled for another try.
TEST_F(MainDialogTest, FailedRunShowsOneMessageAndStoresNothing) {
    struct Case {
        const char* Name;
        std::string Path;
        bool NoFaces;
        std::string Message;
    } cases[] = {
        {"missing folder", "no-such-folder/tk.rtf", false, CannotCreate},
        {"no TrueType face", "tk.rtf", true, NoMemory},
        // Would be cut to 259 bytes, a name nobody typed: refused before anything is written.
        {"path longer than its buffer", std::string(260, 'p'), false, CannotCreate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetStore();
        // An older job serves as a marker: if a failed run touched the store, old.rtf would no
        // longer be there.
        Stored = {true, 9, 10, "old.rtf", 0, 0, ""};
        if (c.NoFaces) {
            ScriptFaces({});
        }
        OpenFakeDialog();
        PasteOver(IDC_SAVEFILE, c.Path);
        Click(IDOK);

        // Exactly one message in every round also means that opening the dialog again forgets the
        // messages of the round before.
        ASSERT_EQ(Fake.MessageBoxes.size(), 1u);
        EXPECT_EQ(Fake.MessageBoxes[0].Text, c.Message);
        EXPECT_EQ(Fake.MessageBoxes[0].Caption, "Tavik");
        EXPECT_EQ(StoreCalls.Saves, 0);
        EXPECT_EQ(Stored.SaveFile, "old.rtf");
        EXPECT_TRUE(Control(IDOK).Enabled);
        EXPECT_FALSE(FileExists("tk.rtf"));
        // For the 260-byte path this looks for the name cut to 259 bytes. The other paths are
        // shorter, so substr returns them whole and the check covers the path as given.
        EXPECT_FALSE(FileExists(c.Path.substr(0, 259)));
        // The row without faces emptied the list; the next row needs a face again, so that its
        // path is the only reason left to fail.
        ScriptFaces({{"Times New Roman", 0}});
    }
}

TEST_F(MainDialogTest, RunActsOnlyWhileItsButtonIsEnabled) {
    OpenFakeDialog();
    PasteOver(IDC_SAVEFILE, "");
    EXPECT_FALSE(Control(IDOK).Enabled);
    PressEnter();
    // Goes straight to the logic, past the fake's own refusal to press a disabled button. The
    // logic therefore has to check the button's state itself and cope with a null control window.
    MainDialogCommand(&Fake, IDOK, ButtonClicked, nullptr); // no button window at all
    // No request for the faces means the command was turned away before the run began, not that it
    // failed on the empty path later.
    EXPECT_EQ(EnumerationRequests(), 0);
    EXPECT_EQ(StoreCalls.Saves, 0);
    EXPECT_TRUE(Fake.MessageBoxes.empty());

    TypeInto(IDC_SAVEFILE, "tk.rtf");
    EXPECT_TRUE(Control(IDOK).Enabled);
    PressEnter();
    EXPECT_EQ(StoreCalls.Saves, 1);
    EXPECT_TRUE(FileExists("tk.rtf"));
}

TEST_F(MainDialogTest, JapaneseBoxDrivesVerticalAndSample) {
    OpenFakeDialog();
    Click(IDC_DBCS);
    EXPECT_TRUE(Control(IDC_VERTICAL).Enabled);
    EXPECT_TRUE(Control(IDC_ADDSAMPLE).Enabled);
    EXPECT_TRUE(Control(IDC_ADDSAMPLE_LABEL).Enabled);
    Click(IDC_VERTICAL);
    TypeInto(IDC_ADDSAMPLE, MsJapanese);
    EXPECT_EQ(Control(IDC_ADDSAMPLE).Text, MsJapanese);

    // Unticking must undo everything that depends on the box, not merely disable it: the sample is
    // emptied and vertical unticked. The next click shows that ticking again does not bring the
    // old values back.
    Click(IDC_DBCS);
    EXPECT_EQ(Control(IDC_ADDSAMPLE).Text, "");
    EXPECT_FALSE(Control(IDC_ADDSAMPLE).Enabled);
    EXPECT_FALSE(Control(IDC_ADDSAMPLE_LABEL).Enabled);
    EXPECT_EQ(Control(IDC_VERTICAL).Checked, 0);
    EXPECT_FALSE(Control(IDC_VERTICAL).Enabled);

    Click(IDC_DBCS);
    EXPECT_TRUE(Control(IDC_ADDSAMPLE).Enabled);
    EXPECT_TRUE(Control(IDC_VERTICAL).Enabled);
    EXPECT_EQ(Control(IDC_VERTICAL).Checked, 0);
    EXPECT_EQ(Control(IDC_ADDSAMPLE).Text, "");

    // Only a click counts: another notification of the box changes nothing.
    Control(IDC_DBCS).Checked = 0;
    // The box now reads unticked while its dependents are still enabled. Had the logic acted on
    // this notification, it would have read the 0 and disabled the sample field.
    MainDialogCommand(&Fake, IDC_DBCS, 5 /* BN_KILLFOCUS */, &Control(IDC_DBCS));
    EXPECT_TRUE(Control(IDC_ADDSAMPLE).Enabled);
}

TEST_F(MainDialogTest, DefaultsAndClearLeaveTheOtherAlone) {
    Stored = {true, 30, 40, "mine.rtf", 1, 1, Nihongo};
    OpenFakeDialog();
    Click(IDC_DEFAULTS);
    ExpectDefaultsShown();
    // Defaults changes the fields alone. The counts cannot be negative, so a sum of 0 means
    // neither a save nor a clear, and the single load is the one made on opening.
    EXPECT_EQ(StoreCalls.Saves + StoreCalls.Clears, 0);
    EXPECT_EQ(StoreCalls.Loads, 1);
    EXPECT_EQ(Stored.SaveFile, "mine.rtf");

    // This name is neither the default nor the stored one, so Clear would be caught if it reset
    // the field or reloaded it.
    PasteOver(IDC_SAVEFILE, "kept.rtf");
    Click(IDC_CLEARSAVED);
    EXPECT_EQ(StoreCalls.Clears, 1);
    EXPECT_FALSE(Stored.Present);
    EXPECT_EQ(Control(IDC_SAVEFILE).Text, "kept.rtf");
    EXPECT_EQ(Control(IDC_NAMESIZE).Text, "11");
    EXPECT_TRUE(Fake.MessageBoxes.empty());
}

TEST_F(MainDialogTest, CloseEndsTheDialogWithZero) {
    OpenFakeDialog();
    Click(IDCANCEL);
    EXPECT_EQ(Fake.EndResult, 0);
    EXPECT_EQ(StoreCalls.Saves, 0);
}

// The text is cut at the first character that is not a digit, and later digits go with it: "1a2"
// leaves "1", and a full-width digit followed by "2" leaves nothing. Run needs a number above 0 in
// the field; the other fields keep their valid defaults, so the tested one decides.
TEST_F(MainDialogTest, SizeFieldsKeepLeadingDigitsAndDecideRun) {
    struct Case {
        const char* Name;
        int Field;
        bool Paste; // else typed one character at a time after clearing
        std::string Input;
        std::string Shown;
        bool RunEnabled;
    } cases[] = {
        {"pasted 1a2 leaves 1", IDC_NAMESIZE, true, "1a2", "1", true},
        {"12 stays", IDC_NAMESIZE, false, "12", "12", true},
        {"a letter typed third goes", IDC_SAMPLESIZE, false, "12x", "12", true},
        {"the fourth digit is refused by the limit", IDC_NAMESIZE, false, "1234", "123", true},
        {"empty disables Run", IDC_NAMESIZE, true, "", "", false},
        {"0 disables Run", IDC_SAMPLESIZE, false, "0", "0", false},
        {"a full-width digit is no digit", IDC_SAMPLESIZE, true, FullWidthOne + "2", "", false},
        {"sign and space go", IDC_NAMESIZE, true, "-5", "", false},
        {"9 enables Run again", IDC_NAMESIZE, false, "9", "9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenFakeDialog();
        // Empties the default first, so that typed digits are not added to it and do not meet the
        // three-character limit early.
        PasteOver(c.Field, "");
        if (c.Paste) {
            PasteOver(c.Field, c.Input);
        } else {
            TypeInto(c.Field, c.Input);
        }
        EXPECT_EQ(Control(c.Field).Text, c.Shown);
        EXPECT_EQ(Control(IDOK).Enabled, c.RunEnabled);
    }
}

TEST_F(MainDialogTest, RunFollowsEveryFieldItNeeds) {
    OpenFakeDialog();
    PasteOver(IDC_SAVEFILE, "");
    EXPECT_FALSE(Control(IDOK).Enabled);
    PasteOver(IDC_SAVEFILE, "a");
    EXPECT_TRUE(Control(IDOK).Enabled);
    PasteOver(IDC_SAMPLESIZE, "");
    EXPECT_FALSE(Control(IDOK).Enabled);
    // Both sizes are now invalid. Fixing the sample size alone must not enable Run, which shows
    // that every field is checked again on each change and not just the one edited.
    PasteOver(IDC_NAMESIZE, "0"); // still incomplete, whichever field is fixed first
    TypeInto(IDC_SAMPLESIZE, "7");
    EXPECT_FALSE(Control(IDOK).Enabled);
    PasteOver(IDC_NAMESIZE, "8");
    EXPECT_TRUE(Control(IDOK).Enabled);
    Click(IDC_DEFAULTS); // settles Run as soon as the fields are written
    EXPECT_TRUE(Control(IDOK).Enabled);
}

TEST_F(MainDialogTest, AdditionalSampleGuard) {
    // 32 characters of two bytes each make 64 bytes, one too many for the 64-byte buffer once the
    // terminator is counted. Dropping one character leaves 62 bytes; cutting at 63 would split the
    // last one.
    const std::string thirtyTwoKanji = [] {
        std::string s;
        for (int i = 0; i < 32; ++i) {
            s += "\x8a\xbf"; // 漢
        }
        return s;
    }();
    struct Case {
        const char* Name;
        bool Japanese;
        std::string Set;
        std::string Kept;
    } cases[] = {
        {"Japanese keeps double-byte text", true, "a" + MsJapanese, "a" + MsJapanese},
        {"without Japanese the text is cut before it", false, "ab" + MsJapanese + "cd", "ab"},
        {"single-byte text stays", false, "abc", "abc"},
        {"a lead byte before the end is cut too", false, "a\x82", "a"},
        {"a lone lead byte at the end stays when Japanese", true, "a\x82", "a\x82"},
        // 64 bytes do not fit the 64-byte buffer with its terminator: the last whole
        // character goes instead of half of it.
        {"32 double-byte characters keep 31", true, thirtyTwoKanji, thirtyTwoKanji.substr(0, 62)},
        {"64 single-byte characters keep 63", true, std::string(64, 'x'), std::string(63, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenFakeDialog();
        if (c.Japanese) {
            Click(IDC_DBCS);
        }
        // Setting the text raises the same edit notifications as typing, but it is not held back
        // by the typing limit and also reaches the field while it is disabled, as it is in the
        // rows without Japanese.
        SetItemText(&Fake, IDC_ADDSAMPLE, c.Set.c_str());
        EXPECT_EQ(Control(IDC_ADDSAMPLE).Text, c.Kept);
    }

    // What stays in the field is exactly what a run uses and stores.
    ResetStore();
    OpenFakeDialog();
    Click(IDC_DBCS);
    PasteOver(IDC_ADDSAMPLE, thirtyTwoKanji);
    Click(IDOK);
    ASSERT_EQ(StoreCalls.Saves, 1);
    // Compares the store with the field itself, so a run that shortened the text in its own way
    // would be noticed.
    EXPECT_EQ(Stored.AdditionalSample, Control(IDC_ADDSAMPLE).Text);
    EXPECT_EQ(Stored.AdditionalSample.size(), 62u);
}

TEST_F(MainDialogTest, SizeFieldsCloseTheInputMethodWhileFocused) {
    OpenFakeDialog();
    Fake.ImeOpen = 1;
    FocusOn(IDC_SAVEFILE);
    EXPECT_EQ(Fake.ImeOpen, 1);
    FocusOn(IDC_SAMPLESIZE);
    EXPECT_EQ(Fake.ImeOpen, 0);
    // The state from before the first size field must survive this move. If the second field
    // remembered the state anew, it would remember 0, and the sample field below would get a
    // closed input method instead of the open one.
    FocusOn(IDC_NAMESIZE); // from one size field to the other
    EXPECT_EQ(Fake.ImeOpen, 0);
    FocusOn(IDC_ADDSAMPLE);
    EXPECT_EQ(Fake.ImeOpen, 1);

    // The counterpart: leaving a size field restores what was found there and does not simply open
    // the input method.
    Fake.ImeOpen = 0; // closed before: stays closed after
    FocusOn(IDC_NAMESIZE);
    FocusOn(IDC_SAVEFILE);
    EXPECT_EQ(Fake.ImeOpen, 0);
}

TEST_F(MainDialogTest, BrowseOffersTheRtfFilterAndOnlyAChoiceChangesThePath) {
    struct Case {
        const char* Name;
        SaveFileChoice Choice;
        std::string Shown;
    } cases[] = {
        {"cancelled", SaveFileCancelled, "start.rtf"},
        {"failed", SaveFileFailed, "start.rtf"},
        {"chosen", SaveFileChosen, "C:\\docs\\fonts.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenFakeDialog();
        // Differs from the default tk.rtf, so the initial file seen by the chooser must come from
        // the field as it stands.
        PasteOver(IDC_SAVEFILE, "start.rtf");
        Fake.NextChoice = c.Choice;
        Fake.ChosenFile = "C:\\docs\\fonts.rtf";
        Click(IDC_BROWSE);
        ASSERT_EQ(Fake.SaveFileRequests.size(), 1u);
        const FakeSaveFileRequest& request = Fake.SaveFileRequests[0];
        EXPECT_EQ(request.FilterName, RtfFilter);
        EXPECT_EQ(request.FilterPattern, "*.rtf");
        EXPECT_EQ(request.DefaultExtension, "rtf");
        EXPECT_EQ(request.InitialFile, "start.rtf");
        EXPECT_EQ(request.FileCapacity, 260);
        EXPECT_EQ(Control(IDC_SAVEFILE).Text, c.Shown);
        // A chooser that failed is treated like a cancelled one: the path stays and no message
        // appears.
        EXPECT_TRUE(Fake.MessageBoxes.empty());
    }
}

} // namespace
