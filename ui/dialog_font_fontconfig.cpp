/*
 * Picks the font family for the dialog through fontconfig: an installed face bearing the wanted
 * name, else one from the sorted sans-serif list for the language. The search runs either on
 * demand or ahead of time, when its answer waits in Ahead for one matching request. Ahead has no
 * lock, so a thread that fills it must be joined before the answer is asked for.
 */
#include "ui/dialog_font.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>

namespace {

bool CopyFamily(FcPattern* pattern, char* family, size_t capacity) {
    FcChar8* name = nullptr;
    if (pattern == nullptr || FcPatternGetString(pattern, FC_FAMILY, 0, &name) != FcResultMatch) {
        return false;
    }
    // snprintf returns the full length even when it cuts the name, so a name of 8 bytes fails with
    // a capacity of 8: the terminator needs a place.
    return std::snprintf(family, capacity, "%s", reinterpret_cast<const char*>(name)) <
           static_cast<int>(capacity);
}

// The first family name of an installed face that has wanted among its names (in any
// language).
bool InstalledFamily(const char* wanted, char* family, size_t capacity) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, nullptr);
    bool found = false;
    if (pattern != nullptr && properties != nullptr &&
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted))) {
        // Listing returns only faces that match the pattern, whereas fontconfig's matching would
        // offer a substitute for an absent family.
        FcFontSet* faces = FcFontList(nullptr, pattern, properties);
        if (faces != nullptr) {
            found = faces->nfont > 0 && CopyFamily(faces->fonts[0], family, capacity);
            FcFontSetDestroy(faces);
        }
    }
    if (properties != nullptr) {
        FcObjectSetDestroy(properties);
    }
    if (pattern != nullptr) {
        FcPatternDestroy(pattern);
    }
    return found;
}

bool Covers(FcPattern* face, const char* language) {
    FcLangSet* languages = nullptr;
    // FcLangEqual leaves out a face that has the language only for a different territory.
    return FcPatternGetLangSet(face, FC_LANG, 0, &languages) == FcResultMatch &&
           FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual;
}

bool IsProportional(FcPattern* face) {
    // Fontconfig may leave the spacing out of a pattern; the value set here then stays, and the
    // face counts as proportional.
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(face, FC_SPACING, 0, &spacing);
    return spacing == FC_PROPORTIONAL;
}

// The desktop's sans-serif face for the language, in the order its configuration prefers
// them: the first proportional one (as the wanted faces are), else the first for the language
// at all.
bool SansFamily(const char* language, char* family, size_t capacity) {
    char name[64];
    std::snprintf(name, sizeof name, "sans-serif:lang=%s", language);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pattern == nullptr) {
        return false;
    }
    bool found = false;
    // Sorting expects a pattern that has been through both substitutions; the configuration's
    // rules put the preferred families in before the defaults fill the gaps.
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // FcFalse keeps faces that add no characters beyond the earlier ones, so a later
        // proportional face is still seen.
        FcFontSet* faces = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        if (faces != nullptr) {
            FcPattern* firstCovering = nullptr;
            for (int i = 0; i < faces->nfont && !found; ++i) {
                if (!Covers(faces->fonts[i], language)) {
                    continue;
                }
                if (firstCovering == nullptr) {
                    firstCovering = faces->fonts[i];
                }
                if (IsProportional(faces->fonts[i])) {
                    found = CopyFamily(faces->fonts[i], family, capacity);
                }
            }
            // firstCovering is borrowed from faces, so its name has to be copied before the set is
            // destroyed.
            if (!found && firstCovering != nullptr) {
                found = CopyFamily(firstCovering, family, capacity);
            }
            FcFontSetDestroy(faces);
        }
    }
    FcPatternDestroy(pattern);
    return found;
}

bool FindFace(const char* wanted, const char* language, char* family, size_t capacity) {
    if (capacity == 0) {
        return false;
    }
    family[0] = '\0';
    return InstalledFamily(wanted, family, capacity) || SansFamily(language, family, capacity);
}

// The answer that LookUpDialogFaceAhead kept, for one DialogFaceName of its face.
struct AnswerAhead {
    const char* Wanted; // null: none kept
    const char* Language;
    bool Found;
    char Family[256];
};
AnswerAhead Ahead = {};

} // namespace

void LookUpDialogFaceAhead(const char* wanted, const char* language) {
    Ahead.Found = FindFace(wanted, language, Ahead.Family, sizeof Ahead.Family);
    Ahead.Wanted = wanted;
    Ahead.Language = language;
}

bool DialogFaceName(const char* wanted, const char* language, char* family, size_t capacity) {
    // The null test comes first because Language is null as well until an answer has been kept.
    if (Ahead.Wanted == nullptr || std::strcmp(Ahead.Wanted, wanted) != 0 ||
        std::strcmp(Ahead.Language, language) != 0) {
        return FindFace(wanted, language, family, capacity);
    }
    Ahead.Wanted = nullptr; // one answer: a later call looks again
    const size_t length = std::strlen(Ahead.Family);
    // A kept failure is returned without a new search. A kept name that does not fit is looked up
    // again with the caller's capacity: 20 bytes for a buffer of 10 leads back to FindFace, which
    // may still find a shorter family.
    if (!Ahead.Found || length >= capacity) {
        return Ahead.Found && FindFace(wanted, language, family, capacity);
    }
    std::memcpy(family, Ahead.Family, length + 1);
    return true;
}
