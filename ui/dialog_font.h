#pragma once

#include <cstddef>

// The dialog's face: wanted (UTF-8) where it is installed, else the desktop's sans-serif face
// for language ("ja", "en"). Writes the family's name (UTF-8); false when there is no face at
// all.
bool DialogFaceName(const char* wanted, const char* language, char* family, size_t capacity);

// Looks the face up now and keeps the answer for the next DialogFaceName of the same face and
// language (the program does so on a thread of its own while the toolkit starts, which also
// loads the font configuration for the toolkit). Both must stay valid until then (literals);
// no other call may run meanwhile.
void LookUpDialogFaceAhead(const char* wanted, const char* language);
