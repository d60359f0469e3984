#pragma once

#include "ui/dialog_services.h"

// The main dialog's logic, over the dialog services. The platform's dialog procedure calls
// these for the dialog's creation and for every command.

extern const char ProductName[]; // "Tavik": the dialog's title and every message box's caption

// Sets the icon, the field limits and shows the stored options over the defaults.
void InitMainDialog(DialogWindow dialog);

// One command: id is the control, code the notification, control the control's window.
void MainDialogCommand(DialogWindow dialog, int id, int code, DialogWindow control);

// Fills the controls from the defaults, overlaid with the stored options when fromStore.
void ShowSettings(DialogWindow dialog, bool fromStore);
