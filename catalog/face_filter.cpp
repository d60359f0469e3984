#include "catalog/face_filter.h"

#include "catalog/dbcs.h"

namespace {

const char* const* Patterns = nullptr;
int32_t PatternCount = 0;

// The character at text: a double-byte character as lead * 256 + trail. *next is the one
// after it, as the system steps.
unsigned CharAt(const char* text, const char** next) {
    *next = NextChar(text);
    const unsigned first = static_cast<unsigned char>(text[0]);
    return *next - text == 2 ? first << 8 | static_cast<unsigned char>(text[1]) : first;
}

unsigned Lower(unsigned c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

unsigned Upper(unsigned c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// The character that a pattern element stands for, past an escaping backslash.
unsigned LiteralAt(const char* pattern, const char** next) {
    if (*pattern == '\\' && pattern[1] != '\0') {
        ++pattern;
    }
    return CharAt(pattern, next);
}

bool InRange(unsigned c, unsigned low, unsigned high) {
    return (low <= c && c <= high) || (low <= Lower(c) && Lower(c) <= high) ||
           (low <= Upper(c) && Upper(c) <= high);
}

// A bracket expression; set points just after its '['. Returns where the pattern goes on
// after the ']', with *matched set (and *backward when a range ends before it starts), or
// null when the ']' is missing.
const char* MatchSet(const char* set, unsigned c, bool* matched, bool* backward = nullptr) {
    const bool negated = *set == '!' || *set == '^';
    if (negated) {
        ++set;
    }
    bool found = false;
    for (bool first = true; *set != '\0' && (*set != ']' || first); first = false) {
        const unsigned low = LiteralAt(set, &set);
        unsigned high = low;
        if (set[0] == '-' && set[1] != ']' && set[1] != '\0') {
            high = LiteralAt(set + 1, &set);
            if (backward && high < low) {
                *backward = true;
            }
        }
        found = found || InRange(c, low, high);
    }
    if (*set != ']') {
        return nullptr;
    }
    *matched = found != negated;
    return set + 1;
}

} // namespace

void SetFaceFilter(const char* const* patterns, int32_t count) {
    Patterns = count > 0 ? patterns : nullptr;
    PatternCount = count > 0 ? count : 0;
}

bool FaceFilterKeeps(const char* name) {
    if (PatternCount == 0) {
        return true;
    }
    for (int32_t i = 0; i < PatternCount; ++i) {
        if (MatchFacePattern(Patterns[i], name)) {
            return true;
        }
    }
    return false;
}

bool MatchFacePattern(const char* pattern, const char* name) {
    // The last '*' seen and the name position it was tried at: on a mismatch it takes one
    // more character, which is all the backtracking a '*' ever needs.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            while (*pattern == '*') {
                ++pattern;
            }
            starPattern = pattern;
            starName = name;
            continue;
        }
        const char* nextName = nullptr;
        const unsigned c = CharAt(name, &nextName);
        const char* nextPattern = nullptr;
        bool matched = false;
        if (*pattern == '?') {
            matched = true;
            nextPattern = pattern + 1;
        } else if (*pattern == '[') {
            nextPattern = MatchSet(pattern + 1, c, &matched);
            if (!nextPattern) {
                matched = c == '[';
                nextPattern = pattern + 1;
            }
        } else if (*pattern != '\0') {
            matched = Lower(LiteralAt(pattern, &nextPattern)) == Lower(c);
        }
        if (matched) {
            pattern = nextPattern;
            name = nextName;
        } else if (starPattern) {
            starName = NextChar(starName);
            pattern = starPattern;
            name = starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

FacePatternProblem CheckFacePattern(const char* pattern) {
    while (*pattern != '\0') {
        if (*pattern == '[') {
            bool matched = false;
            bool backward = false;
            pattern = MatchSet(pattern + 1, 0, &matched, &backward);
            if (!pattern) {
                return FacePatternOpenSet;
            }
            if (backward) {
                return FacePatternBackwardRange;
            }
        } else if (*pattern == '\\' && pattern[1] == '\0') {
            return FacePatternTrailingEscape;
        } else {
            LiteralAt(pattern, &pattern); // one character, double-byte ones whole
        }
    }
    return FacePatternWellFormed;
}
