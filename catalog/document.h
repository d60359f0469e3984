#pragma once

#include "catalog/catalog_stream.h"
#include "catalog/font_job.h"
#include "catalog/font_list.h"

// The RTF keyword of a font family nibble: "\froman", "\fswiss", ... or "\fnil".
const char* FamilyKeyword(uint8_t family);

// A face name as the font table holds it, stepped in codePage: single-byte backslashes and
// braces escaped, double-byte characters raw, but as two \'hh escapes where the second byte
// is a backslash or a brace.
void WriteTableName(CatalogStream& stream, unsigned codePage, const char* name);

// The code pages of a text: the one its bytes are in (the ANSI code page or code page 932),
// and the one in which readers take the bytes of the face that it is set in (0: none).
struct TextCodePages {
    unsigned Source;
    unsigned Reader;
};

// What a group's text has set so far: the number of fallback bytes that \uc last gave (1 at
// the start of a group), and whether the text stands right after a control word's number.
struct GroupText {
    unsigned FallbackLength;
    bool AfterNumber;
};

// Text as word processors write it: ASCII as itself (backslashes and braces escaped; right
// after a number, a space first but before a letter), every other character as \uN followed
// by its bytes in the reader's code page as \'hh escapes, with \ucN where their number
// changes, or \u alone where that code page has no form for it; a code without a Unicode
// value as its own bytes, as escapes.
void WriteText(CatalogStream& stream, const char* text, TextCodePages pages, GroupText& group);

// The ASCII sample (false) or the Japanese sample (true), built into one shared buffer that
// the next call overwrites.
const char* SampleText(bool japanese);

// The whole catalogue for a list of at least one entry.
void WriteCatalogDocument(CatalogStream& stream, const FontJob& job, const FontList& list);
