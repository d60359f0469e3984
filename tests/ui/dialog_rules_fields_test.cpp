// The dialog's rules for its fields: the Japanese box and what follows it, the size fields'
// filter and limit, the additional sample's guard, Run's readiness, and the input method in
// the size fields.

#include "dialog_rules.h"

namespace {

// Drives the open dialog as a user or the program would and checks what its fields then hold,
// which controls are enabled, where the caret stands and what a run stores. Most rules are tables:
// a case opens the dialog anew, brings it to a known state, puts text in by one of these three
// ways and compares the outcome. The way matters because the field sees typed text character by
// character, pasted text at once, and set text without its length limit. Cases with bytes that the
// fields cannot hold under the running code page are skipped.
enum How { Type, Paste, Set };

// Typing and pasting obey the field's length limit, setting does not: "1000" typed into a size
// field would stop at "100", set it stays whole. Typing does not empty the field first, so callers
// that need an empty one clear it beforehand.
void Enter(int id, How how, const std::string& text) {
    if (how == Type) {
        TypeInto(id, text);
    } else if (how == Paste) {
        PasteOver(id, text);
    } else {
        SetText(id, text);
    }
}

// Makes a failed comparison of code page 932 text readable: the two bytes of 漢 come out as "8a bf
// ", with a space after each byte. Empty text gives an empty string.
std::string Hex(const std::string& bytes) {
    std::string hex;
    // The bytes must be unsigned: as a signed char 0x8a is negative, and its shifted value would
    // index before the digits.
    for (unsigned char byte : bytes) {
        const char digits[] = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
        hex += ' ';
    }
    return hex;
}

TEST_F(DialogRules, JapaneseBoxDrivesVerticalAndSample) {
    OpenDialog();
    Click(IDC_DBCS);
    EXPECT_TRUE(IsChecked(IDC_DBCS));
    EXPECT_TRUE(IsEnabled(IDC_VERTICAL));
    EXPECT_TRUE(IsEnabled(IDC_ADDSAMPLE));
    EXPECT_TRUE(IsEnabled(IDC_ADDSAMPLE_LABEL));
    // Vertical is ticked and a sample typed before the box is cleared, so that the checks after
    // the next click show both being reset and not just disabled.
    Click(IDC_VERTICAL);
    EXPECT_TRUE(IsChecked(IDC_VERTICAL));
    const std::string sample = JapaneseOr(MsJapanese, "ab");
    TypeInto(IDC_ADDSAMPLE, sample);
    EXPECT_EQ(TextOf(IDC_ADDSAMPLE), sample);

    Click(IDC_DBCS);
    EXPECT_EQ(TextOf(IDC_ADDSAMPLE), "");
    EXPECT_FALSE(IsEnabled(IDC_ADDSAMPLE));
    EXPECT_FALSE(IsEnabled(IDC_ADDSAMPLE_LABEL));
    EXPECT_FALSE(IsChecked(IDC_VERTICAL));
    EXPECT_FALSE(IsEnabled(IDC_VERTICAL));
    // Disabled, they take no input.
    Click(IDC_VERTICAL);
    TypeInto(IDC_ADDSAMPLE, "abc");
    EXPECT_FALSE(IsChecked(IDC_VERTICAL));
    EXPECT_EQ(TextOf(IDC_ADDSAMPLE), "");

    // Ticking the box again enables what follows it but brings nothing back: the vertical tick and
    // the sample stay gone.
    Click(IDC_DBCS);
    EXPECT_TRUE(IsEnabled(IDC_ADDSAMPLE));
    EXPECT_TRUE(IsEnabled(IDC_ADDSAMPLE_LABEL));
    EXPECT_TRUE(IsEnabled(IDC_VERTICAL));
    EXPECT_FALSE(IsChecked(IDC_VERTICAL));
    EXPECT_EQ(TextOf(IDC_ADDSAMPLE), "");
}

// The box's notifications other than a click must leave the dependent controls alone.
TEST_F(DialogRules, OnlyAClickOfTheJapaneseBoxCounts) {
    const struct {
        const char* What;
        int Code;
    } cases[] = {
        {"a double click", 5},
        {"the focus gained", 6},
        {"the focus lost", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        OpenDialog();
        Click(IDC_DBCS);
        // With the box clear and its followers enabled the two disagree, so a handler that wrongly
        // acted on the notification would disable them and be noticed.
        SetChecked(IDC_DBCS, false); // the box clear, what follows it still enabled
        DeliverCommand(IDC_DBCS, c.Code, true);
        EXPECT_TRUE(IsEnabled(IDC_ADDSAMPLE));
        EXPECT_TRUE(IsEnabled(IDC_VERTICAL));
        // Without this step the case would also pass if delivered commands never arrived at all.
        DeliverCommand(IDC_DBCS, ButtonClicked, true); // the click itself does reach it
        EXPECT_FALSE(IsEnabled(IDC_ADDSAMPLE));
        EXPECT_FALSE(IsEnabled(IDC_VERTICAL));
    }
}

TEST_F(DialogRules, VerticalCountsOnlyWithTheJapaneseBox) {
    OpenDialog();
    SetChecked(IDC_VERTICAL, true); // a stale tick in the disabled box
    Click(IDOK);
    // The untouched fields give the defaults 11, 18 and tk.rtf; the vertical option is stored as 0
    // in spite of its tick, because the Japanese box is clear.
    EXPECT_EQ(ReadStore(), StoredJob(11, 18, "tk.rtf", 0, 0, ""));
}

// A size field keeps the digits before the first other character, and Run needs a number that is
// not 0. The same text can end differently by its way in: "a12" typed loses the a at once and then
// takes 1 and 2, giving "12", while pasted it has no leading digit and leaves nothing.
TEST_F(DialogRules, SizeFieldsKeepLeadingDigitsAndDecideRun) {
    struct Case {
        const char* What;
        int Field;
        How Input; // typed or pasted into the emptied field, or set over its text
        std::string Text;
        std::string Shown;
        bool RunEnabled;
    } cases[] = {
        {"12 typed stays", IDC_NAMESIZE, Type, "12", "12", true},
        {"a letter typed third goes", IDC_SAMPLESIZE, Type, "12x", "12", true},
        {"a letter typed first goes, the digits after it stay", IDC_SAMPLESIZE, Type, "a12", "12",
         true},
        {"pasted 1a2 leaves 1", IDC_NAMESIZE, Paste, "1a2", "1", true},
        {"a pasted letter first leaves nothing", IDC_NAMESIZE, Paste, "a12", "", false},
        {"the fourth digit typed is refused by the limit", IDC_NAMESIZE, Type, "1234", "123", true},
        {"a pasted fourth digit is cut by the limit", IDC_SAMPLESIZE, Paste, "9876", "987", true},
        {"empty disables Run", IDC_NAMESIZE, Paste, "", "", false},
        {"0 typed disables Run", IDC_SAMPLESIZE, Type, "0", "0", false},
        {"0 pasted disables Run", IDC_SAMPLESIZE, Paste, "0", "0", false},
        {"a full-width digit is no digit", IDC_SAMPLESIZE, Paste, FullWidthOne + "2", "", false},
        {"a sign goes", IDC_NAMESIZE, Paste, "-5", "", false},
        {"a space goes", IDC_NAMESIZE, Paste, " 5", "", false},
        {"9 typed enables Run again", IDC_NAMESIZE, Type, "9", "9", true},
        {"7 typed into the sample size", IDC_SAMPLESIZE, Type, "7", "7", true},
        // Judged by its first three characters, as the field holds no more when typed.
        {"a number set past the limit stays whole", IDC_NAMESIZE, Set, "1000", "1000", true},
        {"set text is filtered too", IDC_NAMESIZE, Set, "12ab", "12", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (OutsideTheFields(c.Text)) {
            continue;
        }
        OpenDialog();
        // Typed text would otherwise join the default 11 or 18. Emptying also disables Run, so a
        // case that expects it enabled shows that the input did it. Set text replaces the old
        // anyway.
        if (c.Input != Set) {
            PasteOver(c.Field, "");
        }
        Enter(c.Field, c.Input, c.Text);
        EXPECT_EQ(TextOf(c.Field), c.Shown);
        EXPECT_EQ(IsEnabled(IDOK), c.RunEnabled);
    }
}

TEST_F(DialogRules, ARefusedCharacterLeavesTheCaretWhereTheUserTyped) {
    // Inside this rule Type means typing at the present caret, and hides the outer Type that Enter
    // uses.
    enum Key { Type, Home, End };
    struct Step {
        Key Do;
        std::string Text; // typed at the caret
    };
    const std::string kanji31 = Repeated(Kanji, 31);
    // The sample case in bytes: 31 double-byte characters and x fill all 63, so y is refused. At
    // the start, a makes 64 and the last x goes; b makes 64 again and the last 漢 goes whole,
    // leaving 2 + 60 = 62 bytes with the caret after b. For "1x2", a caret thrown back to the
    // start by the filter would give "21".
    struct Case {
        const char* What;
        int Field;
        std::vector<Step> Steps; // into the emptied field
        std::string Shown;
        // The characters before the caret are single-byte in all cases, so counting bytes or
        // characters gives the same number.
        int Caret;
    } cases[] = {
        {"1x2: the 2 goes after the 1", IDC_NAMESIZE, {{Type, "1x2"}}, "12", 2},
        {"4, End, q, 5: the 5 goes after the 4",
         IDC_SAMPLESIZE,
         {{Type, "4"}, {End, ""}, {Type, "q5"}},
         "45",
         2},
        {"a letter before the digits takes them with it; the caret stays at the start",
         IDC_NAMESIZE,
         {{Type, "12"}, {Home, ""}, {Type, "x3"}},
         "3",
         1},
        // The Japanese box is ticked: the sample's guard cuts only at its buffer's end.
        {"the sample: typed at the start of a full field, the caret stays there",
         IDC_ADDSAMPLE,
         {{Type, kanji31 + "xy"}, {Home, ""}, {Type, "ab"}},
         "ab" + Repeated(Kanji, 30),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Judged by the shown text: where a case types double-byte characters, some of them remain
        // in it.
        if (OutsideTheFields(c.Shown)) {
            continue;
        }
        OpenDialog();
        // Ticked for the size fields too, where it makes no difference; the sample field would be
        // disabled without it.
        Click(IDC_DBCS);
        // The steps below name no field, so they depend on this paste leaving the caret in the
        // emptied one.
        PasteOver(c.Field, "");
        for (const Step& step : c.Steps) {
            if (step.Do == Type) {
                TypeAtCaret(step.Text);
            } else {
                PressCaretKey(step.Do == Home ? CaretHome : CaretEnd);
            }
        }
        EXPECT_EQ(TextOf(c.Field), c.Shown) << Hex(TextOf(c.Field));
        EXPECT_EQ(CaretOf(c.Field), c.Caret);
    }
}

// Run is enabled when the path is not empty and both sizes are numbers other than 0; whichever
// field is completed last must enable it.
TEST_F(DialogRules, RunFollowsEveryFieldItNeeds) {
    struct Step {
        const char* What;
        int Control;
        How Input; // into an edit; a button is clicked
        std::string Text;
        // The state expected after this step, given all the steps before it.
        bool RunEnabled;
    } steps[] = {
        {"path emptied", IDC_SAVEFILE, Paste, "", false},
        {"path back", IDC_SAVEFILE, Paste, "a", true},
        {"sample size emptied", IDC_SAMPLESIZE, Paste, "", false},
        {"name size 0, sample size still empty", IDC_NAMESIZE, Paste, "0", false},
        {"sample size typed, name size still 0", IDC_SAMPLESIZE, Type, "7", false},
        {"name size 8: complete", IDC_NAMESIZE, Paste, "8", true},
        {"path emptied again", IDC_SAVEFILE, Paste, "", false},
        {"path typed", IDC_SAVEFILE, Type, "x.rtf", true},
        {"name size emptied", IDC_NAMESIZE, Paste, "", false},
        {"Defaults settle Run as they write the fields", IDC_DEFAULTS, Type, "", true},
    };
    // Opened once, outside the loop: the steps build on each other, so their order cannot change.
    // Typing 7 as the sample size leaves Run disabled just because the name size is still 0 from
    // the step before.
    OpenDialog();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        // The row's way of input and text are not used here. The name size is empty at this point,
        // so Run comes back only if the defaults fill it.
        if (step.Control == IDC_DEFAULTS) {
            Click(step.Control);
        } else {
            Enter(step.Control, step.Input, step.Text);
        }
        EXPECT_EQ(IsEnabled(IDOK), step.RunEnabled);
    }
}

// Two cuts apply to the sample: without the Japanese box it ends before the first double-byte
// character, and in either case it must fit 63 bytes. In the last case the field's limit first
// leaves 40 + 24 characters, which are 88 bytes; the buffer then takes 40 + 11 * 2 = 62, as a
// twelfth double-byte character would need 64.
TEST_F(DialogRules, AdditionalSampleGuard) {
    const std::string kanji31 = Repeated(Kanji, 31);
    struct Case {
        const char* What;
        // Whether the box is ticked. While it is clear the field is disabled and takes no typing,
        // so those cases set their text.
        bool Japanese;
        How Input;
        std::string Text;
        std::string Kept;
    } cases[] = {
        {"Japanese keeps double-byte text set", true, Set, "a" + MsJapanese, "a" + MsJapanese},
        {"Japanese keeps it typed", true, Type, MsJapanese, MsJapanese},
        {"Japanese keeps it pasted between single bytes", true, Paste, "ab" + MsJapanese + "cd",
         "ab" + MsJapanese + "cd"},
        {"without Japanese set text is cut before it", false, Set, "ab" + MsJapanese + "cd", "ab"},
        {"without Japanese single-byte text stays", false, Set, "abc", "abc"},
        {"without Japanese a lead byte before the end is cut too", false, Set, "a\x82", "a"},
        // The buffer holds 63 bytes and a terminator; a character that would cross its end
        // goes whole, never half of it.
        {"32 double-byte characters set keep 31", true, Set, Repeated(Kanji, 32), kanji31},
        {"31 double-byte and one single-byte character fit", true, Set, kanji31 + "x",
         kanji31 + "x"},
        {"a character crossing the buffer's end goes", true, Set, "xx" + kanji31,
         "xx" + Repeated(Kanji, 30)},
        {"64 single-byte characters set keep 63", true, Set, std::string(64, 'x'),
         std::string(63, 'x')},
        // The field's limit counts characters (64), the buffer bytes.
        {"40 pasted double-byte characters keep 31", true, Paste, Repeated(Kanji, 40), kanji31},
        {"40 typed double-byte characters keep 31", true, Type, Repeated(Kanji, 40), kanji31},
        {"70 pasted single-byte characters keep 63", true, Paste, std::string(70, 'x'),
         std::string(63, 'x')},
        {"the field takes 64 characters of either width", true, Paste,
         std::string(40, 'x') + Repeated(Kanji, 30), std::string(40, 'x') + Repeated(Kanji, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (OutsideTheFields(c.Text)) {
            continue;
        }
        OpenDialog();
        if (c.Japanese) {
            Click(IDC_DBCS);
        }
        Enter(IDC_ADDSAMPLE, c.Input, c.Text);
        EXPECT_EQ(TextOf(IDC_ADDSAMPLE), c.Kept) << Hex(TextOf(IDC_ADDSAMPLE));
    }
}

// A lone lead byte is no character. The fake holds bytes and keeps it; a dialog manager that
// holds its text in Unicode turns it into the code page's default character (・, 81 45) as
// the text is set. Either way the guard stops at the terminator and keeps what the field has.
TEST_F(DialogRules, ALoneLeadByteAtTheEndIsNeverReadPast) {
    if (!FieldsHoldJapanese()) {
        GTEST_SKIP() << "a lead byte of code page 932";
    }
    OpenDialog();
    // With the box clear the lead byte would be cut as double-byte text, and the end of the buffer
    // would not be put to the test.
    Click(IDC_DBCS);
    SetText(IDC_ADDSAMPLE, "a\x82");
    const std::string kept = TextOf(IDC_ADDSAMPLE);
    EXPECT_TRUE(kept == "a\x82" || kept == "a\x81\x45") << Hex(kept);
}

TEST_F(DialogRules, WhatTheSampleFieldKeepsIsWhatARunStores) {
    if (!FieldsHoldJapanese()) {
        GTEST_SKIP() << "double-byte characters in the sample";
    }
    OpenDialog();
    Click(IDC_DBCS);
    PasteOver(IDC_ADDSAMPLE, Repeated(Kanji, 32));
    Click(IDOK);
    EXPECT_EQ(ReadStore().AdditionalSample, TextOf(IDC_ADDSAMPLE));
    // The comparison with the field alone would also pass if both were empty or cut wrongly in the
    // same way; this one fixes the length at 31 characters, 62 bytes.
    EXPECT_EQ(ReadStore().AdditionalSample, Repeated(Kanji, 31));
}

// Entering a size field closes the input method, and leaving for another control restores the
// state from before. Going from one size field to the other must not take the closed state for the
// one to restore, or the path field would end up closed in the fourth case.
TEST_F(DialogRules, SizeFieldsCloseTheInputMethodWhileFocused) {
    enum Move { Focus, ClickOn, Tab };
    struct Step {
        Move How;
        int Id; // Tab: the control it reaches
        // The state expected in the control reached, once the focus is there.
        bool Open;
    };
    struct Case {
        const char* What;
        bool OpenBefore; // in the path field
        std::vector<Step> Steps;
    } cases[] = {
        {"open: closed in the sample size, open again out of it",
         true,
         {{Focus, IDC_SAMPLESIZE, false}, {Focus, IDC_SAVEFILE, true}}},
        {"open: closed in the name size, open again out of it",
         true,
         {{Focus, IDC_NAMESIZE, false}, {Focus, IDC_SAVEFILE, true}}},
        {"closed before: closed after",
         false,
         {{Focus, IDC_NAMESIZE, false}, {Focus, IDC_SAVEFILE, false}}},
        {"from one size field to the other it stays closed",
         true,
         {{Focus, IDC_NAMESIZE, false},
          {Focus, IDC_SAMPLESIZE, false},
          {Focus, IDC_SAVEFILE, true}}},
        {"a click on a check box after a size field restores it",
         true,
         {{Focus, IDC_NAMESIZE, false}, {ClickOn, IDC_DBCS, true}}},
        {"tabbing through both size fields",
         true,
         {{Focus, IDC_DBCS, true},
          {Tab, IDC_NAMESIZE, false},
          {Tab, IDC_SAMPLESIZE, false},
          {Tab, IDC_DEFAULTS, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenDialog();
        FocusOn(IDC_SAVEFILE);
        SetImeOpen(IDC_SAVEFILE, c.OpenBefore);
        // If the starting state did not take, a closed input method in the size field would prove
        // nothing.
        ASSERT_EQ(ImeOpen(IDC_SAVEFILE), c.OpenBefore);
        for (const Step& step : c.Steps) {
            SCOPED_TRACE(step.Id);
            if (step.How == Focus) {
                FocusOn(step.Id);
            } else if (step.How == ClickOn) {
                Click(step.Id);
            } else {
                PressTab();
            }
            // A Tab goes where the dialog's tab order leads, so this checks that order too. A
            // wrong stop ends the whole rule, since the state below would be that of a control
            // without the focus.
            ASSERT_EQ(FocusedControl(), step.Id);
            EXPECT_EQ(ImeOpen(step.Id), step.Open);
        }
    }
}

} // namespace
