#pragma once

#include "ui/dialog_services.h"

#include <QByteArray>
#include <QString>

class QDialog;
class QIcon;
class QWidget;

// Dialog 107 over Qt Widgets: the template's controls laid out in dialog units of the
// dialog's font, their events handed to the dialog's logic as the dialog manager's commands.
// One dialog at a time.

// Builds the dialog from the template and hands its creation to the logic (the stored
// options are then shown); the dialog is not shown yet. Null when one is open already.
QDialog* CreateMainDialog();
// Destroys the dialog, whatever its state; nothing of the logic runs.
void DestroyMainDialog();
QDialog* OpenMainDialog(); // null when none is open

// The control with the template's identifier; null when there is none.
QWidget* ControlWidget(int id);
// The control at index in template order (the unnamed ones too); null past the last.
QWidget* TemplateControlWidget(int index);
// The identifier of one of the dialog's controls; 0 for any other widget.
int ControlId(const QWidget* widget);

// The dialog's face and its base units (a quarter of the average character width, an eighth
// of the height, in pixels).
struct DialogUnits {
    int BaseX;
    int BaseY;
};
DialogUnits MainDialogUnits();

// The program's icon, drawn at 16, 32, 48 and 64 pixels (the larger for screens that scale),
// read by the toolkit's built-in PNG reader alone: no image format plugin is loaded for it.
QIcon ProgramIcon();

// The dialog's language, chosen once from the user's languages: Japanese where the first
// of them that the program has is Japanese, else English. Known before the toolkit starts.
bool DialogInJapanese();
// Looks up the dialog's face for its language ahead (ui/dialog_font.h): the program does so
// on a thread of its own while the toolkit starts, once DialogInJapanese has answered.
void LookUpMainDialogFaceAhead();
// A text of the template (its English, UTF-8) in the dialog's language.
QString DialogText(const char* english);

// Hands a command of one of the dialog's controls to the logic.
void RaiseCommand(QWidget* control, int code);

// Text as the logic holds it: a path as the file system's bytes, any other text in code page
// 932 with UnmappableCharacter() for a character it cannot hold.
QByteArray CoreText(const QWidget* control, const QString& text);
QString ShownText(const QWidget* control, const char* text);
// The typing limit of an edit, in bytes of its text as the logic holds it.
void SetTypingLimit(QWidget* edit, int limit);
// The dialog's input method status, one for all its controls as one input context: open
// until a control closes it. Each control's own switch is what the toolkit's input method
// follows.
extern int DialogImeOpen;
// True while the program itself replaces an edit's text: the edit then raises no
// notifications of its own (the setter raises them).
extern bool ProgramSetsText;
