#pragma once

#include "catalog/catalog_stream.h"
#include "catalog/font_job.h"
#include "catalog/font_list.h"

// The RTF keyword of a font family nibble: "\froman", "\fswiss", ... or "\fnil".
const char* FamilyKeyword(uint8_t family);

// Text with single-byte backslashes and braces escaped; double-byte characters raw, but
// as two \'hh escapes where the second byte is a backslash or a brace.
void WriteText(CatalogStream& stream, const char* text);
// Text with every double-byte character as two \'hh escapes; single bytes as WriteText.
void WriteDbcsText(CatalogStream& stream, const char* text);
// Text for a font of any set: ASCII as WriteText, every other character as \uN? with its
// Unicode value (its bytes as \'hh escapes where it has none).
void WriteUnicodeText(CatalogStream& stream, const char* text);

// The ASCII sample (false) or the Japanese sample (true), built into one shared buffer that
// the next call overwrites.
const char* SampleText(bool japanese);

// The whole catalogue for a list of at least one entry.
void WriteCatalogDocument(CatalogStream& stream, const FontJob& job, const FontList& list);
