#pragma once

// Which faces answer which request, the way a Japanese Windows decides it from the faces it
// has read: one answer per face name, a vertical "@" twin for each double-byte face, in the
// order of the face names.

#include "catalog/font_enum.h"
#include "catalog/sfnt_rules.h"

#include <cstddef>
#include <cstdint>

// A face that was read, and its place among all the faces (the order of their files).
struct FontCandidate {
    SfntFace Face;
    uint32_t Order;
    uint8_t Vertical; // 1 for an "@" twin
};

// The decided answers of every request, in their order.
struct FontAnswerTable {
    FontCandidate* Items; // null while empty
    size_t Count;
};

// Decides the answers from the faces read (given in any order; they are sorted in place).
// One face decides each name: the first by style (regular, bold, italic, bold italic), then
// by the weight nearest 400, then by Order. The "@" names come after all horizontal names.
// Returns false, with the table empty, when memory runs out.
bool DecideFontAnswers(FontCandidate* faces, size_t count, FontAnswerTable& table);

void ReleaseFontAnswers(FontAnswerTable& table);

// One request: every decided name whose face supports charSet, in the table's order, until
// the sink returns 0.
void AnswerRequest(const FontAnswerTable& table, uint8_t charSet, FontAnswerSink sink,
                   void* context);
