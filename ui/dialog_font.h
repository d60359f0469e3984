#pragma once

#include <cstddef>

// The dialog's face: wanted (UTF-8) where it is installed, else the desktop's Japanese
// sans-serif face. Writes the family's name (UTF-8); false when there is no face at all.
bool DialogFaceName(const char* wanted, char* family, size_t capacity);
