#pragma once

// A driver of the main dialog for the dialog's rule suite (dialog_rules_*.cpp): it opens the
// dialog over the real logic (ui/main_dialog.h) and acts on it as a user does, then reads
// back what a user sees, what reached the store and what the dialog asked of the system.
// The rules are written once over these functions; each driver is one file that defines all
// of them, linked into its own test program:
//
//   dialog_driver_fake.cpp   natively, over the fake dialog manager (fake_dialog.h) and the
//                            real settings over the memory key store
//   dialog_driver_win32.cpp  under Wine: the real template from the resource, the real
//                            dialog procedure, the registry, messages as a user's input
//   dialog_driver_qt.cpp     natively, the desktop program's Qt dialog on the offscreen
//                            platform, the real file store in a private folder
//
// A driver whose store is a key store backend reads it back with dialog_store_reader.h.
//
// Adding a driver (a toolkit's dialog services): write dialog_driver_<toolkit>.cpp against
// this header and add one line to tests/ui/CMakeLists.txt,
//
//   tavik_dialog_rules(<test name> DRIVER dialog_driver_<toolkit>.cpp LIBS <its libraries>)
//
// which compiles the same rule sources (dialog_rule_sources there) with it. The program
// links the scripted font enumeration (catalog/font_enum_scripted.h): the rules script the
// faces a run finds.
//
// The contract every driver keeps:
// - The fields' texts cross this interface as the logic holds them where the code page is 932:
//   code page 932 bytes. A driver over a toolkit of another encoding converts both ways (and
//   types a double-byte character as one character, as an input method commits it). What the
//   dialog says itself (a message box, the chooser's file types) reads as the user reads it,
//   in UTF-8, in the language the dialog shows (DialogShowsJapanese).
// - Controls are named by their identifiers (resources/resource_ids.h, IDOK is Run and
//   IDCANCEL is Close). The Japanese sample's label is IDC_ADDSAMPLE_LABEL.
// - Every action is a user's: a disabled control (or one in a disabled dialog) takes no
//   typing, paste, click or focus, and the action then does nothing. Each action returns
//   once the dialog has handled it, including everything it sets off (notifications, a run,
//   a message box, the chooser).
// - A message box that the dialog opens is read and dismissed with its only button by the
//   driver, before the action that opened it returns; MessageBoxesSeen() lists it.
// - The save-file chooser is answered by the driver from the answers queued with
//   AnswerChooser() (kept across OpenDialog), one per chooser, cancel when none is queued;
//   ChoosersSeen() lists what each was asked. Where the chooser asks before replacing an existing
//   file, the driver answers yes (the user did confirm that file).
// - What a driver cannot see it reports as the "unseen" value the field names (-1 or empty);
//   the rules check only what is seen.
// - One dialog at a time. OpenDialog() closes any dialog still open, then opens a new one
//   over whatever the store holds; ResetDialogDriver() closes it and empties the store.
//
// What the rules expect of the dialog manager under a driver, as Windows does it: setting a
// field's text raises its update and then its change notification before the call returns;
// a field's typing limit counts characters, a double-byte one as one; the first tab stop has
// the focus at the start; Tab skips disabled controls; a click gives a button the focus;
// Enter in a field is Run while Run is enabled and nothing otherwise; a label's or a group
// box's access key focuses the next tab stop, a button's presses it, a disabled control's
// does nothing.

#include <cstdint>
#include <string>
#include <vector>

// The six stored options as the store holds them, in the store's order.
struct StoredOptions {
    bool Present = false; // the options' key (or the store's record of them) exists
    int ValueCount = 0;   // how many of the six values are stored: the first ValueCount
    uint32_t NameFontSize = 0;
    uint32_t SampleFontSize = 0;
    std::string SaveFile;
    uint32_t Dbcs = 0;
    uint32_t Vertical = 0;
    std::string AdditionalSample;
    bool operator==(const StoredOptions& other) const {
        return Present == other.Present && ValueCount == other.ValueCount &&
               NameFontSize == other.NameFontSize && SampleFontSize == other.SampleFontSize &&
               SaveFile == other.SaveFile && Dbcs == other.Dbcs && Vertical == other.Vertical &&
               AdditionalSample == other.AdditionalSample;
    }
};
// The six values' names, in the store's order (StoredOptions' order).
inline const char* const StoredValueNames[6] = {
    "NameFontSize", "SampleFontSize", "SaveFile", "Dbcs", "Vertical", "AdditionalSample"};
// Value i's field: a number, or a text (SaveFile, AdditionalSample); the other answers null.
inline uint32_t* StoredNumber(StoredOptions& options, int i) {
    uint32_t* const numbers[6] = {&options.NameFontSize, &options.SampleFontSize, nullptr,
                                  &options.Dbcs,         &options.Vertical,       nullptr};
    return numbers[i];
}
inline std::string* StoredText(StoredOptions& options, int i) {
    return i == 2 ? &options.SaveFile : i == 5 ? &options.AdditionalSample : nullptr;
}
inline const uint32_t* StoredNumber(const StoredOptions& options, int i) {
    return StoredNumber(const_cast<StoredOptions&>(options), i);
}
inline const std::string* StoredText(const StoredOptions& options, int i) {
    return StoredText(const_cast<StoredOptions&>(options), i);
}
// All six values, as a successful run would store them.
inline StoredOptions StoredJob(uint32_t nameSize, uint32_t sampleSize, const std::string& saveFile,
                               uint32_t dbcs, uint32_t vertical, const std::string& sample) {
    StoredOptions options;
    options.Present = true;
    options.ValueCount = 6;
    options.NameFontSize = nameSize;
    options.SampleFontSize = sampleSize;
    options.SaveFile = saveFile;
    options.Dbcs = dbcs;
    options.Vertical = vertical;
    options.AdditionalSample = sample;
    return options;
}

// A message box the dialog showed (and the driver dismissed); its texts in UTF-8.
struct SeenMessageBox {
    std::string Text;
    std::string Caption;
    int Buttons = -1;   // how many buttons it had; -1 unseen
    int ShowsIcon = -1; // 1 or 0; -1 unseen
};

// What one save-file chooser was asked, as far as the driver sees it.
struct SeenChooser {
    std::vector<std::string> FileTypes; // the names of its file-type list, in order (UTF-8)
    std::string Pattern;                // of the file type shown first ("*.rtf"); "" unseen
    std::string DefaultExtension;       // "" unseen
    std::string InitialName;            // the file name it opened with (its folder apart)
    int FileCapacity = -1;              // bytes it may write as the path; -1 unseen
    int AskedToReplace = -1;            // asked before taking an existing file: 1 or 0; -1 unseen
    // As the system's chooser was handed them, where the driver sees the call: the whole
    // file-type list through its closing terminator, in UTF-8 ("" unseen), and the Win32
    // chooser's OFN_ flags (-1 unseen).
    std::string FilterList;
    int64_t Flags = -1;
};

// How the user answers the next chooser.
struct ChooserAnswer {
    enum Kind { Cancel, Confirm, Fail } What;
    // Confirm: the name the user types into the chooser's name field (a bare name is taken
    // in the working folder; the chooser adds its extension when none is typed).
    std::string Typed;
};

// Fresh state before each rule: no dialog open, nothing stored, no message box or chooser
// seen or answered. Checks what the driver needs (a display).
void ResetDialogDriver();
// The language the dialog shows its texts in: Japanese, or else English.
bool DialogShowsJapanese();
// Whether the fields hold Japanese text: the system's code page is 932. Where it is not, a
// character that code page lacks never reaches the logic, and the rules that type Japanese
// have nothing to check.
bool FieldsHoldJapanese();
// Writes the stored options (Present false: removes them) without the code under test,
// where the driver can.
void PresetStore(const StoredOptions& options);
StoredOptions ReadStore();

// Opens the dialog as the program does at its start; the dialog manager then puts the focus
// on the first control that takes it.
void OpenDialog();
void CloseDialog(); // destroys the dialog, whatever its state; nothing of the logic runs
bool DialogIsOpen();
// The value the dialog ended with; DialogStillOpen while it is open, DialogResultUnseen when
// it ended and the driver cannot see the value.
enum { DialogStillOpen = -2, DialogResultUnseen = -3 };
int DialogResult();
bool DialogShowsIcon(); // the program's icon as the window's big and small icon

// The user's actions.
void TypeInto(int id, const std::string& text);  // focus, caret at the end, one character each
void PasteOver(int id, const std::string& text); // focus, all selected, one paste
// In the focused field: its caret keys, and typing at the caret, one character each.
enum CaretKey { CaretHome, CaretEnd };
void PressCaretKey(CaretKey key);
void TypeAtCaret(const std::string& text);
void Click(int id);   // a button or check box, with the mouse: it takes the focus
void FocusOn(int id); // the focus moved there (as a click into a field), nothing pressed
void PressEnter();    // on the focused control
void PressEscape();
void PressTab();
void PressAccessKey(char letter); // Alt and the underlined letter, as in "(&F)": 'F'
void PressCloseBox();             // the caption's close box
// The program sets a field's text (as the logic's own writes do): no limit, no focus, the
// notifications of a set text.
void SetText(int id, const std::string& text);
// The program ticks or clears a check box: no notification.
void SetChecked(int id, bool checked);
// A command as a dialog manager may send it, whatever the control's state: the control's
// identifier, a notification code (ui/dialog_services.h, or any other value) and the
// control's window, or none. What an Enter delivers where a system sends Run for a disabled
// default button, or a notification the logic must ignore.
void DeliverCommand(int id, int code, bool withControlWindow);
// The user switches the input method on or off while the control has the focus.
void SetImeOpen(int id, bool open);

// What the user sees.
std::string TextOf(int id);
int CaretOf(int id); // the characters before the field's caret
bool IsEnabled(int id);
bool IsChecked(int id);
int FocusedControl(); // the identifier of the control with the focus; 0 none
bool ImeOpen(int id); // the input method's open status for the control

// What the dialog asked of the system since it was opened.
std::vector<SeenMessageBox> MessageBoxesSeen();
// Queues the answer to the next chooser. False when the driver cannot give it (Fail, where
// the chooser cannot be made to fail); the rule then has nothing to check.
bool AnswerChooser(const ChooserAnswer& answer);
std::vector<SeenChooser> ChoosersSeen();

// A file in the test's working folder, as a full path in the form the dialog shows paths.
std::string DialogPath(const std::string& name);
