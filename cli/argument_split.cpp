#include "cli/argument_split.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Appends one byte of the current argument, where there is room to write it.
struct Output {
    char* Text;
    size_t Used;
    void Put(char c) {
        if (Text != nullptr) {
            Text[Used] = c;
        }
        ++Used;
    }
};

} // namespace

int SplitCommandLine(const char* line, char** arguments, char* text, size_t* textBytes) {
    Output out = {arguments != nullptr ? text : nullptr, 0};
    int count = 0;
    const char* p = line;

    // The program: up to its closing quote, or up to the first blank.
    if (arguments != nullptr) {
        arguments[count] = text;
    }
    ++count;
    if (*p == '"') {
        for (++p; *p != '\0' && *p != '"'; ++p) {
            out.Put(*p);
        }
        if (*p == '"') {
            ++p;
        }
    } else {
        for (; *p != '\0' && !IsBlank(*p); ++p) {
            out.Put(*p);
        }
    }
    out.Put('\0');

    for (;;) {
        while (IsBlank(*p)) {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        if (arguments != nullptr) {
            arguments[count] = text + out.Used;
        }
        ++count;
        bool quoted = false;
        while (*p != '\0' && (quoted || !IsBlank(*p))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                for (; *p == '\\'; ++p) {
                    ++backslashes;
                }
                if (*p != '"') {
                    for (; backslashes > 0; --backslashes) {
                        out.Put('\\');
                    }
                    continue;
                }
                for (size_t i = 0; i < backslashes / 2; ++i) {
                    out.Put('\\');
                }
                if (backslashes % 2 == 1) {
                    out.Put('"');
                    ++p;
                    continue;
                }
                // An even number: the quote acts as a quote, below.
            }
            if (*p == '"') {
                if (quoted && p[1] == '"') {
                    out.Put('"'); // a doubled quote inside a quoted part
                    p += 2;
                    continue;
                }
                quoted = !quoted;
                ++p;
                continue;
            }
            out.Put(*p);
            ++p;
        }
        out.Put('\0');
    }
    if (textBytes != nullptr) {
        *textBytes = out.Used;
    }
    return count;
}
