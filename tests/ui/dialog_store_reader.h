#pragma once

// The stored options as the drivers whose store is a key store backend linked into the test
// (the memory store, the per-user file store) read and remove them: through the store's own
// calls, the path as a path and the sample as text. Header only, so that every program that
// compiles such a driver gets it without another source file.

#include "dialog_driver.h"

#include "settings/key_store.h"

#include <gtest/gtest.h>

#include <string>

inline const char StoredOptionsKey[] = "Software\\Brelmwick\\Tavik";

inline StoredOptions ReadStoreThroughKeyStore() {
    StoredOptions options;
    StoreKey key = 0;
    if (!OpenStoreKey(StoredOptionsKey, &key)) {
        return options;
    }
    options.Present = true;
    for (int i = 0; i < 6; ++i) {
        std::string* text = StoredText(options, i);
        if (text == nullptr) {
            options.ValueCount +=
                ReadStoreNumber(key, StoredValueNames[i], StoredNumber(options, i));
            continue;
        }
        char bytes[1024];
        uint32_t size = 0;
        const int read =
            text == &options.SaveFile
                ? ReadStorePath(key, StoredValueNames[i], bytes, sizeof bytes, &size)
                : ReadStoreString(key, StoredValueNames[i], bytes, sizeof bytes, &size);
        if (read) {
            ++options.ValueCount;
            // The program's own strings are stored with their terminator.
            const bool terminated = size > 0 && bytes[size - 1] == '\0';
            EXPECT_TRUE(terminated) << StoredValueNames[i];
            *text = std::string(bytes, terminated ? size - 1 : size);
        }
    }
    CloseStoreKey(key);
    return options;
}

// Removes the options' key and its values, as if nothing had ever been stored.
inline void DeleteStoreThroughKeyStore() {
    StoreKey maker = 0;
    if (OpenStoreKey("Software\\Brelmwick", &maker)) {
        DeleteStoreSubkey(maker, "Tavik");
        CloseStoreKey(maker);
    }
}
