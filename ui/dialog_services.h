#pragma once

#include <cstdint>

// What the dialog's logic needs from a dialog manager: the controls of one dialog, message
// boxes, the save-file chooser and the input method. Each platform file defines all of it.
//
// The logic relies on one rule above all: setting the text of a single-line edit (SetItemText,
// SetItemNumber, SetControlText) raises EditUpdate, then EditChange, for that edit before the
// call returns, exactly as a user's typing does; the field guards depend on it.

// Texts cross in the system's ANSI code page (932 on the target), paths as the file system
// holds them. The dialog's own texts are the backend's, in the user's interface language:
// the logic names them by their identifiers (IDS_ in resources/resource_ids.h). A character
// that a field can show but the code page cannot hold reads as the byte UnmappableCharacter(),
// a single byte that stands for no character a user types in that code page (0x80 in code page
// 932; in 1252, where 0x80 is the euro sign, another): the guards refuse it like any character
// they do not take.
unsigned char UnmappableCharacter();

// A dialog or one of its controls; null is no window.
using DialogWindow = void*;

// Notification codes of a command (the dialog manager's values).
enum : int {
    ButtonClicked = 0,
    EditSetFocus = 0x0100,
    EditKillFocus = 0x0200,
    EditChange = 0x0300,
    EditUpdate = 0x0400,
};

DialogWindow DialogItem(DialogWindow dialog, int id); // null when there is no such control

void SetItemText(DialogWindow dialog, int id, const char* text);
// Copies at most capacity - 1 bytes and a terminator.
void GetItemText(DialogWindow dialog, int id, char* buffer, int capacity);
// Shows value as an unsigned decimal number.
void SetItemNumber(DialogWindow dialog, int id, uint32_t value);
// The text as an unsigned decimal number; *ok is 0 (and the result 0) when it is empty or
// not a number.
uint32_t GetItemNumber(DialogWindow dialog, int id, int* ok);
// Check boxes: 1 ticked, 0 clear. Setting the state raises no notification.
void SetItemChecked(DialogWindow dialog, int id, int checked);
int IsItemChecked(DialogWindow dialog, int id);

void SetControlText(DialogWindow control, const char* text);
void GetControlText(DialogWindow control, char* buffer, int capacity);
int ControlTextLength(DialogWindow control); // in bytes
// The caret of an edit: the count of the characters before it (UTF-16 units where the
// toolkit counts those; the guards compare it only with places inside code page text, where
// both counts agree). Setting it leaves nothing selected.
int ControlCaret(DialogWindow control);
void SetControlCaret(DialogWindow control, int position);
// Limits what the user types or pastes, not text set by the program.
void LimitControlText(DialogWindow control, int limit);
void EnableControl(DialogWindow control, int enabled);
int IsControlEnabled(DialogWindow control); // 0 for no window

// Sets the program's icon as the dialog's big and small icon, when it loads.
void SetDialogIcon(DialogWindow dialog);
// What a message box says: the text Text, and under it, unless Detail is NoDetail, the text
// Detail with Path (as the path field holds it) for its %1 and the reason for its %2: the
// system's text for SystemError (errno, or GetLastError on Windows) or, where that is 0, the
// text Reason.
enum : int { NoDetail = 0 };
struct DialogMessage {
    int Text;
    int Detail;
    const char* Path;
    int32_t SystemError;
    int Reason;
};
// A modal box with the message, the caption and an OK button only, no icon; returns when
// dismissed.
void ShowMessageBox(DialogWindow dialog, const DialogMessage& message, const char* caption);
// Ends the dialog; result becomes the value its caller receives.
void EndMainDialog(DialogWindow dialog, int result);

// A Save As chooser with one file filter. File holds the initial name and receives the
// chosen path; unless the result is SaveFileChosen its content is not to be used.
struct SaveFileRequest {
    int FilterName;               // the dialog's text shown to the user
    const char* FilterPattern;    // "*.rtf"
    const char* DefaultExtension; // appended when the user types none
    char* File;
    int FileCapacity;
};
enum SaveFileChoice : int {
    SaveFileCancelled = 0, // the user closed the chooser
    SaveFileChosen = 1,    // File holds the chosen path; an existing file was confirmed
    SaveFileFailed = -1,   // the chooser could not be shown
};
SaveFileChoice ChooseSaveFile(DialogWindow dialog, const SaveFileRequest& request);

// The open status of the input method for the control: 1 open, 0 closed. Without an input
// method the status reads 0 and setting it does nothing.
int ImeOpenStatus(DialogWindow control);
void SetImeOpenStatus(DialogWindow control, int open);
