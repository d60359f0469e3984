/*
 * Stands in for a real dialog by keeping its controls in memory, so that tests can drive the
 * program's dialog code without a window system. Functions that play the user change a control and
 * send its notification to MainDialogCommand. The program answers through the dialog services
 * further down, which work on the same global state and can send notifications of their own before
 * the first call returns. OpenFakeDialog has to come first, and user actions do nothing once
 * EndMainDialog has stored a result.
 */
#include "fake_dialog.h"

#include "resources/main_dialog_template.h"
#include "resources/resource_ids.h"
#include "ui/item_number.h"
#include "ui/main_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

FakeDialogState Fake;

namespace {

// Dialog and control handles share one type but point to different objects. This one points to the
// whole state and must never go through ControlOf.
DialogWindow DialogHandle() {
    return &Fake;
}

FakeControl* ControlOf(DialogWindow window) {
    return static_cast<FakeControl*>(window);
}

// Lead bytes of code page 932 lie in 0x81 to 0x9F and 0xE0 to 0xFC, so 0x83 0x41 is one character
// of length 2. A lead byte at the very end counts as 1, which keeps the loops over a text from
// stepping past it. The index must be inside the text.
int CharacterLength(const std::string& text, size_t at) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return lead && at + 1 < text.size() ? 2 : 1;
}

int CharacterCount(const std::string& text) {
    int count = 0;
    for (size_t at = 0; at < text.size(); at += CharacterLength(text, at)) {
        ++count;
    }
    return count;
}

// Runs the program's handler at once. It may change this control, its focus or other controls
// before the call returns, so callers must finish their own changes first.
void Notify(FakeControl& control, int code) {
    MainDialogCommand(DialogHandle(), control.Id, code, &control);
}

// Replaces the text of a control and puts its caret, with the notifications of an edit.
void Replace(FakeControl& control, const std::string& text, size_t caret) {
    // Text and caret are both set before notifying, because the handler may read them or replace
    // them again.
    control.Text = text;
    control.Caret = caret;
    if (control.Kind == FakeKind::Edit) {
        Notify(control, EditUpdate);
        Notify(control, EditChange);
    }
}

// The capacity includes the terminator and must be at least 1. With 4, "abcdef" becomes "abc".
void Copy(const std::string& text, char* buffer, int capacity) {
    const size_t length = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// A control that takes the user's input.
FakeControl* Usable(int id) {
    // Null covers a closed dialog, an unknown id and a disabled control alike, and the callers
    // then drop the action.
    FakeControl* control = FakeControlOf(id);
    return FakeDialogOpen() && control != nullptr && control->Enabled ? control : nullptr;
}

void MoveFocus(FakeControl* next) {
    if (Fake.FocusId != 0) {
        FakeControl& previous = *FakeControlOf(Fake.FocusId);
        // Cleared before the notification: if the handler disables this control, EnableControl no
        // longer sees it as focused and does not send EditKillFocus a second time.
        Fake.FocusId = 0;
        if (previous.Kind == FakeKind::Edit) {
            Notify(previous, EditKillFocus);
        }
    }
    if (next != nullptr) {
        Fake.FocusId = next->Id;
        if (next->Kind == FakeKind::Edit) {
            Notify(*next, EditSetFocus);
        }
    }
}

// The next enabled tab stop after index in template order, round the end.
FakeControl* NextTabStop(size_t index) {
    // The last step comes back to index itself, so a sole tab stop is its own successor. With 17
    // controls and index 16, step 1 gives 0, a label that is skipped, and step 2 gives 1, the file
    // name edit.
    const size_t count = Fake.Controls.size();
    for (size_t step = 1; step <= count; ++step) {
        FakeControl& candidate = Fake.Controls[(index + step) % count];
        if (candidate.TabStop && candidate.Enabled) {
            return &candidate;
        }
    }
    return nullptr;
}

// The focus moves first, so an edit being left gets its EditKillFocus before the click is handled.
// A check box is toggled before the notification, so the handler reads the new state.
void Press(FakeControl& button) {
    MoveFocus(&button);
    if (button.Kind == FakeKind::CheckBox) {
        button.Checked = button.Checked ? 0 : 1;
    }
    Notify(button, ButtonClicked);
}

} // namespace

void CloseFakeDialog() {
    // Queued chooser answers survive the reset, which lets a test queue them before it opens the
    // dialog.
    std::deque<FakeChooserAnswer> answers = std::move(Fake.ChooserAnswers);
    Fake = FakeDialogState();
    Fake.ChooserAnswers = std::move(answers);
    // -2 marks a dialog that has not ended; FakeDialogOpen tests for it.
    Fake.EndResult = -2;
}

void OpenFakeDialog() {
    CloseFakeDialog();
    Fake.WorkFolder = std::filesystem::current_path().string();
    // The order matters: Tab follows it, and a label's access key goes to the next tab stop after
    // the label. Edits have no key of their own for that reason. Controls with id -1 cannot be
    // told apart by id.
    const struct {
        int Id;
        FakeKind Kind;
        bool TabStop;
        char AccessKey;
    } controls[] = {
        {-1, FakeKind::Static, false, 'F'},
        {IDC_SAVEFILE, FakeKind::Edit, true, 0},
        {IDC_BROWSE, FakeKind::PushButton, true, 'B'},
        {-1, FakeKind::GroupBox, false, 'D'},
        {IDC_DBCS, FakeKind::CheckBox, true, 'J'},
        {IDC_VERTICAL, FakeKind::CheckBox, true, 'V'},
        {IDC_ADDSAMPLE_LABEL, FakeKind::Static, false, 'A'},
        {IDC_ADDSAMPLE, FakeKind::Edit, true, 0},
        {-1, FakeKind::GroupBox, false, 'O'},
        {-1, FakeKind::Static, false, 'N'},
        {IDC_NAMESIZE, FakeKind::Edit, true, 0},
        {-1, FakeKind::Static, false, 'S'},
        {IDC_SAMPLESIZE, FakeKind::Edit, true, 0},
        {IDC_DEFAULTS, FakeKind::PushButton, true, 'T'},
        {IDC_CLEARSAVED, FakeKind::PushButton, true, 'L'},
        {IDOK, FakeKind::PushButton, true, 'G'},
        {IDCANCEL, FakeKind::PushButton, true, 'C'},
    };
    for (const auto& c : controls) {
        // An edit takes 30000 typed characters until the program limits it.
        Fake.Controls.push_back({c.Id, c.Kind, c.TabStop, c.AccessKey, "", true, 0, 30000, 0});
    }
    // The controls must exist by now, since the program looks them up while initializing. The
    // focus follows afterwards, so that a control disabled here is passed over.
    InitMainDialog(DialogHandle());
    // The creation answered that the dialog manager sets the focus.
    MoveFocus(NextTabStop(Fake.Controls.size() - 1));
}

// The controls stay after the dialog ends, so their presence alone does not mean it is open.
bool FakeDialogOpen() {
    return !Fake.Controls.empty() && Fake.EndResult == -2;
}

FakeControl* FakeControlOf(int id) {
    for (FakeControl& control : Fake.Controls) {
        if (control.Id == id) {
            return &control;
        }
    }
    return nullptr;
}

void FakeType(int id, const std::string& text) {
    FakeControl* control = Usable(id);
    if (control == nullptr) {
        return;
    }
    if (Fake.FocusId != id) {
        MoveFocus(control);
    }
    // Set after the focus has moved, because the handler of EditSetFocus may have changed the
    // text.
    control->Caret = control->Text.size();
    FakeTypeAtCaret(text);
}

void FakeTypeAtCaret(const std::string& text) {
    FakeControl* control = Usable(Fake.FocusId);
    if (control == nullptr || control->Kind != FakeKind::Edit) {
        return;
    }
    // Characters go in one at a time, each with its own notifications, so the handler sees every
    // intermediate text. Limit, text and caret are read afresh each round because the handler may
    // have changed them. Typing "b" into "ac" at caret 1 gives "abc" and caret 2; a character over
    // the limit is dropped.
    for (size_t at = 0; at < text.size();) {
        const int length = CharacterLength(text, at);
        if (CharacterCount(control->Text) < control->Limit) {
            const size_t caret = std::min(control->Caret, control->Text.size());
            Replace(*control,
                    control->Text.substr(0, caret) + text.substr(at, length) +
                        control->Text.substr(caret),
                    caret + length);
        }
        at += length;
    }
}

void FakeCaretHome() {
    if (FakeControl* control = Usable(Fake.FocusId)) {
        control->Caret = 0;
    }
}

void FakeCaretEnd() {
    if (FakeControl* control = Usable(Fake.FocusId)) {
        control->Caret = control->Text.size();
    }
}

void FakePaste(int id, const std::string& text) {
    FakeControl* control = Usable(id);
    if (control == nullptr) {
        return;
    }
    if (Fake.FocusId != id) {
        MoveFocus(control);
    }
    // A paste replaces the whole text and notifies once, unlike typing. The limit counts
    // characters, not bytes: with limit 2, two double-byte characters fit in four bytes.
    std::string pasted;
    int characters = 0;
    for (size_t at = 0; at < text.size() && characters < control->Limit; ++characters) {
        const int length = CharacterLength(text, at);
        pasted += text.substr(at, length);
        at += length;
    }
    Replace(*control, pasted, pasted.size());
}

void FakeClick(int id) {
    FakeControl* control = Usable(id);
    if (control != nullptr) {
        Press(*control);
    }
}

void FakeFocus(int id) {
    FakeControl* control = Usable(id);
    // Focusing the focused control again would send it a false EditKillFocus and EditSetFocus.
    if (control != nullptr && Fake.FocusId != id) {
        MoveFocus(control);
    }
}

// Unlike a click on the button, this leaves the focus where it is, so the edit being typed in gets
// no EditKillFocus before the command runs.
void FakeEnter() {
    // The default button's command, and only while that button takes input.
    FakeControl* run = Usable(IDOK);
    if (run != nullptr) {
        Notify(*run, ButtonClicked);
    }
}

// Sent even while the cancel button is disabled, and without moving the focus.
void FakeEscape() {
    if (FakeDialogOpen()) {
        Notify(*FakeControlOf(IDCANCEL), ButtonClicked);
    }
}

void FakeTab() {
    if (!FakeDialogOpen()) {
        return;
    }
    // Starting from the last control makes Tab go to the first tab stop when nothing has the
    // focus.
    size_t index = Fake.Controls.size() - 1;
    for (size_t i = 0; i < Fake.Controls.size(); ++i) {
        if (Fake.Controls[i].Id == Fake.FocusId) {
            index = i;
        }
    }
    MoveFocus(NextTabStop(index));
}

void FakeAccessKey(char letter) {
    if (!FakeDialogOpen()) {
        return;
    }
    for (size_t i = 0; i < Fake.Controls.size(); ++i) {
        FakeControl& control = Fake.Controls[i];
        // The table holds capitals, so the letter is raised first. Disabled controls are skipped,
        // and the first match in template order takes the key.
        if (std::toupper(static_cast<unsigned char>(letter)) != control.AccessKey ||
            !control.Enabled) {
            continue;
        }
        if (control.Kind == FakeKind::Static || control.Kind == FakeKind::GroupBox) {
            // A label's key goes to the control it names: the next tab stop.
            MoveFocus(NextTabStop(i));
        } else {
            Press(control);
        }
        return;
    }
}

// Delivers a raw command without checking that the dialog is open or the control enabled, for
// cases that no user action produces.
void FakeCommand(int id, int code, bool withControlWindow) {
    MainDialogCommand(DialogHandle(), id, code, withControlWindow ? FakeControlOf(id) : nullptr);
}

// The dialog services over the fake.

unsigned char UnmappableCharacter() {
    return 0x80; // the fake's texts are code page 932
}

DialogWindow DialogItem(DialogWindow, int id) {
    return FakeControlOf(id);
}

void SetItemText(DialogWindow dialog, int id, const char* text) {
    SetControlText(DialogItem(dialog, id), text);
}

void GetItemText(DialogWindow dialog, int id, char* buffer, int capacity) {
    GetControlText(DialogItem(dialog, id), buffer, capacity);
}

// Goes through SetControlText, so an edit sends the same notifications as for typed text.
void SetItemNumber(DialogWindow dialog, int id, uint32_t value) {
    SetControlText(DialogItem(dialog, id), std::to_string(value).c_str());
}

uint32_t GetItemNumber(DialogWindow dialog, int id, int* ok) {
    const std::string& text = ControlOf(DialogItem(dialog, id))->Text;
    return ItemNumberOfText(text.data(), text.size(), ok);
}

// Sends no notification, unlike a click, and needs the id of an existing control.
void SetItemChecked(DialogWindow dialog, int id, int checked) {
    ControlOf(DialogItem(dialog, id))->Checked = checked ? 1 : 0;
}

int IsItemChecked(DialogWindow dialog, int id) {
    return ControlOf(DialogItem(dialog, id))->Checked;
}

// Like the real dialog manager, the calls on a control ignore a null window.
void SetControlText(DialogWindow control, const char* text) {
    // The caret returns to the start, so a handler that rewrites the text while the user types has
    // to restore it with SetControlCaret. An edit also notifies, which calls that handler again
    // from within itself.
    if (control != nullptr) {
        Replace(*ControlOf(control), text, 0);
    }
}

void GetControlText(DialogWindow control, char* buffer, int capacity) {
    Copy(control != nullptr ? ControlOf(control)->Text : "", buffer, capacity);
}

// Counts bytes, whereas ControlCaret counts characters.
int ControlTextLength(DialogWindow control) {
    return control != nullptr ? static_cast<int>(ControlOf(control)->Text.size()) : 0;
}

int ControlCaret(DialogWindow control) {
    if (control == nullptr) {
        return 0;
    }
    // The stored caret is a byte offset and is converted here. After one double-byte character it
    // is 2, and the result is 1.
    const FakeControl& c = *ControlOf(control);
    int characters = 0;
    for (size_t at = 0; at < c.Caret && at < c.Text.size(); at += CharacterLength(c.Text, at)) {
        ++characters;
    }
    return characters;
}

void SetControlCaret(DialogWindow control, int position) {
    if (control == nullptr) {
        return;
    }
    FakeControl& c = *ControlOf(control);
    // The reverse of ControlCaret: steps over whole characters, so the caret cannot land inside
    // one, and stops at the end of the text if position is larger.
    size_t at = 0;
    for (int i = 0; i < position && at < c.Text.size(); ++i) {
        at += CharacterLength(c.Text, at);
    }
    c.Caret = at;
}

// Only later typing and pasting obey the limit; text already present or set by the program is not
// cut.
void LimitControlText(DialogWindow control, int limit) {
    if (control != nullptr) {
        ControlOf(control)->Limit = limit;
    }
}

void EnableControl(DialogWindow control, int enabled) {
    if (control == nullptr) {
        return;
    }
    FakeControl& c = *ControlOf(control);
    // Cleared before the focus is dropped, so a handler of EditKillFocus already finds the control
    // disabled.
    c.Enabled = enabled != 0;
    if (!c.Enabled && Fake.FocusId == c.Id) {
        MoveFocus(nullptr); // a disabled control keeps no focus
    }
}

int IsControlEnabled(DialogWindow control) {
    return control != nullptr && ControlOf(control)->Enabled ? 1 : 0;
}

void SetDialogIcon(DialogWindow) {
    Fake.IconSet = true;
}

// The fake shows the Japanese texts, as a Japanese system shows them.
std::string FakeText(int id) {
#define FAKE_STRING(identifier, text)                                                              \
    case identifier:                                                                               \
        return MAIN_DIALOG_JA text;
    // Each entry of the string list becomes one case, so two entries with the same identifier
    // would not compile. An unknown id gives an empty text.
    switch (id) {
        MAIN_DIALOG_STRINGS(FAKE_STRING)
    default:
        return "";
    }
#undef FAKE_STRING
}

// Records the box and returns at once, so a test can read the text afterwards. A system error
// takes precedence over the message's own reason.
void ShowMessageBox(DialogWindow, const DialogMessage& message, const char* caption) {
    std::string text = FakeText(message.Text);
    if (message.Detail != NoDetail) {
        const std::string detail = FakeText(message.Detail);
        const std::string path = message.Path != nullptr ? message.Path : "";
        const std::string reason = message.SystemError != 0 ? std::strerror(message.SystemError)
                                                            : FakeText(message.Reason);
        text += "\n";
        for (size_t at = 0; at < detail.size(); ++at) {
            // %1 becomes the path and %2 the reason; any other percent sign is kept. For "%1: %2"
            // with "/a" and "full" the result is "/a: full". Inserted text is not scanned again,
            // so a percent sign in a path stays as it is.
            if (detail[at] == '%' && at + 1 < detail.size() &&
                (detail[at + 1] == '1' || detail[at + 1] == '2')) {
                text += detail[++at] == '1' ? path : reason;
            } else {
                text += detail[at];
            }
        }
    }
    Fake.MessageBoxes.push_back({text, caption});
}

// Only stores the result. Any value other than -2 closes the dialog to further user actions.
void EndMainDialog(DialogWindow, int result) {
    Fake.EndResult = result;
}

SaveFileChoice ChooseSaveFile(DialogWindow, const SaveFileRequest& request) {
    // Recorded before the buffer is overwritten below.
    Fake.Choosers.push_back({FakeText(request.FilterName), request.FilterPattern,
                             request.DefaultExtension, request.File, request.FileCapacity});
    // With no answer queued, the chooser counts as cancelled.
    FakeChooserAnswer answer = {SaveFileCancelled, ""};
    if (!Fake.ChooserAnswers.empty()) {
        answer = Fake.ChooserAnswers.front();
        Fake.ChooserAnswers.pop_front();
    }
    if (answer.Choice != SaveFileChosen) {
        // Whatever a chooser leaves in the buffer when it is not confirmed must not be used.
        Copy("scribbled", request.File, request.FileCapacity);
        return answer.Choice;
    }
    // As a system's chooser: a bare name is taken in the working folder, and the default
    // extension goes on a name typed without one.
    std::string path = answer.Typed;
    if (path.find('/') == std::string::npos) {
        path = Fake.WorkFolder + "/" + path;
    }
    // A slash is certain to be present by now. The dot is searched for only after the last one, so
    // a dot in a folder name does not count as an extension: "/x.d/a" with extension "txt" becomes
    // "/x.d/a.txt".
    const size_t name = path.rfind('/') + 1;
    if (path.find('.', name) == std::string::npos && request.DefaultExtension[0] != '\0') {
        path += std::string(".") + request.DefaultExtension;
    }
    Copy(path, request.File, request.FileCapacity);
    return SaveFileChosen;
}

int ImeOpenStatus(DialogWindow) {
    return Fake.ImeOpen;
}

void SetImeOpenStatus(DialogWindow, int open) {
    Fake.ImeOpen = open;
}
