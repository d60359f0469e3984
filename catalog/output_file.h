#pragma once

#include <cstddef>
#include <cstdint>

// The catalogue file. A new catalogue is written beside its target and takes the target's
// place only once every byte is written and closed, so a failed run leaves an existing file
// as it was. A target that is not a regular file (a device, a pipe) is written in place.

// Where a file operation failed.
enum OutputStage : int32_t {
    OutputStageNone = 0,
    OutputStageCreate = 1,  // the target cannot be created or replaced
    OutputStageWrite = 2,   // writing, flushing or closing failed (a full disk)
    OutputStageReplace = 3, // the finished file could not take the target's place
};

struct OutputFailure {
    int32_t Stage;       // an OutputStage
    int32_t SystemError; // the system's code: errno, or GetLastError on Windows; 0 if none
};

enum { CatalogFilePathCapacity = 4096 };

// One catalogue being written. Plain data owned by the caller; the backend fills it.
struct CatalogFile {
    intptr_t Handle;                      // the backend's open file
    int32_t InPlace;                      // 1: written straight into the target, nothing to replace
    int32_t Standard;                     // 1: the standard output, left open
    OutputFailure Failure;                // the first failure, or OutputStageNone
    char Target[CatalogFilePathCapacity]; // the file that the catalogue replaces
    char Temporary[CatalogFilePathCapacity]; // the new catalogue until it is committed
};

// Starts a catalogue for path (the file system's bytes on Linux, the ANSI code page on
// Windows; may be relative to the current folder). False, with file.Failure set and nothing
// left behind, when the target cannot be created or replaced.
bool OpenCatalogFile(CatalogFile& file, const char* path);
// Starts a catalogue on the standard output, in binary.
bool OpenCatalogStandardOutput(CatalogFile& file);
// Appends bytes. False, with file.Failure set, when they did not all reach the file.
bool WriteCatalogFile(CatalogFile& file, const char* bytes, size_t count);
// Flushes and closes the file and puts it in the target's place. On failure the new file is
// removed, the target stays as it was, and file.Failure says why.
bool CommitCatalogFile(CatalogFile& file);
// Closes and removes the new file; the target stays as it was.
void DiscardCatalogFile(CatalogFile& file);
