#include "catalog/font_list.h"

#include "catalog/face_filter.h"
#include "catalog/list_heap.h"

#include <cstring>

FontList ListedFonts = {nullptr, 0, -1, -1};

namespace {

// Set when the list could not grow. The rest of the run adds nothing, so a later request
// cannot start a new, partial list that would pass for the whole catalogue.
bool GrowthFailed = false;

KeptOutlines Outlines = KeepTrueTypeOutlines;
int32_t PostScriptLeftOut = 0;

bool IsRomanAnsi(const FontEntry& entry) {
    return entry.Family == RomanFamily && entry.CharSet == AnsiCharSet;
}

int OnAnswer(const FontAnswer& font, void* job) {
    return OnFontEnumerated(font, *static_cast<const FontJob*>(job));
}

bool GrowByOne(FontList& list) {
    const size_t oldSize = static_cast<size_t>(list.Count) * sizeof(FontEntry);
    void* grown = list.Entries ? ListReallocate(list.Entries, oldSize, oldSize + sizeof(FontEntry))
                               : ListAllocate(sizeof(FontEntry));
    if (!grown) {
        return false;
    }
    list.Entries = static_cast<FontEntry*>(grown);
    return true;
}

} // namespace

bool BuildFontList(const FontJob& job) {
    static const uint8_t Requests[] = {AnsiCharSet, SymbolCharSet, MacCharSet, ShiftJisCharSet};
    GrowthFailed = false;
    PostScriptLeftOut = 0;
    const int count = job.Dbcs == 1 ? 4 : 3;
    EnumerateFonts(Requests, count, OnAnswer, const_cast<FontJob*>(&job));
    // The names are set in the first roman ANSI face that holds the Latin letters; only where
    // none does, in the first roman ANSI face all the same.
    FontList& list = ListedFonts;
    for (int32_t i = 0; list.LatinDefault < 0 && i < list.Count; ++i) {
        if (IsRomanAnsi(list.Entries[i])) {
            list.LatinDefault = i;
        }
    }
    return !GrowthFailed;
}

void SetKeptOutlines(KeptOutlines kept) {
    Outlines = kept;
}

int32_t PostScriptFacesLeftOut() {
    return PostScriptLeftOut;
}

int OnFontEnumerated(const FontAnswer& font, const FontJob& job) {
    if (GrowthFailed) {
        return 0;
    }
    // The device bit alone: an OpenType face with CFF outlines (the screen has no device fonts).
    const bool postScript = font.FontType == DeviceFontType;
    if (font.FontType != TrueTypeFontType && !postScript) {
        return 1;
    }
    if (job.Dbcs == 1 && font.FaceName[0] == '@' && job.Vertical == 0) {
        return 1;
    }
    // A face reported without a name can be neither shown nor chosen by name: Wine under a
    // Western code page answers so for a face named only in Japanese.
    if (font.FaceName[0] == '\0') {
        return 1;
    }

    // The name as the entry keeps it, which is what the face filter compares.
    char name[sizeof FontEntry::FaceName] = {};
    size_t length = 0;
    while (length < sizeof name - 1 && font.FaceName[length] != '\0') {
        ++length;
    }
    std::memcpy(name, font.FaceName, length);
    if (!FaceFilterKeeps(name)) {
        return 1;
    }
    if (postScript && Outlines != KeepAllOutlines) {
        ++PostScriptLeftOut; // a face the run would list but for its outlines
        return 1;
    }

    FontList& list = ListedFonts;
    if (!GrowByOne(list)) {
        ReleaseFontList();
        GrowthFailed = true;
        return 0;
    }
    FontEntry& entry = list.Entries[list.Count];
    std::memcpy(entry.FaceName, name, sizeof entry.FaceName);
    entry.Family = font.PitchAndFamily & 0xF0;
    entry.CharSet = font.CharSet;
    const int32_t index = list.Count++;

    if (IsRomanAnsi(entry)) {
        if (list.LatinDefault < 0 && font.LatinLetters == 1) {
            list.LatinDefault = index;
        }
    } else if (entry.CharSet == ShiftJisCharSet && list.JapaneseDefault < 0) {
        list.JapaneseDefault = index;
    }
    return 1;
}

void ReleaseFontList() {
    if (ListedFonts.Entries) {
        ListFree(ListedFonts.Entries);
    }
    ListedFonts = {nullptr, 0, -1, -1};
}
