/*
 * Turns digits into a 32-bit number, setting *ok only after all checks pass.
 */
#include "ui/item_number.h"

uint32_t ItemNumberOfText(const char* text, size_t length, int* ok) {
    *ok = 0;
    // Ten digits give at most 9999999999, so the 64-bit value cannot wrap; leading zeros count.
    if (length == 0 || length > 10) {
        return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return 0;
        }
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (value > 0xFFFFFFFFu) {
        return 0;
    }
    *ok = 1;
    return static_cast<uint32_t>(value);
}
