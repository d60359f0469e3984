#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the command-line tool needs from the system around it: its arguments, the texts of
// its messages in the user's language, and a console to print them on. Message texts are in
// the console's message encoding: the locale's on Linux, UTF-8 on Windows (written to a
// console as text, to a pipe or a file in the ANSI code page).

// Chooses the language of the messages from the user's locale. Call first.
void StartMessages();
// Prepares the process for writing files: on Linux a write past the file size limit (ulimit
// -f) then fails as "File too large" instead of ending the program without a word.
void StartFileWrites();
// The message in the user's language (the English text when there is no translation).
const char* Translate(const char* english);
// The same for a message with a count.
const char* TranslatePlural(const char* singular, const char* plural, unsigned long count);

// The program's arguments as the functions below take them: UTF-8 (on Linux the locale's bytes,
// as given; on Windows the command line read again from the system as UTF-16 and split as the
// C runtime splits it, because the runtime's ANSI copy has characters outside the code page
// replaced by look-alikes, which would name another file). argc becomes their count. Null
// when there is no memory; release with ReleaseArguments.
char** ProgramArguments(int& argc, char** argv);
void ReleaseArguments(char** arguments, char** argv);

// How an argument went into the code page it is taken in.
enum ArgumentFit : int {
    ArgumentTaken = 1,
    ArgumentTooLong = 0,
    ArgumentOutsideCodePage = -1, // a character the code page cannot hold
};
// A text argument (a sample, a face name pattern) in the ANSI code page: code page 932 on
// Linux, the system's on Windows. out is the empty string unless it was taken.
ArgumentFit ArgumentToAnsi(const char* argument, char* out, size_t capacity);
// That code page's name for messages, translated: "code page 932" or "the system's code page".
const char* AnsiCodePageName();
// A path argument as the catalogue's file takes it: the file system's bytes on Linux (never
// outside the code page), the ANSI code page on Windows.
ArgumentFit ArgumentToPath(const char* argument, char* out, size_t capacity);

// Whether path reaches what the standard output writes to (/dev/stdout, or the very file or
// pipe it was sent to): a line printed there would land in the catalogue.
bool IsStandardOutput(const char* path);

// A path for a message, as given, and its absolute form (the path as given when there is none).
void PathForMessage(const char* path, char* out, size_t capacity);
void FullPathForMessage(const char* path, char* out, size_t capacity);
// The system's text for one of its error codes (errno, or GetLastError on Windows).
void SystemErrorText(int32_t code, char* out, size_t capacity);

// Writes a message text to stdout or stderr.
void PrintMessage(std::FILE* stream, const char* text);
