// The dialog driver natively: the fake dialog manager (fake_dialog.h) and the real settings
// over the memory key store, so that the rules see the real defaults and store rules.

#include "dialog_driver.h"
#include "dialog_store_reader.h"
#include "fake_dialog.h"

#include "settings/key_store.h"
#include "settings/key_store_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

// Drives the fake dialog held in the global Fake: input functions pass the user's actions to it,
// and query functions read the state it is left in. Stored options take a separate path, through
// the memory key store, so a test presets them before opening the dialog and reads them back
// afterwards. Resetting closes the dialog, drops queued chooser answers and empties the store, so
// one test's leftovers cannot reach the next.
void ResetDialogDriver() {
    CloseDialog();
    Fake.ChooserAnswers.clear();
    MemoryStoreReset();
}

bool DialogShowsJapanese() {
    return true; // the fake shows the Japanese texts
}

bool FieldsHoldJapanese() {
    return true; // the logic's texts are code page 932 bytes
}

// Replaces the whole store rather than merging into it. With Present false no key is left at all,
// which differs from a key that holds no values.
void PresetStore(const StoredOptions& options) {
    MemoryStoreReset();
    if (!options.Present) {
        return;
    }
    StoreKey key = 0;
    ASSERT_EQ(CreateStoreKey(StoredOptionsKey, &key), 1); // the key alone, when no value is stored
    CloseStoreKey(key);
    // ValueCount selects a prefix of the value names: 2 writes indexes 0 and 1 only. The bound of
    // 6 holds even if the count is larger.
    for (int i = 0; i < options.ValueCount && i < 6; ++i) {
        if (const std::string* text = StoredText(options, i)) {
            // The size counts the terminating zero, so "abc" goes in as 4 bytes.
            MemoryStorePutRaw(StoredOptionsKey, StoredValueNames[i], text->c_str(),
                              static_cast<uint32_t>(text->size() + 1));
        } else {
            MemoryStorePutRaw(StoredOptionsKey, StoredValueNames[i], StoredNumber(options, i),
                              sizeof(uint32_t));
        }
    }
}

StoredOptions ReadStore() {
    return ReadStoreThroughKeyStore();
}

void OpenDialog() {
    OpenFakeDialog();
}

void CloseDialog() {
    CloseFakeDialog();
}

bool DialogIsOpen() {
    return FakeDialogOpen();
}

int DialogResult() {
    return Fake.EndResult;
}

bool DialogShowsIcon() {
    return Fake.IconSet;
}

void TypeInto(int id, const std::string& text) {
    FakeType(id, text);
}

void PasteOver(int id, const std::string& text) {
    FakePaste(id, text);
}

void PressCaretKey(CaretKey key) {
    if (key == CaretHome) {
        FakeCaretHome();
    } else {
        FakeCaretEnd();
    }
}

void TypeAtCaret(const std::string& text) {
    FakeTypeAtCaret(text);
}

void Click(int id) {
    FakeClick(id);
}

void FocusOn(int id) {
    FakeFocus(id);
}

void PressEnter() {
    FakeEnter();
}

void PressEscape() {
    FakeEscape();
}

void PressTab() {
    FakeTab();
}

void PressAccessKey(char letter) {
    FakeAccessKey(letter);
}

void PressCloseBox() {
    FakeEscape(); // the dialog manager sends Close for the close box as for Escape
}

void SetText(int id, const std::string& text) {
    SetItemText(&Fake, id, text.c_str());
}

void SetChecked(int id, bool checked) {
    SetItemChecked(&Fake, id, checked ? 1 : 0);
}

void DeliverCommand(int id, int code, bool withControlWindow) {
    FakeCommand(id, code, withControlWindow);
}

// The fake has one status for the whole dialog; the id only serves the focus check, and a mismatch
// is reported but the status is still set.
void SetImeOpen(int id, bool open) {
    EXPECT_EQ(Fake.FocusId, id) << "the input method is switched in the focused control";
    Fake.ImeOpen = open ? 1 : 0;
}

std::string TextOf(int id) {
    return FakeControlOf(id)->Text;
}

int CaretOf(int id) {
    return ControlCaret(FakeControlOf(id));
}

bool IsEnabled(int id) {
    return FakeControlOf(id)->Enabled;
}

bool IsChecked(int id) {
    return FakeControlOf(id)->Checked == 1;
}

int FocusedControl() {
    return Fake.FocusId;
}

bool ImeOpen(int) {
    return Fake.ImeOpen == 1;
}

std::vector<SeenMessageBox> MessageBoxesSeen() {
    std::vector<SeenMessageBox> seen;
    for (const FakeMessageBox& box : Fake.MessageBoxes) {
        seen.push_back({box.Text, box.Caption, -1, -1}); // a box in memory has no looks
    }
    return seen;
}

bool AnswerChooser(const ChooserAnswer& answer) {
    // Indexed by the value of What, so this order must follow that enumeration's numbering;
    // reordering either one queues the wrong outcome.
    const SaveFileChoice choices[] = {SaveFileCancelled, SaveFileChosen, SaveFileFailed};
    Fake.ChooserAnswers.push_back({choices[answer.What], answer.Typed});
    return true;
}

// For the initial name, "/a/b.txt" gives "b.txt". Without a slash rfind returns npos, and adding 1
// wraps to 0, so the whole name is kept.
std::vector<SeenChooser> ChoosersSeen() {
    std::vector<SeenChooser> seen;
    for (const FakeChooser& request : Fake.Choosers) {
        SeenChooser chooser;
        chooser.FileTypes = {request.FilterName};
        chooser.Pattern = request.FilterPattern;
        chooser.DefaultExtension = request.DefaultExtension;
        // A chooser shows the folder apart from the name.
        chooser.InitialName = request.InitialFile.substr(request.InitialFile.rfind('/') + 1);
        chooser.FileCapacity = request.FileCapacity;
        seen.push_back(chooser);
    }
    return seen;
}

// Only builds the path under the current folder; no file is created.
std::string DialogPath(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}
