#pragma once

#include <cstddef>
#include <cstdio>

// What the command-line tool needs from the system around it: arguments and messages in the
// console's encoding, the core's strings in the ANSI code page.

// Converts a command-line argument to the ANSI code page. False when it has no equivalent
// there or does not fit.
bool ArgumentToAnsi(const char* argument, char* out, size_t capacity);

// Writes an ANSI code page string to a console stream.
void PrintAnsi(std::FILE* stream, const char* text);

// The absolute form of an ANSI code page path, for messages, in the console's encoding.
// Falls back to the path as given.
void DisplayPath(const char* path, char* out, size_t capacity);
