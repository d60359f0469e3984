#pragma once

// A dialog manager in memory for the dialog's logic: the controls of dialog 107, the same
// synchronous edit notifications as the real one (setting or typing text raises EditUpdate,
// then EditChange, before the call returns), and scripted answers for the message box, the
// save-file chooser and the input method.

#include "ui/dialog_services.h"

#include <string>
#include <vector>

enum class FakeKind { Static, Edit, PushButton, CheckBox };

struct FakeControl {
    int Id;
    FakeKind Kind;
    std::string Text;
    bool Enabled;
    int Checked;
    int Limit; // typing limit in bytes
};

struct FakeMessageBox {
    std::string Text;
    std::string Caption;
};

struct FakeSaveFileRequest {
    std::string FilterName;
    std::string FilterPattern;
    std::string DefaultExtension;
    std::string InitialFile;
    int FileCapacity;
};

struct FakeDialogState {
    std::vector<FakeControl> Controls; // template order; never resized after opening
    bool IconSet;
    int EndResult; // -2 while the dialog is open
    std::vector<FakeMessageBox> MessageBoxes;
    std::vector<FakeSaveFileRequest> SaveFileRequests;
    SaveFileChoice NextChoice; // what the chooser answers
    std::string ChosenFile;    // the path it answers with SaveFileChosen
    int ImeOpen;               // one input context for the whole dialog, as on Windows
    int FocusId;               // 0: no control has the focus
};

extern FakeDialogState Fake;

// Builds the controls of the template and sends the creation to the logic.
DialogWindow OpenFakeDialog();

FakeControl& Control(int id);
// The user types text at the end of the field (up to its limit), one character at a time.
void TypeInto(int id, const std::string& text);
// The user replaces the field's whole text at once, as a paste over a selection does.
void PasteOver(int id, const std::string& text);
// The user clicks a button; a check box toggles first. Disabled controls take no click.
void Click(int id);
// Enter: the dialog manager sends Run with the default button, whatever its state.
void PressEnter();
// Moves the focus to a control (0: out of the dialog), with the edits' focus notifications.
void FocusOn(int id);
