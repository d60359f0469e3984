#include "catalog/font_answers.h"

#include "catalog/dbcs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

enum : uint32_t { DoubleByteCodePages = 0x1Fu << 17 }; // Japanese, Chinese, Korean, Johab

// The character set that each code page bit of OS/2 ulCodePageRange1 stands for.
struct CodePageCharSet {
    uint8_t Bit;
    uint8_t CharSet;
};
const CodePageCharSet CodePageCharSets[] = {
    {0, 0},    {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177},  {6, 178}, {7, 186},  {8, 163},
    {16, 222}, {17, 128}, {18, 134}, {19, 129}, {20, 136}, {21, 130}, {29, 77}, {30, 255}, {31, 2},
};

uint32_t CodePageOf(uint8_t charSet) {
    for (const CodePageCharSet& entry : CodePageCharSets) {
        if (entry.CharSet == charSet) {
            return 1u << entry.Bit;
        }
    }
    return 0;
}

bool CandidateBefore(const FontCandidate& a, const FontCandidate& b) {
    if (a.Vertical != b.Vertical) {
        return a.Vertical < b.Vertical;
    }
    const int byName = std::strcmp(a.Face.Name, b.Face.Name); // code page 932 bytes, unsigned
    if (byName != 0) {
        return byName < 0;
    }
    if (a.Face.StyleRank != b.Face.StyleRank) {
        return a.Face.StyleRank < b.Face.StyleRank;
    }
    if (a.Face.WeightDistance != b.Face.WeightDistance) {
        return a.Face.WeightDistance < b.Face.WeightDistance;
    }
    return a.Order < b.Order;
}

bool SameAnswer(const FontCandidate& a, const FontCandidate& b) {
    return a.Vertical == b.Vertical && std::strcmp(a.Face.Name, b.Face.Name) == 0;
}

// Sorts items[begin, end) and keeps the first of each name; returns the new end.
size_t SortAndKeepFirst(FontCandidate* items, size_t begin, size_t end) {
    std::sort(items + begin, items + end, CandidateBefore);
    size_t kept = begin;
    for (size_t i = begin; i < end; ++i) {
        if (kept == begin || !SameAnswer(items[kept - 1], items[i])) {
            items[kept++] = items[i];
        }
    }
    return kept;
}

// The "@" name of a vertical twin: the "@" counts toward the 31 bytes, and the cut never
// splits a double-byte character.
void VerticalName(const char* name, char* out) {
    size_t length = 0;
    while (name[length] != '\0') {
        const size_t step = static_cast<size_t>(NextChar(name + length) - (name + length));
        if (1 + length + step > FaceNameBytes) {
            break;
        }
        length += step;
    }
    out[0] = '@';
    std::memcpy(out + 1, name, length);
    out[1 + length] = '\0';
}

} // namespace

bool DecideFontAnswers(FontCandidate* faces, size_t count, FontAnswerTable& table) {
    table = {nullptr, 0};
    if (count == 0) {
        return true;
    }
    const size_t kept = SortAndKeepFirst(faces, 0, count);
    size_t twins = 0;
    for (size_t i = 0; i < kept; ++i) {
        twins += (faces[i].Face.CodePages & DoubleByteCodePages) != 0 ? 1 : 0;
    }
    auto* items = static_cast<FontCandidate*>(std::malloc((kept + twins) * sizeof(FontCandidate)));
    if (!items) {
        return false;
    }
    std::memcpy(items, faces, kept * sizeof(FontCandidate));
    size_t end = kept;
    for (size_t i = 0; i < kept; ++i) {
        if ((items[i].Face.CodePages & DoubleByteCodePages) != 0) {
            items[end] = items[i];
            items[end].Vertical = 1;
            VerticalName(items[i].Face.Name, items[end].Face.Name);
            ++end;
        }
    }
    // Two long names that differ only past the cut share one "@" name: it answers once.
    table = {items, SortAndKeepFirst(items, kept, end)};
    return true;
}

void ReleaseFontAnswers(FontAnswerTable& table) {
    std::free(table.Items);
    table = {nullptr, 0};
}

void AnswerRequest(const FontAnswerTable& table, uint8_t charSet, FontAnswerSink sink,
                   void* context) {
    const uint32_t codePage = CodePageOf(charSet);
    for (size_t i = 0; codePage != 0 && i < table.Count; ++i) {
        const FontCandidate& c = table.Items[i];
        if ((c.Face.CodePages & codePage) == 0) {
            continue;
        }
        // The letters are answered for the ANSI set, whose roman faces they were read for.
        const uint8_t letters = charSet == AnsiCharSet ? c.Face.LatinLetters : 0;
        const FontAnswer answer = {c.Face.Name, c.Face.PitchAndFamily, charSet, c.Face.FontType,
                                   letters};
        if (sink(answer, context) == 0) {
            return;
        }
    }
}
