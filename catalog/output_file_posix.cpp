#include "catalog/output_file.h"

#include "text/ansi_text.h"

#include <cstring>

// File names on Linux are UTF-8: the code page 932 path is converted at this edge.
std::FILE* OpenCatalogFile(const char* path) {
    char native[4 * 260];
    if (!AnsiToUtf8(path, native, sizeof native)) {
        return nullptr;
    }
    return std::fopen(native, "wb");
}
