#pragma once

#include <cstddef>

// Splits a Windows command line into its arguments by the C runtime's rules, the ones that
// give a program its argv: blanks (space, tab) separate arguments; a double quote starts or
// ends a quoted part, in which blanks are kept and a doubled quote is one quote; 2n
// backslashes before a quote are n backslashes and the quote acts, 2n + 1 are n and a
// literal quote; other backslashes are themselves. The first argument, the program, ends at
// its closing quote or first blank and takes no escapes. The line is UTF-8 (every character
// the rules look at is ASCII, so multibyte characters pass through whole).
//
// With arguments null, only counts: returns the number of arguments and sets *textBytes to
// the bytes their texts take with terminators. Otherwise writes each argument's text,
// terminated, into text (at least *textBytes bytes) and its start into arguments (room for
// the count), and returns the count.
int SplitCommandLine(const char* line, char** arguments, char* text, size_t* textBytes);
