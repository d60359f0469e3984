// The dialog's rules for Run and Browse: what a run writes and stores, what a failed run
// shows, when Run acts at all, the path's length, and the save-file chooser.

#include "dialog_rules.h"

#include <algorithm>

namespace {

enum How { ByClick, ByEnter, ByAccessKey };

void RunBy(How how) {
    if (how == ByClick) {
        Click(IDOK);
    } else if (how == ByEnter) {
        FocusOn(IDC_SAMPLESIZE);
        PressEnter();
    } else {
        PressAccessKey('G');
    }
}

TEST_F(DialogRules, ASuccessfulRunWritesTheFileAndStoresTheJob) {
    struct Case {
        const char* What;
        bool Japanese, Vertical;
        std::string Sample;
        How By;
    } cases[] = {
        {"the defaults, by Run", false, false, "", ByClick},
        {"the defaults, by Enter in a field", false, false, "", ByEnter},
        {"Japanese with a sample, by the access key", true, false, MsJapanese + "xyz", ByAccessKey},
        {"Japanese and vertical", true, true, "", ByClick},
        {"a sample of kana and kanji, by Enter", true, false, JapaneseSample, ByEnter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (OutsideTheFields(c.Sample)) {
            continue;
        }
        PresetStore(StoredOptions());
        OpenDialog();
        if (c.Japanese) {
            Click(IDC_DBCS);
            PasteOver(IDC_ADDSAMPLE, c.Sample);
        }
        if (c.Vertical) {
            Click(IDC_VERTICAL);
        }
        RunBy(c.By);

        EXPECT_TRUE(MessageBoxesSeen().empty()); // success is silent
        EXPECT_TRUE(IsEnabled(IDOK));
        EXPECT_TRUE(DialogIsOpen());
        const std::string written = ReadFile("tk.rtf");
        EXPECT_EQ(written.rfind("{\\rtf1", 0), 0u);
        EXPECT_EQ(written.find("MS Gothic-like") != std::string::npos, c.Japanese);
        EXPECT_EQ(ReadStore(), StoredJob(11, 18, "tk.rtf", c.Japanese, c.Vertical, c.Sample));
        RemoveFile("tk.rtf");
    }
}

TEST_F(DialogRules, AFailedRunShowsOneMessageAndStoresNothing) {
    struct Case {
        const char* What;
        std::string Path;
        bool NoFaces;
        bool FolderThere;    // a folder where the file would be
        std::string Message; // its first line, then what failed and why
        bool ReasonFollows;  // the system's reason ends it
    } cases[] = {
        {"a missing folder", "no-such-folder/tk.rtf", false, false,
         CannotCreate() + "\n'no-such-folder/tk.rtf': ", true},
        {"a folder in the file's place", "fonts.rtf", false, true,
         CannotCreate() + "\n'fonts.rtf': ", true},
        {"no TrueType face", "tk.rtf", true, false, NoMemory() + "\n" + NoFace(), false},
        // Cut to 259 bytes it would name a file nobody typed: refused before anything runs.
        {"a path longer than its buffer", PathOfBytes(260), false, false,
         CannotCreate() + "\n" + PathTooLong(), false},
    };
    const StoredOptions before =
        StoredJob(12, 20, "before.rtf", 1, 0, JapaneseOr(MsJapanese, "ab"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        RemoveFile(c.Path.substr(0, 259));
        if (c.FolderThere) {
            std::filesystem::create_directory(c.Path);
        }
        PresetStore(before);
        OpenDialog();
        PasteOver(IDC_SAVEFILE, c.Path);
        PasteOver(IDC_NAMESIZE, "14");
        if (c.NoFaces) {
            ScriptFonts({});
        }
        Click(IDOK);

        ExpectOneMessageBox(c.Message, c.ReasonFollows);
        EXPECT_EQ(ReadStore(), before);
        EXPECT_TRUE(IsEnabled(IDOK));
        EXPECT_TRUE(DialogIsOpen());
        EXPECT_FALSE(FileExists("tk.rtf"));
        EXPECT_EQ(FileExists(c.Path.substr(0, 259)), c.FolderThere);

        // The next successful run stores all six.
        ScriptCatalogFaces();
        PasteOver(IDC_SAVEFILE, "tk.rtf");
        Click(IDOK);
        EXPECT_EQ(MessageBoxesSeen().size(), 1u);
        EXPECT_EQ(ReadStore(), StoredJob(14, 20, "tk.rtf", 1, 0, before.AdditionalSample));
        RemoveFile("tk.rtf");
        RemoveFile(c.Path.substr(0, 259));
    }
}

TEST_F(DialogRules, APathOfTheBufferSizeIsRefusedAndOneByteLessIsWritten) {
    struct Case {
        const char* What;
        size_t Bytes;
        bool Written;
    } cases[] = {
        {"259 bytes: the longest path the buffer holds", 259, true},
        {"260 bytes: refused", 260, false},
        {"261 bytes pasted: the field keeps 260, refused", 261, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        PresetStore(StoredOptions());
        OpenDialog();
        const std::string path = PathOfBytes(c.Bytes);
        RemoveFile(path.substr(0, 259)); // where a cut path would write
        PasteOver(IDC_SAVEFILE, path);
        EXPECT_EQ(TextOf(IDC_SAVEFILE), path.substr(0, 260));
        Click(IDOK);
        if (c.Written) {
            EXPECT_TRUE(MessageBoxesSeen().empty());
            EXPECT_EQ(ReadFile(path).rfind("{\\rtf1", 0), 0u);
            EXPECT_EQ(ReadStore().SaveFile, path);
        } else {
            ExpectOneMessageBox(CannotCreate() + "\n" + PathTooLong());
            EXPECT_FALSE(FileExists(path.substr(0, 259)));
            EXPECT_FALSE(ReadStore().Present);
        }
        RemoveFile(path.substr(0, 259));
    }
}

TEST_F(DialogRules, RunActsOnlyWhileItsButtonIsEnabled) {
    OpenDialog();
    PasteOver(IDC_SAVEFILE, "");
    ASSERT_FALSE(IsEnabled(IDOK));
    FocusOn(IDC_NAMESIZE);
    PressEnter();
    Click(IDOK);
    // However a dialog manager passes it on, Run with its button disabled does nothing; nor
    // does a Run command without the button's window.
    DeliverCommand(IDOK, ButtonClicked, true);
    DeliverCommand(IDOK, ButtonClicked, false);
    EXPECT_TRUE(RequestedCharSets().empty());
    EXPECT_FALSE(ReadStore().Present);
    EXPECT_TRUE(MessageBoxesSeen().empty());
    EXPECT_FALSE(FileExists("tk.rtf"));
    EXPECT_FALSE(IsEnabled(IDOK));

    // With the path back, Enter runs.
    TypeInto(IDC_SAVEFILE, "tk.rtf");
    EXPECT_TRUE(IsEnabled(IDOK));
    FocusOn(IDC_NAMESIZE);
    PressEnter();
    EXPECT_TRUE(ReadStore().Present);
    EXPECT_TRUE(FileExists("tk.rtf"));
}

TEST_F(DialogRules, BrowseOffersTheRtfTypeAndOnlyAConfirmedChoiceChangesThePath) {
    struct Case {
        const char* What;
        ChooserAnswer Answer;
        bool ExistingFile;
        const char* Chosen; // the file in the working folder the field then shows; null: unchanged
        bool AskedToReplace;
    } cases[] = {
        {"cancelled", {ChooserAnswer::Cancel, ""}, false, nullptr, false},
        {"failed", {ChooserAnswer::Fail, ""}, false, nullptr, false},
        {"a name with its extension",
         {ChooserAnswer::Confirm, "fonts.rtf"},
         false,
         "fonts.rtf",
         false},
        {"a name without one gets .rtf",
         {ChooserAnswer::Confirm, "chosen"},
         false,
         "chosen.rtf",
         false},
        {"an existing file, after the question",
         {ChooserAnswer::Confirm, "exists.rtf"},
         true,
         "exists.rtf",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenDialog();
        PasteOver(IDC_SAVEFILE, "start.rtf");
        if (c.ExistingFile) {
            WriteFile("exists.rtf", "old");
        }
        if (!AnswerChooser(c.Answer)) {
            continue; // this driver's chooser cannot give that answer
        }
        Click(IDC_BROWSE);

        const std::vector<SeenChooser> choosers = ChoosersSeen();
        ASSERT_EQ(choosers.size(), 1u);
        const SeenChooser& asked = choosers[0];
        EXPECT_EQ(asked.FileTypes, std::vector<std::string>{RtfFilter()}); // one type, no more
        EXPECT_TRUE(asked.Pattern == "*.rtf" || asked.Pattern.empty()) << asked.Pattern;
        EXPECT_TRUE(asked.DefaultExtension == "rtf" || asked.DefaultExtension.empty());
        EXPECT_EQ(asked.InitialName, "start.rtf");
        EXPECT_TRUE(asked.FileCapacity == 260 || asked.FileCapacity == -1) << asked.FileCapacity;
        // The whole list as the system gets it: one name and pattern, then the closing
        // terminator. The flags: ask before replacing, no read-only box, share-aware, no
        // read-only file, no network button.
        if (!asked.FilterList.empty()) {
            EXPECT_EQ(asked.FilterList, RtfFilter() + '\0' + "*.rtf" + '\0' + '\0');
        }
        EXPECT_TRUE(asked.Flags == 0x2C006 || asked.Flags == -1) << std::hex << asked.Flags;
        if (asked.AskedToReplace != -1) {
            EXPECT_EQ(asked.AskedToReplace, c.AskedToReplace ? 1 : 0);
        }
        EXPECT_EQ(TextOf(IDC_SAVEFILE), c.Chosen != nullptr ? DialogPath(c.Chosen) : "start.rtf");
        EXPECT_TRUE(IsEnabled(IDOK));
        EXPECT_TRUE(MessageBoxesSeen().empty());
        EXPECT_FALSE(ReadStore().Present); // choosing stores nothing
        if (c.ExistingFile) {
            EXPECT_EQ(ReadFile("exists.rtf"), "old"); // nor writes anything
        }
    }
}

TEST_F(DialogRules, RunWritesWhereBrowseChose) {
    OpenDialog();
    AnswerChooser({ChooserAnswer::Confirm, "fonts"});
    Click(IDC_BROWSE);
    Click(IDOK);
    EXPECT_TRUE(MessageBoxesSeen().empty());
    EXPECT_EQ(ReadFile("fonts.rtf").rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(ReadStore().SaveFile, DialogPath("fonts.rtf"));
    EXPECT_FALSE(FileExists("tk.rtf"));
}

} // namespace
