#pragma once

#include "ui/dialog_services.h"

// The guards on the edit fields and the Run button's readiness.

// The input method status that a size field found when it received the focus.
extern int SavedImeStatus;

// Routes an edit notification of the path, the sizes or the additional sample.
void OnFieldNotification(DialogWindow dialog, int id, int code, DialogWindow control);

// Keeps only the leading ASCII digits of the field.
void FilterSizeField(DialogWindow edit);
// Sets the control's input method status to wanted; returns the status it had before.
int SwapImeOpenStatus(DialogWindow control, int wanted);
// Cuts the field before its first double-byte character unless japanese is 1, before a
// character outside the code page, and before the first character that would not fit the
// sample's buffer.
void GuardAdditionalSample(DialogWindow edit, int japanese);
// Enables Run while the path and both sizes are complete, disables it otherwise.
void UpdateRunButton(DialogWindow dialog);
