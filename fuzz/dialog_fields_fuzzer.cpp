// The field guards over the fake dialog: the input is a script of a user's actions (type,
// paste, the program setting a text, click, focus, Enter), run through the dialog rule
// suite's fake driver. After every action the guards' promises hold:
// - a size field holds digits only, and no more than its three when the user changed it;
// - the Japanese sample holds at most 63 bytes, and no double-byte character while the
//   Japanese box is clear;
// - Run is enabled exactly when the path is not empty and both sizes read as numbers above 0;
// - the vertical box and the sample follow the Japanese box.
// A run writes its catalogue in a private working folder, the current folder while an input
// runs (libFuzzer's own paths keep theirs), emptied after each input.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "tests/ui/dialog_driver.h"

#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"
#include "resources/resource_ids.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const int Fields[] = {IDC_SAVEFILE, IDC_NAMESIZE, IDC_SAMPLESIZE, IDC_ADDSAMPLE};
const int Buttons[] = {IDC_BROWSE,     IDC_DBCS, IDC_VERTICAL, IDC_DEFAULTS,
                       IDC_CLEARSAVED, IDOK,     IDCANCEL};
const size_t FieldCount = sizeof Fields / sizeof Fields[0];
const size_t ButtonCount = sizeof Buttons / sizeof Buttons[0];

enum Action { Type, Paste, Set, ClickButton, Focus, Enter, ActionCount };

fs::path WorkFolder;

// The input, read from the front; past its end every read is 0.
struct Script {
    const uint8_t* At;
    const uint8_t* End;
    uint8_t Next() { return At < End ? *At++ : 0; }
    bool Done() const { return At >= End; }
};

bool IsSizeField(int id) {
    return id == IDC_NAMESIZE || id == IDC_SAMPLESIZE;
}

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool AllDigits(const std::string& text) {
    return text.find_first_not_of("0123456789") == std::string::npos;
}

// A size as the Run rule reads it: an unsigned 32-bit decimal number, 0 when none.
uint64_t SizeOf(const std::string& text) {
    if (text.empty() || text.size() > 10 || !AllDigits(text)) {
        return 0;
    }
    const uint64_t value = std::stoull(text);
    return value <= 0xFFFFFFFFu ? value : 0;
}

// A text for the field: no terminator inside (an edit never holds one), and a path only of
// names in the working folder (no separator) so that a run writes nowhere else. The program
// itself sets only numbers into the size fields; a set text there is a number, or a short
// text that the filter reads whole.
std::string TextFor(int field, Script& script, int repeat, bool set) {
    const size_t length = script.Next();
    std::string text;
    for (size_t i = 0; i < length && !script.Done(); ++i) {
        char c = static_cast<char>(script.Next());
        if (c == '\0' || (field == IDC_SAVEFILE && c == '/')) {
            c = '0';
        }
        text += c;
    }
    if (set && IsSizeField(field) && text.size() > 3) {
        uint32_t number = 0;
        for (unsigned char c : text) {
            number = number * 31 + c;
        }
        text = std::to_string(number);
    }
    std::string repeated;
    for (int i = 0; i < repeat; ++i) {
        repeated += text;
    }
    return repeated;
}

void ScriptCatalogFaces() {
    ScriptFonts({{"Times New Roman", RomanFamily, 0, TrueTypeFontType},
                 {"Symbol", RomanFamily, 2, TrueTypeFontType},
                 {"\x82\x6c\x82\x72 \x96\xbe\x92\xa9", RomanFamily, 128, TrueTypeFontType}});
}

void EmptyWorkFolder() {
    for (const fs::directory_entry& entry : fs::directory_iterator(WorkFolder)) {
        fs::remove_all(entry.path());
    }
}

void CheckGuards(int acted, const std::string& before) {
    for (int field : {IDC_NAMESIZE, IDC_SAMPLESIZE}) {
        const std::string text = TextOf(field);
        FUZZ_CHECK(AllDigits(text));
        // What the program set may be longer (a stored 1000); the user's typing is limited.
        FUZZ_CHECK(field != acted || text == before || text.size() <= 3);
    }
    const std::string sample = TextOf(IDC_ADDSAMPLE);
    FUZZ_CHECK(sample.size() <= 63);
    const bool japanese = IsChecked(IDC_DBCS);
    if (!japanese) {
        for (unsigned char c : sample) {
            FUZZ_CHECK(!IsLeadByte(c));
        }
    }
    const bool complete = !TextOf(IDC_SAVEFILE).empty() && SizeOf(TextOf(IDC_NAMESIZE)) != 0 &&
                          SizeOf(TextOf(IDC_SAMPLESIZE)) != 0;
    FUZZ_CHECK(IsEnabled(IDOK) == complete);
    FUZZ_CHECK(IsEnabled(IDC_VERTICAL) == japanese);
    FUZZ_CHECK(japanese || !IsChecked(IDC_VERTICAL));
    FUZZ_CHECK(IsEnabled(IDC_ADDSAMPLE) == japanese);
    FUZZ_CHECK(IsEnabled(IDC_ADDSAMPLE_LABEL) == japanese);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (WorkFolder.empty()) {
        WorkFolder = MakePrivateFolder("dialog");
    }
    const fs::path caller = fs::current_path();
    fs::current_path(WorkFolder);
    ResetDialogDriver();
    ScriptCatalogFaces();
    Script script{data, data + size};
    while (!script.Done()) {
        if (!DialogIsOpen()) {
            OpenDialog(); // again after Close, over what the runs stored
            CheckGuards(0, "");
        }
        const uint8_t op = script.Next();
        const int repeat = 1 + (op / ActionCount) % 4;
        int acted = 0;
        std::string before;
        switch (op % ActionCount) {
        case Type:
        case Paste:
        case Set: {
            acted = Fields[script.Next() % FieldCount];
            before = TextOf(acted);
            const std::string text = TextFor(acted, script, repeat, op % ActionCount == Set);
            if (op % ActionCount == Type) {
                TypeInto(acted, text);
            } else if (op % ActionCount == Paste) {
                PasteOver(acted, text);
            } else {
                SetText(acted, text);
                acted = 0; // the program's own text: no typing limit
            }
            break;
        }
        case ClickButton: {
            const int button = Buttons[script.Next() % ButtonCount];
            if (button == IDC_BROWSE) {
                const ChooserAnswer answers[] = {{ChooserAnswer::Cancel, ""},
                                                 {ChooserAnswer::Confirm, "chosen"},
                                                 {ChooserAnswer::Fail, ""}};
                AnswerChooser(answers[script.Next() % 3]);
            }
            Click(button);
            break;
        }
        case Focus: {
            const uint8_t pick = script.Next() % (FieldCount + ButtonCount);
            FocusOn(pick < FieldCount ? Fields[pick] : Buttons[pick - FieldCount]);
            break;
        }
        case Enter:
            PressEnter();
            break;
        }
        if (DialogIsOpen()) {
            CheckGuards(acted, before);
        }
    }
    CloseDialog();
    EmptyWorkFolder();
    fs::current_path(caller);
    return 0;
}
