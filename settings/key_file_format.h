#pragma once

#include <cstddef>
#include <cstdint>

// The text of a key's file in the per-user file store (key_store_linux.cpp reads and writes
// the files; this reads and changes their text, portably). UTF-8, one value a line:
//
//     NameFontSize = number 11
//     SaveFile = string "C:\\out\\tk.rtf"
//
// Names are letters, digits, '_', '-' and '.', matched without regard to ASCII case. In the
// quotes a backslash or a quote is escaped with a backslash, and \xHH stands for one byte.
// Lines starting with '#' are comments; a line that cannot be read (or a last line without
// its line feed, cut off) counts as not there, and a change keeps it as a comment.

// The first line of a new key's file.
extern const char KeyFileHeader[];

// Whether the length bytes at name make a value's name.
bool IsValueName(const char* name, size_t length);

// A value as its line holds it.
struct KeyFileValue {
    int32_t IsString;   // 0: a number
    uint32_t Number;    // a number's value
    const char* Quoted; // a string's text between its quotes (checked), in the text
    size_t QuotedLength;
};

// The first readable line of the value name in the size bytes of text.
bool FindKeyFileValue(const char* text, size_t size, const char* name, KeyFileValue& value);

// A string value's terminated bytes into out (capacity bytes), their count with the
// terminator in size; false where they do not fit or are not the file's text.
//   A path: the file system's bytes; UTF-8 as it stands, \xHH as that byte.
//   A text: code page 932; the literal UTF-8 through toAnsi, \xHH as that byte.
bool DecodeKeyFilePath(const KeyFileValue& value, char* out, uint32_t capacity, uint32_t* size);
using TextConverter = bool (*)(const char* utf8, char* out, size_t capacity);
bool DecodeKeyFileText(const KeyFileValue& value, TextConverter toAnsi, char* out,
                       uint32_t capacity, uint32_t* size);

// A value's whole line with its line feed (malloc'd, the caller frees; *length its bytes);
// null for a name that is no value's name, or without memory. A string's backslashes and
// quotes are escaped, its control characters written as \xHH; beyond ASCII, with keepUtf8
// (UTF-8 text, a path) each well-formed UTF-8 character stays as it is and any other byte is
// \xHH, without it (code page 932 bytes) every such byte is \xHH.
char* KeyFileNumberLine(const char* name, uint32_t value, size_t* length);
char* KeyFileStringLine(const char* name, const char* value, bool keepUtf8, size_t* length);

// The text with the value name's line replaced by valueLine (added at the end where there is
// none), or removed where valueLine is null, each unreadable line kept as a comment: into
// *changed (malloc'd, the caller frees) and *changedSize. False where there is no such value
// to remove, no memory, or the text would grow past largest bytes.
bool ChangeKeyFileValue(const char* text, size_t size, const char* name, const char* valueLine,
                        size_t valueLength, size_t largest, char** changed, size_t* changedSize);
