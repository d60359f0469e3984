#pragma once

// The two built programs as the resource tests see them under Wine.

#include <windows.h>

#include <string>

struct ProgramFile {
    const char* Name;         // "Tavik.exe"
    std::wstring Path;        // the built file, as a Windows path
    std::string ManifestFile; // the manifest it was built with
};
const ProgramFile& TavikProgram();
const ProgramFile& CatalogProgram();

// A resource of a file loaded as data; empty when there is none.
std::string ResourceBytes(const std::wstring& file, LPCWSTR type, LPCWSTR name);

#define WIDE_LITERAL(text) L##text
#define Wide(text) WIDE_LITERAL(text)
