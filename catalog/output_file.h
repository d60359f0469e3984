#pragma once

#include <cstdio>

// Opens the catalogue file for writing, truncating an existing one. The path is in the ANSI
// code page and may be relative to the current folder. Null when it cannot be opened.
// Binary mode: the writer itself puts CR LF at the line ends.
std::FILE* OpenCatalogFile(const char* path);
