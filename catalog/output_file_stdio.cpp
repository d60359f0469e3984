#include "catalog/output_file.h"

// The C runtime takes ANSI code page paths as they are.
std::FILE* OpenCatalogFile(const char* path) {
    return std::fopen(path, "wb");
}
