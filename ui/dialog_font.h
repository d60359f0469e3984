#pragma once

#include <cstddef>

// The dialog's face: wanted (UTF-8) where it is installed, else the desktop's sans-serif face
// for language ("ja", "en"). Writes the family's name (UTF-8); false when there is no face at
// all.
bool DialogFaceName(const char* wanted, const char* language, char* family, size_t capacity);

// Starts DialogFaceName(wanted, language) on a thread of its own, so that it, and the font
// configuration it loads (which the toolkit needs next), runs while the toolkit starts; the
// next DialogFaceName of the same face and language waits for that answer. Where no thread can
// start, the lookup happens when asked. Both must stay valid until then (literals).
void PrepareDialogFace(const char* wanted, const char* language);
