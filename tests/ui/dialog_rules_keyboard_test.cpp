// The dialog's rules for the keyboard: Tab follows the template's order, and every access
// key of the texts ("(&F)") moves the focus to its field or presses its button.

#include "dialog_rules.h"

namespace {

// Drives the dialog from the keyboard alone and compares where the focus lands and what the key
// changed. Each test is a table of cases run in one loop, and every case calls OpenDialog itself,
// since ticks and fields are part of what is compared. The Tab test starts in the path field and
// presses Tab once per listed id, so a list that ends with the path field proves the circle
// closes: nine stops with Japanese off, eleven with it on. The two access key tests first put the
// focus on a known control, then press one letter.
TEST_F(DialogRules, TabWalksTheControlsInTemplateOrderPastDisabledOnes) {
    struct Case {
        const char* What;
        bool Japanese;
        std::vector<int> Order; // from the path field on
    } cases[] = {
        {"Japanese off: the vertical box and the sample are skipped",
         false,
         {IDC_BROWSE, IDC_DBCS, IDC_NAMESIZE, IDC_SAMPLESIZE, IDC_DEFAULTS, IDC_CLEARSAVED, IDOK,
          IDCANCEL, IDC_SAVEFILE}},
        {"Japanese on",
         true,
         {IDC_BROWSE, IDC_DBCS, IDC_VERTICAL, IDC_ADDSAMPLE, IDC_NAMESIZE, IDC_SAMPLESIZE,
          IDC_DEFAULTS, IDC_CLEARSAVED, IDOK, IDCANCEL, IDC_SAVEFILE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenDialog();
        if (c.Japanese) {
            Click(IDC_DBCS);
        }
        // Set after the click, so the walk starts at the path field wherever the click left the
        // focus.
        FocusOn(IDC_SAVEFILE);
        for (int id : c.Order) {
            PressTab();
            EXPECT_EQ(FocusedControl(), id);
        }
    }
}

TEST_F(DialogRules, AccessKeysMoveTheFocusOrPressTheButton) {
    const int Unchecked = -1; // the focus after a command that ends or runs is not a rule
    struct Case {
        const char* What;
        char Letter;
        bool Japanese; // ticked first
        int Focus;
        // what it did
        std::string NameSize;
        // Expected after the key. The ticks, like NameSize, are compared only in cases that leave
        // the dialog open.
        bool JapaneseTicked, VerticalTicked;
        size_t Choosers;
        bool Stored, Written, Open;
    } cases[] = {
        {"F: the path field", 'F', false, IDC_SAVEFILE, "33", false, false, 0, true, false, true},
        {"B: Browse", 'B', false, IDC_BROWSE, "33", false, false, 1, true, false, true},
        {"D, a group's key: the box after it, unticked", 'D', false, IDC_DBCS, "33", false, false,
         0, true, false, true},
        {"J: the Japanese box ticked", 'J', false, IDC_DBCS, "33", true, false, 0, true, false,
         true},
        {"J again: cleared", 'J', true, IDC_DBCS, "33", false, false, 0, true, false, true},
        {"V while disabled: nothing", 'V', false, IDCANCEL, "33", false, false, 0, true, false,
         true},
        {"V: the vertical box ticked", 'V', true, IDC_VERTICAL, "33", true, true, 0, true, false,
         true},
        {"A while disabled: nothing", 'A', false, IDCANCEL, "33", false, false, 0, true, false,
         true},
        {"A: the sample field", 'A', true, IDC_ADDSAMPLE, "33", true, false, 0, true, false, true},
        {"O, a group's key: its first field", 'O', false, IDC_NAMESIZE, "33", false, false, 0, true,
         false, true},
        {"N: the name size", 'N', false, IDC_NAMESIZE, "33", false, false, 0, true, false, true},
        {"S: the sample size", 'S', false, IDC_SAMPLESIZE, "33", false, false, 0, true, false,
         true},
        {"T: Defaults", 'T', false, IDC_DEFAULTS, "11", false, false, 0, true, false, true},
        {"L: Clear saved values", 'L', false, IDC_CLEARSAVED, "33", false, false, 0, false, false,
         true},
        {"G: Run", 'G', false, Unchecked, "33", false, false, 0, true, true, true},
        {"C: Close", 'C', false, Unchecked, "33", false, false, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The stored 33 is not the default, so Defaults shows as 33 turning into 11, and Clear
        // saved values shows as Present turning false.
        PresetStore(StoredJob(33, 18, "tk.rtf", 0, 0, ""));
        OpenDialog();
        if (c.Japanese) {
            Click(IDC_DBCS);
        }
        // Close holds the focus at the start, so a key that does nothing leaves IDCANCEL focused.
        // The disabled V and A cases rely on this.
        FocusOn(IDCANCEL);
        PressAccessKey(c.Letter);
        if (c.Focus != Unchecked) {
            EXPECT_EQ(FocusedControl(), c.Focus);
        }
        EXPECT_EQ(DialogIsOpen(), c.Open);
        // After Alt+C there are no fields left to read; the store, the choosers and the file are
        // still compared.
        if (c.Open) {
            EXPECT_EQ(TextOf(IDC_NAMESIZE), c.NameSize);
            EXPECT_EQ(IsChecked(IDC_DBCS), c.JapaneseTicked);
            EXPECT_EQ(IsChecked(IDC_VERTICAL), c.VerticalTicked);
        }
        EXPECT_EQ(ChoosersSeen().size(), c.Choosers);
        EXPECT_EQ(ReadStore().Present, c.Stored);
        EXPECT_EQ(FileExists("tk.rtf"), c.Written);
        // Run writes this file in case G. Left in place, it would make the next case, C, find a
        // file it expects to be absent.
        RemoveFile("tk.rtf");
    }
}

// A group's key goes to the group's first control, not back to the one last focused in it.
TEST_F(DialogRules, AGroupsAccessKeyGoesToItsFirstControlWhereverTheFocusWasInIt) {
    struct Case {
        const char* What;
        char Letter;
        int LastInGroup; // focused before the key; then Close, unless it stays there
        bool StaysThere;
        int Focus;
    } cases[] = {
        {"D after the sample field", 'D', IDC_ADDSAMPLE, false, IDC_DBCS},
        {"D after the vertical box", 'D', IDC_VERTICAL, false, IDC_DBCS},
        {"D from the vertical box itself", 'D', IDC_VERTICAL, true, IDC_DBCS},
        {"O after the sample size", 'O', IDC_SAMPLESIZE, false, IDC_NAMESIZE},
        {"O from the sample size itself", 'O', IDC_SAMPLESIZE, true, IDC_NAMESIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenDialog();
        Click(IDC_DBCS); // Japanese on: every control of both groups enabled
        FocusOn(c.LastInGroup);
        // Without this a focus that never reached the control would let the case pass without
        // having tested the way back from it.
        ASSERT_EQ(FocusedControl(), c.LastInGroup);
        if (!c.StaysThere) {
            FocusOn(IDCANCEL);
        }
        PressAccessKey(c.Letter);
        EXPECT_EQ(FocusedControl(), c.Focus);
    }
}

} // namespace
