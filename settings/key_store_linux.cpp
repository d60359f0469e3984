#include "settings/key_store.h"

#include "files/replace_file.h"
#include "files/whole_file_posix.h"
#include "text/ansi_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// A per-user file store in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config). "Software\\Maker" is the folder "Maker", which is never removed;
// "Software\\Maker\\Name" is the file "Maker/Name.conf" in it. The file is UTF-8 text, one
// value a line:
//
//     NameFontSize = number 11
//     SaveFile = string "C:\\out\\tk.rtf"
//
// In the quotes a backslash or a quote is escaped with a backslash, and \xHH stands for one
// byte. Text is code page 932 bytes inside the program and UTF-8 in the file; \xHH stands for
// a code page 932 byte that has no faithful UTF-8 form (control characters, broken
// double-byte characters, and characters whose UTF-8 form would come back as other bytes).
// A path is the file system's bytes, UTF-8 or not: its UTF-8 characters are written as they
// are, any other byte and control characters as \xHH. Lines starting with '#' are comments.
//
// The changes made through an open key are collected in its text and written when it is
// closed: one replacement of the whole file (files/replace_file.h), flushed to the disk, so a
// crash, a kill or a full disk leaves the old file or the new one, never some of the changes,
// and the file keeps what it is (its owner, mode, ACL; a symbolic link, a dotfile manager's,
// stays one and the file it leads to is written). A line that cannot be read counts as not
// stored; the next change keeps it, as a comment, rather than lose it.

namespace {

enum {
    PathCapacity = 4096,
    LargestFile = 1 << 20,   // anything bigger is not ours: never read, never replaced
    LongestStringRun = 4096, // longer literal text cannot fit any reader's buffer
};

const char FileSuffix[] = ".conf";
const char FileHeader[] = "# Tavik: the options of the last successful run.\n";
const char DamagedLinePrefix[] = "# unreadable line, kept as found: ";

struct OpenKey {
    int InUse;
    int IsFolder;              // the maker's folder: subkeys only, no values
    int Changed;               // Text holds changes that are not written yet
    char Folder[PathCapacity]; // the maker's folder
    char File[PathCapacity];   // the key's file; empty for the folder
    char* Text;                // the file as read, with the changes made since (malloc)
    size_t Size;
};

OpenKey OpenKeys[4];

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

// ---- paths ----

int IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

int ConfigFolder(char* out, size_t capacity) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(xdg)) { // a relative or empty value is to be ignored
        return std::snprintf(out, capacity, "%s", xdg) < static_cast<int>(capacity);
    }
    const char* home = std::getenv("HOME");
    if (!IsAbsolute(home)) {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (!IsAbsolute(home)) {
        return 0;
    }
    return std::snprintf(out, capacity, "%s/.config", home) < static_cast<int>(capacity);
}

int IsNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

int IsValidName(const char* name, size_t length) {
    if (length == 0) {
        return 0;
    }
    for (size_t i = 0; i < length; ++i) {
        if (!IsNameChar(static_cast<unsigned char>(name[i]))) {
            return 0;
        }
    }
    return 1;
}

// A key name becomes a file or folder name: no separators, not "." or "..".
int IsValidKeyName(const char* name, size_t length) {
    return IsValidName(name, length) && name[0] != '.';
}

// The file of the key name in the maker's folder; 0 when name is no key's name or the path
// does not fit.
int KeyFile(const char* folder, const char* name, char* file) {
    return IsValidKeyName(name, std::strlen(name)) &&
           std::snprintf(file, PathCapacity, "%s/%s%s", folder, name, FileSuffix) < PathCapacity;
}

// "Software\\Maker" or "Software\\Maker\\Name" to the folder and the file.
int ResolvePath(const char* path, OpenKey& key) {
    const char prefix[] = "Software\\";
    const size_t prefixLength = sizeof prefix - 1;
    if (path == nullptr || std::strncmp(path, prefix, prefixLength) != 0) {
        return 0;
    }
    const char* maker = path + prefixLength;
    const char* separator = std::strchr(maker, '\\');
    const size_t makerLength =
        separator != nullptr ? static_cast<size_t>(separator - maker) : std::strlen(maker);
    if (!IsValidKeyName(maker, makerLength)) {
        return 0;
    }
    char config[PathCapacity];
    if (!ConfigFolder(config, sizeof config)) {
        return 0;
    }
    if (std::snprintf(key.Folder, sizeof key.Folder, "%s/%.*s", config,
                      static_cast<int>(makerLength), maker) >= PathCapacity) {
        return 0;
    }
    key.File[0] = '\0';
    key.IsFolder = separator == nullptr;
    if (separator == nullptr) {
        return 1;
    }
    return KeyFile(key.Folder, separator + 1, key.File);
}

int IsFolder(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int MakeFolder(const char* path) {
    if (mkdir(path, 0700) == 0 || (errno == EEXIST && IsFolder(path))) {
        return 1;
    }
    return 0;
}

// Creates path and its missing parents.
int MakeFolders(const char* path) {
    char partial[PathCapacity];
    const size_t length = std::strlen(path);
    if (length >= sizeof partial) {
        return 0;
    }
    std::memcpy(partial, path, length + 1);
    for (size_t i = 1; i < length; ++i) {
        if (partial[i] == '/') {
            partial[i] = '\0';
            if (!MakeFolder(partial)) {
                return 0;
            }
            partial[i] = '/';
        }
    }
    return MakeFolder(partial);
}

// ---- writing the file ----

// One save at a time; the replacement's state is large.
FileReplacement Replacement;

// Replaces the key's file by text, whole or not at all. Where the file is a link, the file
// that it leads to is written and the link stays; the file keeps its owner, mode, ACL and
// attributes, and a new one is the user's alone.
int ReplaceFile(const char* file, const char* text, size_t size) {
    const ReplaceOptions options = {0600, 1};
    if (!BeginReplacement(Replacement, file, options)) {
        return 0;
    }
    WriteReplacement(Replacement, text, size);
    return CommitReplacement(Replacement) ? 1 : 0;
}

// ---- lines ----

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
int FindValue(const OpenKey& key, const char* name, Line* found) {
    LineWalk walk{key.Text, key.Text + key.Size};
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

// ---- strings ----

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
int DecodePath(const Line& line, char* out, uint32_t capacity, uint32_t* size) {
    if (capacity == 0) {
        return 0;
    }
    uint32_t used = 0; // always leaves room for the terminator
    const char* at = line.Quoted;
    const char* end = line.Quoted + line.QuotedLength;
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

// The code page 932 string in UTF-8 when it comes back as the same bytes.
char* FaithfulUtf8(const char* ansi) {
    const size_t length = std::strlen(ansi);
    const size_t utf8Capacity = 3 * length + 1; // each byte gives at most 3 UTF-8 bytes
    char* utf8 = static_cast<char*>(std::malloc(utf8Capacity));
    char* back = static_cast<char*>(std::malloc(length + 2));
    int faithful = utf8 != nullptr && back != nullptr && AnsiToUtf8(ansi, utf8, utf8Capacity) &&
                   Utf8ToAnsi(utf8, back, length + 2) && std::strcmp(back, ansi) == 0;
    std::free(back);
    if (!faithful) {
        std::free(utf8);
        return nullptr;
    }
    return utf8;
}

// Converts a literal UTF-8 run and appends it to out, keeping room for the terminator.
int FlushRun(char* run, size_t* runLength, char* out, uint32_t capacity, uint32_t* used) {
    if (*runLength == 0) {
        return 1;
    }
    run[*runLength] = '\0';
    *runLength = 0;
    if (!Utf8ToAnsi(run, out + *used, capacity - *used)) {
        return 0; // not UTF-8, no code page 932 form, or too long
    }
    *used += static_cast<uint32_t>(std::strlen(out + *used));
    return 1;
}

// Decodes a checked quoted string into a terminated code page 932 string.
int DecodeQuoted(const Line& line, char* out, uint32_t capacity, uint32_t* size) {
    if (capacity == 0) {
        return 0;
    }
    static char run[LongestStringRun + 1];
    size_t runLength = 0;
    uint32_t used = 0;
    out[0] = '\0';
    const char* at = line.Quoted;
    const char* end = line.Quoted + line.QuotedLength;
    while (at < end) {
        if (at[0] == '\\' && at[1] == 'x') {
            if (!FlushRun(run, &runLength, out, capacity, &used) || used + 1 >= capacity) {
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
    if (!FlushRun(run, &runLength, out, capacity, &used)) {
        return 0;
    }
    *size = used + 1;
    return 1;
}

// ---- keys ----

OpenKey* FindKey(StoreKey key) {
    const size_t count = sizeof OpenKeys / sizeof OpenKeys[0];
    if (key == 0 || key > count || !OpenKeys[key - 1].InUse) {
        return nullptr;
    }
    return &OpenKeys[key - 1];
}

OpenKey* ValueKey(StoreKey key) {
    OpenKey* open = FindKey(key);
    return open != nullptr && !open->IsFolder ? open : nullptr;
}

// Reads the key's file, or for a key being created that is not there yet, starts its text.
int OpenResolved(OpenKey& prepared, int create) {
    if (prepared.IsFolder) {
        return create ? MakeFolders(prepared.Folder) : IsFolder(prepared.Folder);
    }
    if (create && !MakeFolders(prepared.Folder)) {
        return 0;
    }
    int missing = 0;
    if (ReadWholeFile(prepared.File, LargestFile, &prepared.Text, &prepared.Size, &missing)) {
        return 1;
    }
    // A file that exists but cannot be read is never replaced: it would be lost.
    if (!create || !missing) {
        return 0;
    }
    // A new key: its file is written when it is closed.
    prepared.Size = sizeof FileHeader - 1;
    prepared.Text = static_cast<char*>(std::malloc(prepared.Size));
    if (prepared.Text == nullptr) {
        return 0;
    }
    std::memcpy(prepared.Text, FileHeader, prepared.Size);
    prepared.Changed = 1;
    return 1;
}

// Opens the key in a free slot, filled in place (a slot is large).
int OpenPath(const char* path, int create, StoreKey* key) {
    const size_t count = sizeof OpenKeys / sizeof OpenKeys[0];
    size_t slot = 0;
    while (slot < count && OpenKeys[slot].InUse) {
        ++slot;
    }
    if (key == nullptr || slot == count) {
        return 0;
    }
    OpenKey& prepared = OpenKeys[slot];
    prepared.Changed = 0;
    prepared.Text = nullptr;
    prepared.Size = 0;
    if (!ResolvePath(path, prepared) || !OpenResolved(prepared, create)) {
        std::free(prepared.Text);
        prepared.Text = nullptr;
        return 0;
    }
    prepared.InUse = 1;
    *key = static_cast<StoreKey>(slot + 1);
    return 1;
}

// Changes the key's text: the value name replaced by valueLine, or removed when valueLine is
// null. Unreadable lines are kept as comments. The file is written at the close.
int ChangeValue(OpenKey& key, const char* name, const char* valueLine, size_t valueLength) {
    Bytes text{};
    LineWalk walk{key.Text, key.Text + key.Size};
    const char* start = nullptr;
    const char* stop = nullptr;
    int hasFeed = 0;
    int matched = 0;
    while (NextLine(walk, &start, &stop, &hasFeed)) {
        const Line line = ParseWalkedLine(start, stop, hasFeed);
        if (line.Kind == ValueLine && SameName(line.Name, line.NameLength, name)) {
            if (valueLine != nullptr && !matched) {
                Append(text, valueLine, valueLength);
            }
            matched = 1;
        } else if (line.Kind == DamagedLine) {
            AppendText(text, DamagedLinePrefix);
            for (const char* at = start; at < stop; ++at) {
                const unsigned char c = static_cast<unsigned char>(*at);
                if (IsControl(c) || c >= 0x80 || c == '\\') {
                    AppendHexByte(text, c);
                } else {
                    Append(text, at, 1);
                }
            }
            Append(text, "\n", 1);
        } else {
            Append(text, start, static_cast<size_t>(stop - start));
            Append(text, "\n", 1);
        }
    }
    if (valueLine == nullptr && !matched) {
        std::free(text.Data);
        return 0; // no such value
    }
    if (valueLine != nullptr && !matched) {
        Append(text, valueLine, valueLength);
    }
    if (text.Failed || text.Size > LargestFile) { // a file that no load would read
        std::free(text.Data);
        return 0;
    }
    std::free(key.Text);
    key.Text = text.Data;
    key.Size = text.Size;
    key.Changed = 1;
    return 1;
}

int WriteLine(StoreKey key, const char* name, Bytes& line) {
    OpenKey* open = ValueKey(key);
    const int changed =
        open != nullptr && !line.Failed && ChangeValue(*open, name, line.Data, line.Size);
    std::free(line.Data);
    return changed;
}

// The readable string value of that name in an open key of values.
int FindString(StoreKey key, const char* name, Line* line) {
    const OpenKey* open = ValueKey(key);
    return open != nullptr && name != nullptr && FindValue(*open, name, line) &&
           line->Type == StringValue;
}

int StartLine(Bytes& line, const char* name, const char* type) {
    if (name == nullptr || !IsValidName(name, std::strlen(name))) {
        return 0;
    }
    AppendText(line, name);
    AppendText(line, " = ");
    AppendText(line, type);
    AppendText(line, " ");
    return 1;
}

// Changes the value name to the string value, quoted as AppendQuoted does.
int WriteQuotedLine(StoreKey key, const char* name, const char* value, int keepUtf8) {
    Bytes line{};
    if (!StartLine(line, name, "string")) {
        return 0;
    }
    AppendQuoted(line, value, keepUtf8);
    Append(line, "\n", 1);
    return WriteLine(key, name, line);
}

} // namespace

int OpenStoreKey(const char* path, StoreKey* key) {
    return OpenPath(path, 0, key);
}

int CreateStoreKey(const char* path, StoreKey* key) {
    return OpenPath(path, 1, key);
}

int ReadStoreNumber(StoreKey key, const char* name, uint32_t* value) {
    const OpenKey* open = ValueKey(key);
    Line line{};
    if (open == nullptr || name == nullptr || !FindValue(*open, name, &line) ||
        line.Type != NumberValue) {
        return 0;
    }
    *value = line.Number;
    return 1;
}

int ReadStoreString(StoreKey key, const char* name, char* buffer, uint32_t capacity,
                    uint32_t* size) {
    Line line{};
    return buffer != nullptr && FindString(key, name, &line) &&
           DecodeQuoted(line, buffer, capacity, size);
}

int ReadStorePath(StoreKey key, const char* name, char* buffer, uint32_t capacity, uint32_t* size) {
    Line line{};
    return buffer != nullptr && FindString(key, name, &line) &&
           DecodePath(line, buffer, capacity, size);
}

int WriteStoreNumber(StoreKey key, const char* name, uint32_t value) {
    Bytes line{};
    if (!StartLine(line, name, "number")) {
        return 0;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u\n", static_cast<unsigned>(value));
    AppendText(line, digits);
    return WriteLine(key, name, line);
}

int WriteStoreString(StoreKey key, const char* name, const char* value) {
    if (value == nullptr) {
        return 0;
    }
    char* utf8 = FaithfulUtf8(value);
    const int written = utf8 != nullptr ? WriteQuotedLine(key, name, utf8, 1)
                                        : WriteQuotedLine(key, name, value, 0);
    std::free(utf8);
    return written;
}

int WriteStorePath(StoreKey key, const char* name, const char* value) {
    return value != nullptr && WriteQuotedLine(key, name, value, 1);
}

int DeleteStoreValue(StoreKey key, const char* name) {
    OpenKey* open = ValueKey(key);
    return open != nullptr && name != nullptr && ChangeValue(*open, name, nullptr, 0);
}

int DeleteStoreSubkey(StoreKey key, const char* name) {
    const OpenKey* open = FindKey(key);
    char file[PathCapacity];
    if (open == nullptr || !open->IsFolder || name == nullptr ||
        !KeyFile(open->Folder, name, file)) {
        return 0;
    }
    // Where the key's file is a link, the file that it leads to goes and the link stays, as
    // it stays through a save: the next save writes there again. Only a regular file goes.
    char target[PATH_MAX];
    struct stat info;
    if (!realpath(file, target) || lstat(target, &info) != 0 || !S_ISREG(info.st_mode) ||
        unlink(target) != 0) {
        return 0;
    }
    RemoveStaleReplacements(target);
    SyncFolderOf(target);
    return 1;
}

int CloseStoreKey(StoreKey key) {
    OpenKey* open = FindKey(key);
    if (open == nullptr) {
        return 0;
    }
    const int stored = !open->Changed || ReplaceFile(open->File, open->Text, open->Size);
    std::free(open->Text);
    open->Text = nullptr;
    open->InUse = 0;
    return stored;
}
