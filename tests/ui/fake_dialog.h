#pragma once

// A dialog manager in memory for the dialog's logic: the controls of dialog 107 with the
// effects the logic relies on from the real one (setting or typing text raises EditUpdate,
// then EditChange, before the call returns; typing goes in at the caret, which set text
// moves to the start; limits count characters; a click focuses its
// button; Enter runs only an enabled default button; the first tab stop takes the focus at
// the start; a control disabled while it has the focus loses it), the keyboard's Tab and
// access keys over the template's order, and scripted answers for the save-file chooser.
// The same rule suite runs over it and over the real dialog manager (dialog_driver.h).

#include "ui/dialog_services.h"

#include <deque>
#include <string>
#include <vector>

enum class FakeKind { Static, GroupBox, Edit, PushButton, CheckBox };

struct FakeControl {
    int Id;
    FakeKind Kind;
    bool TabStop;
    char AccessKey; // the letter after "&" in its text, 0 for none
    std::string Text;
    bool Enabled;
    int Checked;
    int Limit;    // typing limit in characters (a double-byte character is one)
    size_t Caret; // edits: the bytes of Text before the caret; set text puts it at the start
};

struct FakeMessageBox {
    std::string Text; // as shown: the Japanese texts (UTF-8), the path's bytes as given
    std::string Caption;
};

struct FakeChooser {
    std::string FilterName; // as shown (UTF-8)
    std::string FilterPattern;
    std::string DefaultExtension;
    std::string InitialFile;
    int FileCapacity;
};

struct FakeChooserAnswer {
    SaveFileChoice Choice;
    std::string Typed; // with SaveFileChosen: what the user typed as the name
};

struct FakeDialogState {
    std::vector<FakeControl> Controls; // template order; never resized after opening
    bool IconSet;
    int EndResult; // -2 while the dialog is open
    std::vector<FakeMessageBox> MessageBoxes;
    std::vector<FakeChooser> Choosers;
    std::deque<FakeChooserAnswer> ChooserAnswers; // cancel when empty
    std::string WorkFolder;                       // where a bare chosen name is taken
    int ImeOpen; // one input context for the whole dialog, as on Windows
    int FocusId; // 0: no control has the focus
};

extern FakeDialogState Fake;

// Builds the controls of the template, sends the creation to the logic and focuses the
// first tab stop.
void OpenFakeDialog();
// Forgets the dialog and all it showed; the queued chooser answers stay.
void CloseFakeDialog();
bool FakeDialogOpen();

FakeControl* FakeControlOf(int id); // null when there is no such control

// The user's input. Each does nothing on a disabled control or an ended dialog.
void FakeType(int id, const std::string& text); // at the end, one character at a time
// Into the focused edit at its caret, one character at a time; the caret keys.
void FakeTypeAtCaret(const std::string& text);
void FakeCaretHome();
void FakeCaretEnd();
void FakePaste(int id, const std::string& text); // over the whole text
void FakeClick(int id);                          // focuses the button; a check box toggles
void FakeFocus(int id);
void FakeEnter();
void FakeEscape();
void FakeTab();
void FakeAccessKey(char letter);
// A command as the dialog manager sends it, with the control's window or none.
void FakeCommand(int id, int code, bool withControlWindow);
