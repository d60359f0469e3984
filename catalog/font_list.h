#pragma once

#include "catalog/font_enum.h"
#include "catalog/font_job.h"

#include <cstdint>

#pragma pack(push, 1)
struct FontEntry {
    char FaceName[FaceNameBytes + 1]; // as enumerated (its code page too), the rest zero
    uint8_t Family;                   // pitch and family with the pitch bits cleared
    uint8_t CharSet;
};
#pragma pack(pop)
static_assert(sizeof(FontEntry) == 34, "FontEntry is 34 bytes, packed");

struct FontList {
    FontEntry* Entries; // null while empty
    int32_t Count;
    int32_t LatinDefault;    // first roman face of the ANSI set with the Latin letters, else
                             // the first roman face of the ANSI set, or -1
    int32_t JapaneseDefault; // first Shift-JIS face, or -1
};

// The faces of the current run. Empty outside a run.
extern FontList ListedFonts;

// Enumerates the sets 0, 2 and 77, and 128 for a Japanese job, into ListedFonts. False when
// the list could not grow (it is then empty).
bool BuildFontList(const FontJob& job);

// Which outlines a run keeps: TrueType only, as the dialog does, or PostScript (CFF) ones
// too, which the enumeration reports with the device bit alone. Holds until set again.
enum KeptOutlines : int32_t { KeepTrueTypeOutlines = 0, KeepAllOutlines = 1 };
void SetKeptOutlines(KeptOutlines kept);

// The answers of the last BuildFontList that only their PostScript outlines left out.
int32_t PostScriptFacesLeftOut();

// The acceptance rule for one answer: TrueType faces (PostScript ones too where the run keeps
// them), "@" faces only where the job keeps them, and only the faces that the face filter
// keeps. Returns 1 to go on, 0 when the list
// could not grow (the list is then empty, and stays empty for the rest of the run).
int OnFontEnumerated(const FontAnswer& font, const FontJob& job);

// Frees the entries and restores the empty state.
void ReleaseFontList();
