// A scripted enumeration backend: answers from a text file in the dump program's form (one
// answer a line, see answer_text.h), named by TAVIK_FONT_ANSWERS. Each request answers the
// file's lines of its character set, in the file's order. Linked instead of the platform's
// backend, it lets the same answers drive the catalogue on every platform.

#include "catalog/font_enum.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ReplayedAnswer {
    unsigned CharSet;
    unsigned FontType;
    unsigned PitchAndFamily;
    std::string FaceName;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool ParseLine(const char* line, ReplayedAnswer& answer) {
    int used = 0;
    if (std::sscanf(line, "%u %u %x %n", &answer.CharSet, &answer.FontType, &answer.PitchAndFamily,
                    &used) != 3 ||
        answer.CharSet > 255 || answer.PitchAndFamily > 255) {
        return false;
    }
    answer.FaceName.clear();
    for (const char* p = line + used; *p && *p != '\n' && *p != '\r'; ++p) {
        if (p[0] == '\\' && p[1] == 'x' && HexDigit(p[2]) >= 0 && HexDigit(p[3]) >= 0) {
            answer.FaceName += static_cast<char>(HexDigit(p[2]) * 16 + HexDigit(p[3]));
            p += 3;
        } else {
            answer.FaceName += *p;
        }
    }
    return answer.FaceName.size() <= 31;
}

bool ReadAnswers(std::vector<ReplayedAnswer>& answers) {
    const char* path = std::getenv("TAVIK_FONT_ANSWERS");
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) {
        std::fprintf(stderr, "font answers: cannot read %s\n",
                     path ? path : "(TAVIK_FONT_ANSWERS unset)");
        return false;
    }
    char line[512];
    int number = 0;
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, file)) {
        ++number;
        ReplayedAnswer answer;
        ok = ParseLine(line, answer);
        if (ok) {
            answers.push_back(answer);
        } else {
            std::fprintf(stderr, "font answers: %s:%d: not an answer\n", path, number);
        }
    }
    std::fclose(file);
    return ok;
}

} // namespace

void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context) {
    std::vector<ReplayedAnswer> answers;
    if (!ReadAnswers(answers)) {
        return; // nothing rather than a part of the answers
    }
    for (int i = 0; i < count; ++i) {
        for (const ReplayedAnswer& a : answers) {
            if (a.CharSet != charSets[i]) {
                continue;
            }
            const FontAnswer answer = {a.FaceName.c_str(), static_cast<uint8_t>(a.PitchAndFamily),
                                       static_cast<uint8_t>(a.CharSet), a.FontType};
            if (sink(answer, context) == 0) {
                break;
            }
        }
    }
}
