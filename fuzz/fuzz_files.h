#pragma once

// The harnesses' files: a private folder that goes away with the harness, and whole files
// read back.

#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A new folder "tavik-fuzz-<name>-XXXXXX" in TMPDIR (else /tmp), removed together with what
// it holds when the harness ends. One per harness.
inline std::string MakePrivateFolder(const char* name) {
    static std::string folder;
    FUZZ_CHECK(folder.empty());
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr ? temporary : "/tmp") + "/tavik-fuzz-" + name + "-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}

// The whole file into bytes; false when it cannot be opened.
inline bool ReadWholeFile(const std::string& path, std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
    }
    std::fclose(file);
    return true;
}
