#pragma once

// The stored options as the drivers whose store is a key store backend linked into the test
// (the memory store, the per-user file store) read them: through the store's own calls, the
// path as a path and the sample as text.

#include "dialog_driver.h"

extern const char StoredOptionsKey[]; // "Software\\Brelmwick\\Tavik"
// The six values' names, in the store's order (StoredOptions' order).
extern const char* const StoredValueNames[6];

StoredOptions ReadStoreThroughKeyStore();
