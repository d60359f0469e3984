/*
 * Answers font requests from a list held in memory instead of from installed fonts. The list is
 * set directly or parsed from a text file, and has to be in place before the enumeration runs,
 * which otherwise answers nothing. The list and the log of requests are plain globals without a
 * lock.
 */
#include "catalog/font_enum_scripted.h"

#include <cstdio>

namespace {

std::vector<ScriptedFace> Script;
std::vector<int> Requests;

// Lower-case digits only: the A of \x8A gives -1, so that escape stays in the name as plain text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool ParseAnswer(const char* line, ScriptedFace& face) {
    unsigned charSet = 0, fontType = 0, pitchAndFamily = 0, letters = 0;
    int used = 0;
    // %n does not count towards the result, so 4 means every number was read; used is then where
    // the name starts.
    if (std::sscanf(line, "%u %u %x %u %n", &charSet, &fontType, &pitchAndFamily, &letters,
                    &used) != 4 ||
        charSet > 255 || pitchAndFamily > 255 || letters > 1) {
        return false;
    }
    face = {std::string(), static_cast<uint8_t>(pitchAndFamily), static_cast<uint8_t>(charSet),
            fontType, static_cast<uint8_t>(letters)};
    for (const char* p = line + used; *p && *p != '\n' && *p != '\r'; ++p) {
        // The tests stop at the terminator, so a line ending inside an escape is not read past its
        // end. \x82 becomes the one byte 8 * 16 + 2 = 130.
        if (p[0] == '\\' && p[1] == 'x' && HexDigit(p[2]) >= 0 && HexDigit(p[3]) >= 0) {
            face.Name += static_cast<char>(HexDigit(p[2]) * 16 + HexDigit(p[3]));
            p += 3;
        } else {
            face.Name += *p;
        }
    }
    return face.Name.size() <= FaceNameBytes;
}

} // namespace

void ScriptFonts(const std::vector<ScriptedFace>& faces) {
    Script = faces;
    Requests.clear();
}

bool ScriptFontsFromFile(const char* path) {
    // Emptied first, so that no failure below leaves an earlier script in force.
    ScriptFonts({});
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) {
        std::fprintf(stderr, "font answers: cannot read %s\n", path ? path : "(no file named)");
        return false;
    }
    std::vector<ScriptedFace> faces;
    char line[512];
    int number = 0;
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, file)) {
        ++number;
        ScriptedFace face;
        ok = ParseAnswer(line, face);
        if (ok) {
            faces.push_back(face);
        } else {
            std::fprintf(stderr, "font answers: %s:%d: not an answer\n", path, number);
        }
    }
    std::fclose(file);
    if (ok) {
        ScriptFonts(faces); // nothing rather than a part of the answers
    }
    return ok;
}

const std::vector<int>& RequestedCharSets() {
    return Requests;
}

void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context) {
    for (int i = 0; i < count; ++i) {
        // Logged before the search, so a set without faces is recorded too.
        Requests.push_back(charSets[i]);
        for (const ScriptedFace& face : Script) {
            if (face.CharSet != charSets[i]) {
                continue;
            }
            const bool romanAnsi =
                face.CharSet == AnsiCharSet && (face.PitchAndFamily & 0xF0) == RomanFamily;
            const FontAnswer answer = {face.Name.c_str(), face.PitchAndFamily, face.CharSet,
                                       face.FontType,
                                       static_cast<uint8_t>(romanAnsi ? face.LatinLetters : 0)};
            // Ends this request only; the next set is still answered.
            if (sink(answer, context) == 0) {
                break;
            }
        }
    }
}

// A script keeps nothing between runs.
void FinishFontEnumeration() {}
