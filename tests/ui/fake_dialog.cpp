#include "fake_dialog.h"

#include "resources/resource_ids.h"
#include "ui/main_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

FakeDialogState Fake;

namespace {

DialogWindow DialogHandle() {
    return &Fake;
}

FakeControl* ControlOf(DialogWindow window) {
    return static_cast<FakeControl*>(window);
}

int CharacterLength(const std::string& text, size_t at) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return lead && at + 1 < text.size() ? 2 : 1;
}

void Notify(FakeControl& control, int code) {
    MainDialogCommand(DialogHandle(), control.Id, code, &control);
}

// Replaces the text of a control, with the notifications of an edit.
void Replace(FakeControl& control, const std::string& text) {
    control.Text = text;
    if (control.Kind == FakeKind::Edit) {
        Notify(control, EditUpdate);
        Notify(control, EditChange);
    }
}

void Copy(const std::string& text, char* buffer, int capacity) {
    const size_t length = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

} // namespace

DialogWindow OpenFakeDialog() {
    Fake = FakeDialogState();
    Fake.EndResult = -2;
    Fake.NextChoice = SaveFileCancelled;
    const struct {
        int Id;
        FakeKind Kind;
        const char* Text;
    } controls[] = {
        {-1, FakeKind::Static, "label"},
        {IDC_SAVEFILE, FakeKind::Edit, ""},
        {IDC_BROWSE, FakeKind::PushButton, "browse"},
        {-1, FakeKind::Static, "group"},
        {IDC_DBCS, FakeKind::CheckBox, "japanese"},
        {IDC_VERTICAL, FakeKind::CheckBox, "vertical"},
        {IDC_ADDSAMPLE_LABEL, FakeKind::Static, "sample label"},
        {IDC_ADDSAMPLE, FakeKind::Edit, ""},
        {-1, FakeKind::Static, "group"},
        {-1, FakeKind::Static, "label"},
        {IDC_NAMESIZE, FakeKind::Edit, ""},
        {-1, FakeKind::Static, "label"},
        {IDC_SAMPLESIZE, FakeKind::Edit, ""},
        {IDC_DEFAULTS, FakeKind::PushButton, "defaults"},
        {IDC_CLEARSAVED, FakeKind::PushButton, "clear"},
        {IDOK, FakeKind::PushButton, "run"},
        {IDCANCEL, FakeKind::PushButton, "close"},
    };
    for (const auto& c : controls) {
        // An edit takes 30000 typed characters until the program limits it.
        Fake.Controls.push_back({c.Id, c.Kind, c.Text, true, 0, 30000});
    }
    InitMainDialog(DialogHandle());
    return DialogHandle();
}

FakeControl& Control(int id) {
    for (FakeControl& control : Fake.Controls) {
        if (control.Id == id) {
            return control;
        }
    }
    ADD_FAILURE() << "no control " << id;
    static FakeControl none;
    return none;
}

void TypeInto(int id, const std::string& text) {
    FakeControl& control = Control(id);
    if (!control.Enabled) {
        return;
    }
    for (size_t at = 0; at < text.size();) {
        const int length = CharacterLength(text, at);
        if (control.Text.size() + length <= static_cast<size_t>(control.Limit)) {
            Replace(control, control.Text + text.substr(at, length));
        }
        at += length;
    }
}

void PasteOver(int id, const std::string& text) {
    FakeControl& control = Control(id);
    if (!control.Enabled) {
        return;
    }
    std::string pasted;
    for (size_t at = 0; at < text.size();) {
        const int length = CharacterLength(text, at);
        if (pasted.size() + length > static_cast<size_t>(control.Limit)) {
            break;
        }
        pasted += text.substr(at, length);
        at += length;
    }
    Replace(control, pasted);
}

void Click(int id) {
    FakeControl& control = Control(id);
    if (!control.Enabled) {
        return;
    }
    if (control.Kind == FakeKind::CheckBox) {
        control.Checked = control.Checked ? 0 : 1;
    }
    Notify(control, ButtonClicked);
}

void PressEnter() {
    Notify(Control(IDOK), ButtonClicked);
}

void FocusOn(int id) {
    if (Fake.FocusId != 0) {
        FakeControl& previous = Control(Fake.FocusId);
        Fake.FocusId = 0;
        if (previous.Kind == FakeKind::Edit) {
            Notify(previous, EditKillFocus);
        }
    }
    if (id != 0) {
        Fake.FocusId = id;
        FakeControl& next = Control(id);
        if (next.Kind == FakeKind::Edit) {
            Notify(next, EditSetFocus);
        }
    }
}

// The dialog services over the fake.

DialogWindow DialogItem(DialogWindow, int id) {
    for (FakeControl& control : Fake.Controls) {
        if (control.Id == id) {
            return &control;
        }
    }
    return nullptr;
}

void SetItemText(DialogWindow dialog, int id, const char* text) {
    SetControlText(DialogItem(dialog, id), text);
}

void GetItemText(DialogWindow dialog, int id, char* buffer, int capacity) {
    GetControlText(DialogItem(dialog, id), buffer, capacity);
}

void SetItemNumber(DialogWindow dialog, int id, uint32_t value) {
    SetControlText(DialogItem(dialog, id), std::to_string(value).c_str());
}

uint32_t GetItemNumber(DialogWindow dialog, int id, int* ok) {
    // An unsigned decimal number of digits only; empty, other text or overflow is no number.
    const std::string& text = ControlOf(DialogItem(dialog, id))->Text;
    *ok = 0;
    if (text.empty() || text.size() > 10) {
        return 0;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu) {
        return 0;
    }
    *ok = 1;
    return static_cast<uint32_t>(value);
}

void SetItemChecked(DialogWindow dialog, int id, int checked) {
    ControlOf(DialogItem(dialog, id))->Checked = checked ? 1 : 0;
}

int IsItemChecked(DialogWindow dialog, int id) {
    return ControlOf(DialogItem(dialog, id))->Checked;
}

void SetControlText(DialogWindow control, const char* text) {
    Replace(*ControlOf(control), text);
}

void GetControlText(DialogWindow control, char* buffer, int capacity) {
    Copy(ControlOf(control)->Text, buffer, capacity);
}

int ControlTextLength(DialogWindow control) {
    return static_cast<int>(ControlOf(control)->Text.size());
}

void LimitControlText(DialogWindow control, int limit) {
    ControlOf(control)->Limit = limit;
}

void EnableControl(DialogWindow control, int enabled) {
    ControlOf(control)->Enabled = enabled != 0;
}

int IsControlEnabled(DialogWindow control) {
    return control != nullptr && ControlOf(control)->Enabled ? 1 : 0;
}

void SetDialogIcon(DialogWindow) {
    Fake.IconSet = true;
}

void ShowMessageBox(DialogWindow, const char* text, const char* caption) {
    Fake.MessageBoxes.push_back({text, caption});
}

void EndMainDialog(DialogWindow, int result) {
    Fake.EndResult = result;
}

SaveFileChoice ChooseSaveFile(DialogWindow, const SaveFileRequest& request) {
    Fake.SaveFileRequests.push_back({request.FilterName, request.FilterPattern,
                                     request.DefaultExtension, request.File, request.FileCapacity});
    if (Fake.NextChoice == SaveFileChosen) {
        Copy(Fake.ChosenFile, request.File, request.FileCapacity);
    } else {
        // Whatever a cancelled chooser leaves in the buffer must not reach the field.
        Copy("scribbled", request.File, request.FileCapacity);
    }
    return Fake.NextChoice;
}

int ImeOpenStatus(DialogWindow) {
    return Fake.ImeOpen;
}

void SetImeOpenStatus(DialogWindow, int open) {
    Fake.ImeOpen = open;
}
