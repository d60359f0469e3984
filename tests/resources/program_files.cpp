/*
 * Gives the resource tests the paths of the built programs and their manifests, and copies
 * resources out of a program file. The program paths go through WindowsPath for the Windows calls;
 * the manifest paths stay as the build defines them.
 */
#include "program_files.h"

namespace {

// A Unix path of the build as Wine sees it (drive Z:).
std::wstring WindowsPath(const std::string& unixPath) {
    std::wstring path = L"Z:";
    for (char c : unixPath) {
        // Going through unsigned char stops sign extension: where char is signed, byte 0xE9 would
        // otherwise become 0xFFE9.
        path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return path;
}

} // namespace

const ProgramFile& TavikProgram() {
    static const ProgramFile program = {"Tavik.exe", WindowsPath(TAVIK_EXE),
                                        TAVIK_GENERATED_DIR "/tavik.manifest"};
    return program;
}

const ProgramFile& CatalogProgram() {
    static const ProgramFile program = {"tavik-catalog.exe", WindowsPath(TAVIK_CATALOG_EXE),
                                        TAVIK_GENERATED_DIR "/tavik-catalog.manifest"};
    return program;
}

std::string ResourceBytes(const std::wstring& file, LPCWSTR type, LPCWSTR name) {
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        return std::string();
    }
    std::string bytes;
    HRSRC found = FindResourceW(module, name, type);
    if (found != nullptr) {
        const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        // Copied before FreeLibrary, as data points into the loaded module.
        bytes.assign(data, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return bytes;
}
