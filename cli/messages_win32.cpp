#include "cli/console.h"

#include <cstring>
#include <windows.h>

// The translations are the Linux program's: the message catalogue compiled from the same
// cli/po/ja.po, linked into the program as a resource (cli/messages.rc). The user's interface
// language chooses it. Its texts are UTF-8.

namespace {

const unsigned char* Catalogue = nullptr;
size_t CatalogueSize = 0;

const uint32_t CatalogueMagic = 0x950412DEu; // a message catalogue written little-endian

uint32_t WordAt(size_t offset) {
    if (offset > CatalogueSize || CatalogueSize - offset < 4) {
        return 0;
    }
    const unsigned char* p = Catalogue + offset;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The string at entry i of a table of (length, offset) pairs, or null when out of bounds. The
// catalogue ends each string with a terminator.
const char* StringAt(uint32_t table, uint32_t i) {
    const uint64_t entry = table + 8ull * i;
    const uint32_t length = WordAt(static_cast<size_t>(entry));
    const uint32_t offset = WordAt(static_cast<size_t>(entry + 4));
    if (entry + 8 > CatalogueSize || static_cast<uint64_t>(offset) + length >= CatalogueSize ||
        Catalogue[offset + length] != '\0') {
        return nullptr;
    }
    return reinterpret_cast<const char*>(Catalogue + offset);
}

// The translation of an English text; a plural entry's original begins with its singular,
// and its first translation is the one Japanese uses for every count.
const char* Lookup(const char* english) {
    const uint32_t count = WordAt(8), originals = WordAt(12), translations = WordAt(16);
    for (uint32_t i = 0; i < count; ++i) {
        const char* original = StringAt(originals, i);
        if (original && std::strcmp(original, english) == 0) {
            const char* translation = StringAt(translations, i);
            return translation && *translation ? translation : nullptr;
        }
    }
    return nullptr;
}

} // namespace

void StartMessages() {
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_JAPANESE) {
        return;
    }
    const HRSRC resource =
        FindResourceA(nullptr, "TAVIK_MESSAGES_JA", MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    const HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        return;
    }
    Catalogue = static_cast<const unsigned char*>(bytes);
    CatalogueSize = SizeofResource(nullptr, resource);
    if (WordAt(0) != CatalogueMagic) {
        Catalogue = nullptr;
        CatalogueSize = 0;
    }
}

const char* Translate(const char* english) {
    const char* translation = Catalogue ? Lookup(english) : nullptr;
    return translation ? translation : english;
}

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) {
    const char* translation = Catalogue ? Lookup(singular) : nullptr;
    return translation ? translation : count == 1 ? singular : plural;
}
