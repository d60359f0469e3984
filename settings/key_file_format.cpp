#include "settings/key_file_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum {
    LongestStringRun = 4096, // longer literal text cannot fit any reader's buffer
};

const char DamagedLinePrefix[] = "# unreadable line, kept as found: ";

enum LineKind { BlankLine, CommentLine, ValueLine, DamagedLine };
enum ValueType { NumberValue, StringValue };

struct Line {
    LineKind Kind;
    const char* Name;
    size_t NameLength;
    ValueType Type;
    uint32_t Number;
    const char* Quoted; // the text between the quotes of a string
    size_t QuotedLength;
};

int IsNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

int IsSpace(char c) {
    return c == ' ' || c == '\t';
}

int IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

int IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

int StartsWithWord(const char* at, const char* end, const char* word) {
    const size_t length = std::strlen(word);
    return static_cast<size_t>(end - at) > length && std::memcmp(at, word, length) == 0 &&
           IsSpace(at[length]);
}

// Checks the quoted text that starts after the opening quote; sets *close to the closing quote.
int ScanQuoted(const char* at, const char* end, const char** close) {
    while (at < end) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c == '"') {
            *close = at;
            return 1;
        }
        if (IsControl(c)) {
            return 0;
        }
        if (c == '\\') {
            if (end - at >= 2 && (at[1] == '\\' || at[1] == '"')) {
                at += 2;
                continue;
            }
            if (end - at >= 4 && at[1] == 'x' && IsHexDigit(at[2]) && IsHexDigit(at[3]) &&
                (at[2] != '0' || at[3] != '0')) {
                at += 4;
                continue;
            }
            return 0;
        }
        ++at;
    }
    return 0;
}

// Parses one line without its line feed.
Line ParseLine(const char* at, const char* end) {
    Line line{};
    line.Kind = DamagedLine;
    if (at < end && end[-1] == '\r') {
        --end; // written by an editor with CR LF line ends
    }
    while (at < end && IsSpace(*at)) {
        ++at;
    }
    if (at == end) {
        line.Kind = BlankLine;
        return line;
    }
    if (*at == '#') {
        line.Kind = CommentLine;
        return line;
    }
    line.Name = at;
    while (at < end && IsNameChar(static_cast<unsigned char>(*at))) {
        ++at;
    }
    line.NameLength = static_cast<size_t>(at - line.Name);
    while (at < end && IsSpace(*at)) {
        ++at;
    }
    if (line.NameLength == 0 || at == end || *at != '=') {
        return line;
    }
    ++at;
    while (at < end && IsSpace(*at)) {
        ++at;
    }
    if (StartsWithWord(at, end, "number")) {
        at += 6;
        while (at < end && IsSpace(*at)) {
            ++at;
        }
        if (at == end || *at < '0' || *at > '9') {
            return line;
        }
        uint64_t number = 0;
        while (at < end && *at >= '0' && *at <= '9') {
            number = number * 10 + static_cast<uint64_t>(*at - '0');
            if (number > 0xFFFFFFFFu) {
                return line;
            }
            ++at;
        }
        line.Type = NumberValue;
        line.Number = static_cast<uint32_t>(number);
    } else if (StartsWithWord(at, end, "string")) {
        at += 6;
        while (at < end && IsSpace(*at)) {
            ++at;
        }
        const char* close = nullptr;
        if (at == end || *at != '"' || !ScanQuoted(at + 1, end, &close)) {
            return line;
        }
        line.Type = StringValue;
        line.Quoted = at + 1;
        line.QuotedLength = static_cast<size_t>(close - line.Quoted);
        at = close + 1;
    } else {
        return line;
    }
    while (at < end && IsSpace(*at)) {
        ++at;
    }
    if (at == end) {
        line.Kind = ValueLine;
    }
    return line;
}

int SameName(const char* a, size_t length, const char* b) {
    // Names match without regard to ASCII case, as the registry's do.
    if (std::strlen(b) != length) {
        return 0;
    }
    for (size_t i = 0; i < length; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x | ((x >= 'A' && x <= 'Z') ? 0x20 : 0)) !=
            (y | ((y >= 'A' && y <= 'Z') ? 0x20 : 0))) {
            return 0;
        }
    }
    return 1;
}

// Walks the text line by line. A last line without its line feed was cut off: damaged.
struct LineWalk {
    const char* At;
    const char* End;
};

int NextLine(LineWalk& walk, const char** start, const char** stop, int* hasFeed) {
    if (walk.At >= walk.End) {
        return 0;
    }
    *start = walk.At;
    const void* feed = std::memchr(walk.At, '\n', static_cast<size_t>(walk.End - walk.At));
    if (feed != nullptr) {
        *stop = static_cast<const char*>(feed);
        walk.At = *stop + 1;
        *hasFeed = 1;
    } else {
        *stop = walk.End;
        walk.At = walk.End;
        *hasFeed = 0;
    }
    return 1;
}

Line ParseWalkedLine(const char* start, const char* stop, int hasFeed) {
    Line line = ParseLine(start, stop);
    if (!hasFeed && line.Kind == ValueLine) {
        line.Kind = DamagedLine;
    }
    return line;
}

// The first readable line of that name.
int FindValue(const char* text, size_t size, const char* name, Line* found) {
    LineWalk walk{text, text + size};
    const char* start = nullptr;
    const char* stop = nullptr;
    int hasFeed = 0;
    while (NextLine(walk, &start, &stop, &hasFeed)) {
        const Line line = ParseWalkedLine(start, stop, hasFeed);
        if (line.Kind == ValueLine && SameName(line.Name, line.NameLength, name)) {
            *found = line;
            return 1;
        }
    }
    return 0;
}

// A growing byte buffer on malloc; Failed is set once an allocation failed.
struct Bytes {
    char* Data;
    size_t Size;
    size_t Capacity;
    int Failed;
};

void Append(Bytes& bytes, const char* data, size_t size) {
    if (bytes.Failed || size == 0) {
        return;
    }
    if (bytes.Size + size > bytes.Capacity) {
        size_t capacity = bytes.Capacity < 256 ? 256 : bytes.Capacity;
        while (capacity < bytes.Size + size) {
            capacity *= 2;
        }
        char* grown = static_cast<char*>(std::realloc(bytes.Data, capacity));
        if (grown == nullptr) {
            bytes.Failed = 1;
            return;
        }
        bytes.Data = grown;
        bytes.Capacity = capacity;
    }
    std::memcpy(bytes.Data + bytes.Size, data, size);
    bytes.Size += size;
}

void AppendText(Bytes& bytes, const char* text) {
    Append(bytes, text, std::strlen(text));
}

void AppendHexByte(Bytes& bytes, unsigned char c) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", c);
    Append(bytes, escape, 4);
}

// The length of the well-formed UTF-8 character that starts at at, or 0 when there is none.
size_t Utf8CharacterLength(const char* at, const char* end) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;  // the bounds of the second byte: no overlong form, no surrogate,
    unsigned char high = 0xBF; // nothing past U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (static_cast<size_t>(end - at) < length || bytes[1] < low || bytes[1] > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Quotes a string: a backslash or a quote escaped, a control character as \xHH. Beyond ASCII,
// where keepUtf8 is set (UTF-8 text, a path) each well-formed UTF-8 character stays as it is
// and any other byte is \xHH; else (code page 932 bytes) every such byte is \xHH.
void AppendQuoted(Bytes& bytes, const char* text, int keepUtf8) {
    Append(bytes, "\"", 1);
    const char* end = text + std::strlen(text);
    for (const char* at = text; at < end;) {
        const unsigned char c = static_cast<unsigned char>(*at);
        size_t length = 0; // of the character kept as it is; 0 for a byte to escape
        if (!IsControl(c)) {
            length = keepUtf8 ? Utf8CharacterLength(at, end) : c < 0x80 ? 1 : 0;
        }
        if (c == '\\' || c == '"') {
            const char escape[2] = {'\\', static_cast<char>(c)};
            Append(bytes, escape, 2);
            ++at;
        } else if (length == 0) {
            AppendHexByte(bytes, c);
            ++at;
        } else {
            Append(bytes, at, length);
            at += length;
        }
    }
    Append(bytes, "\"", 1);
}

// Decodes a checked quoted path into its terminated bytes: UTF-8 as it stands, \xHH as that
// byte. Literal bytes that are not UTF-8 are not the file's text: the read fails.
int DecodePath(const KeyFileValue& value, char* out, uint32_t capacity, uint32_t* size) {
    if (capacity == 0) {
        return 0;
    }
    uint32_t used = 0; // always leaves room for the terminator
    const char* at = value.Quoted;
    const char* end = value.Quoted + value.QuotedLength;
    while (at < end) {
        char decoded = 0;
        const char* bytes = &decoded;
        size_t length = 1;
        if (at[0] == '\\') {
            decoded =
                at[1] == 'x' ? static_cast<char>(HexValue(at[2]) * 16 + HexValue(at[3])) : at[1];
            at += at[1] == 'x' ? 4 : 2;
        } else {
            length = Utf8CharacterLength(at, end);
            if (length == 0) {
                return 0;
            }
            bytes = at;
            at += length;
        }
        if (length >= capacity - used) {
            return 0; // no room for these bytes and the terminator
        }
        std::memcpy(out + used, bytes, length);
        used += static_cast<uint32_t>(length);
    }
    out[used] = '\0';
    *size = used + 1;
    return 1;
}

// Converts a literal UTF-8 run and appends it to out, keeping room for the terminator.
int FlushRun(TextConverter toAnsi, char* run, size_t* runLength, char* out, uint32_t capacity,
             uint32_t* used) {
    if (*runLength == 0) {
        return 1;
    }
    run[*runLength] = '\0';
    *runLength = 0;
    if (!toAnsi(run, out + *used, capacity - *used)) {
        return 0; // not UTF-8, no code page 932 form, or too long
    }
    *used += static_cast<uint32_t>(std::strlen(out + *used));
    return 1;
}

// Decodes a checked quoted string into a terminated code page 932 string: literal runs
// through toAnsi, \xHH as that byte.
int DecodeQuoted(const KeyFileValue& value, TextConverter toAnsi, char* out, uint32_t capacity,
                 uint32_t* size) {
    if (capacity == 0) {
        return 0;
    }
    static char run[LongestStringRun + 1];
    size_t runLength = 0;
    uint32_t used = 0;
    out[0] = '\0';
    const char* at = value.Quoted;
    const char* end = value.Quoted + value.QuotedLength;
    while (at < end) {
        if (at[0] == '\\' && at[1] == 'x') {
            if (!FlushRun(toAnsi, run, &runLength, out, capacity, &used) || used + 1 >= capacity) {
                return 0;
            }
            out[used++] = static_cast<char>(HexValue(at[2]) * 16 + HexValue(at[3]));
            out[used] = '\0';
            at += 4;
            continue;
        }
        if (runLength == LongestStringRun) {
            return 0;
        }
        const char c = at[0] == '\\' ? at[1] : at[0];
        at += at[0] == '\\' ? 2 : 1;
        run[runLength++] = c;
    }
    if (!FlushRun(toAnsi, run, &runLength, out, capacity, &used)) {
        return 0;
    }
    *size = used + 1;
    return 1;
}

// A value's line: "name = TYPE " and what follows, with its line feed; null for a name
// that is no value's name, or without memory.
char* ValueLineOf(const char* name, const char* type, const char* value, int quote, int keepUtf8,
                  size_t* length) {
    if (name == nullptr || !IsValueName(name, std::strlen(name))) {
        return nullptr;
    }
    Bytes line{};
    AppendText(line, name);
    AppendText(line, " = ");
    AppendText(line, type);
    AppendText(line, " ");
    if (quote) {
        AppendQuoted(line, value, keepUtf8);
    } else {
        AppendText(line, value);
    }
    Append(line, "\n", 1);
    if (line.Failed) {
        std::free(line.Data);
        return nullptr;
    }
    *length = line.Size;
    return line.Data;
}

} // namespace

const char KeyFileHeader[] = "# Tavik: the options of the last successful run.\n";

bool IsValueName(const char* name, size_t length) {
    if (length == 0) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (!IsNameChar(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

bool FindKeyFileValue(const char* text, size_t size, const char* name, KeyFileValue& value) {
    Line line{};
    if (name == nullptr || !FindValue(text, size, name, &line)) {
        return false;
    }
    value = {line.Type == StringValue ? 1 : 0, line.Number, line.Quoted, line.QuotedLength};
    return true;
}

bool DecodeKeyFilePath(const KeyFileValue& value, char* out, uint32_t capacity, uint32_t* size) {
    return value.IsString && DecodePath(value, out, capacity, size);
}

bool DecodeKeyFileText(const KeyFileValue& value, TextConverter toAnsi, char* out,
                       uint32_t capacity, uint32_t* size) {
    return value.IsString && DecodeQuoted(value, toAnsi, out, capacity, size);
}

char* KeyFileNumberLine(const char* name, uint32_t value, size_t* length) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
    return ValueLineOf(name, "number", digits, 0, 0, length);
}

char* KeyFileStringLine(const char* name, const char* value, bool keepUtf8, size_t* length) {
    return value != nullptr ? ValueLineOf(name, "string", value, 1, keepUtf8 ? 1 : 0, length)
                            : nullptr;
}

bool ChangeKeyFileValue(const char* text, size_t size, const char* name, const char* valueLine,
                        size_t valueLength, size_t largest, char** changed, size_t* changedSize) {
    Bytes out{};
    LineWalk walk{text, text + size};
    const char* start = nullptr;
    const char* stop = nullptr;
    int hasFeed = 0;
    int matched = 0;
    while (NextLine(walk, &start, &stop, &hasFeed)) {
        const Line line = ParseWalkedLine(start, stop, hasFeed);
        if (line.Kind == ValueLine && SameName(line.Name, line.NameLength, name)) {
            if (valueLine != nullptr && !matched) {
                Append(out, valueLine, valueLength);
            }
            matched = 1;
        } else if (line.Kind == DamagedLine) {
            AppendText(out, DamagedLinePrefix);
            for (const char* at = start; at < stop; ++at) {
                const unsigned char c = static_cast<unsigned char>(*at);
                if (IsControl(c) || c >= 0x80 || c == '\\') {
                    AppendHexByte(out, c);
                } else {
                    Append(out, at, 1);
                }
            }
            Append(out, "\n", 1);
        } else {
            Append(out, start, static_cast<size_t>(stop - start));
            Append(out, "\n", 1);
        }
    }
    if (valueLine == nullptr && !matched) {
        std::free(out.Data);
        return false; // no such value
    }
    if (valueLine != nullptr && !matched) {
        Append(out, valueLine, valueLength);
    }
    if (out.Failed || out.Size > largest) { // a file that no load would read
        std::free(out.Data);
        return false;
    }
    *changed = out.Data;
    *changedSize = out.Size;
    return true;
}
