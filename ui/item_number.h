#pragma once

#include <cstddef>
#include <cstdint>

// A field's text as GetItemNumber reads it where the dialog manager does not: an unsigned
// decimal number of digits only. *ok is 0 (and the result 0) when the text is empty, holds
// anything but digits, or is larger than 32 bits.
uint32_t ItemNumberOfText(const char* text, size_t length, int* ok);
