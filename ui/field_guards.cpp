#include "ui/field_guards.h"

#include "catalog/dbcs.h"
#include "catalog/font_job.h"
#include "resources/resource_ids.h"

int SavedImeStatus = 0;

void OnFieldNotification(DialogWindow dialog, int id, int code, DialogWindow control) {
    switch (id) {
    case IDC_NAMESIZE:
    case IDC_SAMPLESIZE:
        if (code == EditUpdate) {
            FilterSizeField(control);
        } else if (code == EditSetFocus) {
            // Sizes are digits: no input method while the field has the focus.
            SavedImeStatus = SwapImeOpenStatus(control, 0);
        } else if (code == EditKillFocus) {
            SwapImeOpenStatus(control, SavedImeStatus);
        } else if (code == EditChange) {
            UpdateRunButton(dialog);
        }
        break;
    case IDC_SAVEFILE:
        if (code == EditChange) {
            UpdateRunButton(dialog);
        }
        break;
    case IDC_ADDSAMPLE:
        if (code == EditChange) {
            GuardAdditionalSample(control, IsItemChecked(dialog, IDC_DBCS));
        }
        break;
    default:
        break;
    }
}

namespace {

// Puts back text cut after its first characters kept: the caret stays where the user typed,
// or at the cut where what it followed is gone. Putting the text back alone would move it
// to the start, and the next character typed would land before the kept ones.
void PutBackCut(DialogWindow edit, const char* text, int kept) {
    const int caret = ControlCaret(edit);
    SetControlText(edit, text);
    SetControlCaret(edit, caret < kept ? caret : kept);
}

} // namespace

void FilterSizeField(DialogWindow edit) {
    // The field's typing limit is 3; a longer number set by the program (a stored 1000) is
    // judged by its first three characters and left whole.
    char text[4];
    GetControlText(edit, text, sizeof text);
    for (char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            *p = '\0';
            PutBackCut(edit, text, static_cast<int>(p - text)); // digits: a byte each
            return;
        }
    }
}

int SwapImeOpenStatus(DialogWindow control, int wanted) {
    const int status = ImeOpenStatus(control);
    if (status != wanted) {
        SetImeOpenStatus(control, wanted);
    }
    return status;
}

void GuardAdditionalSample(DialogWindow edit, int japanese) {
    // Room for all the field lets a user type (64 characters, double-byte ones included), so
    // that a character crossing the sample buffer's end is seen whole, never split.
    char text[2 * AdditionalSampleBufferSize + 2];
    GetControlText(edit, text, sizeof text);
    const int fits = AdditionalSampleBufferSize - 1;
    int characters = 0;
    for (char* p = text; *p != '\0'; ++characters) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        const bool doubleByte = IsLeadByte(byte);
        char* next = const_cast<char*>(NextChar(p));
        // A character outside the code page cannot reach the catalogue, Japanese or not.
        if ((doubleByte && japanese != 1) || byte == UnmappableCharacter() || next - text > fits) {
            *p = '\0';
            PutBackCut(edit, text, characters);
            return;
        }
        p = next;
    }
}

void UpdateRunButton(DialogWindow dialog) {
    int complete = ControlTextLength(DialogItem(dialog, IDC_SAVEFILE)) > 0;
    int isNumber = 0;
    if (complete) {
        complete = GetItemNumber(dialog, IDC_NAMESIZE, &isNumber) != 0 && isNumber;
    }
    if (complete) {
        complete = GetItemNumber(dialog, IDC_SAMPLESIZE, &isNumber) != 0 && isNumber;
    }
    DialogWindow run = DialogItem(dialog, IDOK);
    const int enabled = IsControlEnabled(run);
    if (complete && !enabled) {
        EnableControl(run, 1);
    } else if (!complete && enabled) {
        EnableControl(run, 0);
    }
}
