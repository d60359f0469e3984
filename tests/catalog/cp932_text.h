#pragma once

// Test fixtures are written as UTF-8; the catalogue works in code page 932.

#include <string>

// The code page 932 bytes of a UTF-8 text, converted by the system, not by the code under
// test. Fails the current test when the text has no code page 932 form.
std::string Cp932(const std::string& utf8);
