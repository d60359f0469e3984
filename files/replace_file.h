#pragma once

#include <cstddef>
#include <cstdint>

// A user's file replaced whole, keeping what the file is: the catalogue, the stored options,
// the face cache. The new bytes go to a temporary file first, so a failure while they are
// produced never touches the target. Committing then makes one decision:
//   - rename the temporary file into place only where the new file carries everything the
//     old one had: the same owner, group, mode, ACL and extended attributes (security labels
//     included), a single link, and a folder the writer may change (in a sticky folder, a
//     file the writer owns);
//   - otherwise write the target itself, its old bytes kept and put back if that fails.
// A missing target is created (through a dangling link: the file it leads to); devices,
// pipes and the standard output are written in place. Access never widens, and nothing is
// refused where writing the file itself is allowed.
//
// Every temporary file is held under a lock for as long as its writer lives; a later
// replacement beside it removes only temporary files of this library's own name pattern
// (".<name>.tavik-XXXXXX" beside the target) that no live writer holds.

// Where a replacement failed.
enum ReplaceStage : int32_t {
    ReplaceStageNone = 0,
    ReplaceStageCreate = 1,  // the target cannot be created or written (or is read-only)
    ReplaceStageWrite = 2,   // writing or flushing the new bytes failed (a full disk, a limit)
    ReplaceStageReplace = 3, // the new bytes could not take the target's place; old bytes kept
};

struct ReplaceFailure {
    int32_t Stage;       // a ReplaceStage
    int32_t SystemError; // the system's code: errno, or GetLastError on Windows; 0 if none
};

// How commit puts the new bytes in place. Begin sets what it expects; commit sets what it
// did (a rename that cannot keep what the file is becomes an in-place write).
enum ReplaceMethod : int32_t {
    ReplaceByRename = 0, // the temporary file takes the target's name
    ReplaceInPlace = 1,  // the target is rewritten, its old bytes kept until it is whole
    ReplaceStreamed = 2, // a device, a pipe or the standard output: written as it comes
};

struct ReplaceOptions {
    uint32_t NewFileMode; // permissions of a file that did not exist (POSIX; the umask applies)
    int32_t Durable;      // 1: flushed to the disk before it takes the target's place, and the
                          // folder after; 0 (a cache, whose damage is detected): no flushes
};

enum { ReplacePathCapacity = 4096 };

// One replacement under way. Plain data owned by the caller; the backend fills it.
struct FileReplacement {
    intptr_t Handle;       // where the new bytes go now
    intptr_t TargetHandle; // the target, when it is held open; else -1
    int32_t Method;        // a ReplaceMethod
    int32_t Standard;      // 1: the standard output, left open
    ReplaceOptions Options;
    ReplaceFailure Failure;              // the first failure, or ReplaceStageNone
    char Target[ReplacePathCapacity];    // the file replaced, links followed (UTF-8 on Windows)
    char Temporary[ReplacePathCapacity]; // the named temporary file, or empty (the same)
};

// The state before a replacement begins, with the options it is to use: what each backend
// starts from (no handle is -1, as INVALID_HANDLE_VALUE is on Windows).
inline void ClearReplacement(FileReplacement& replacement, const ReplaceOptions& options) {
    replacement.Handle = -1;
    replacement.TargetHandle = -1;
    replacement.Method = ReplaceByRename;
    replacement.Standard = 0;
    replacement.Options = options;
    replacement.Failure = {ReplaceStageNone, 0};
    replacement.Target[0] = '\0';
    replacement.Temporary[0] = '\0';
}

// Starts replacing path (the file system's bytes on Linux, the ANSI code page on Windows;
// may be relative to the current folder). False, with replacement.Failure set and nothing
// left behind, when the target can neither be replaced nor written.
bool BeginReplacement(FileReplacement& replacement, const char* path,
                      const ReplaceOptions& options);
// Starts writing the standard output, as it comes.
bool BeginStandardOutput(FileReplacement& replacement);
// Appends bytes. False, with replacement.Failure set, when they did not all get written.
bool WriteReplacement(FileReplacement& replacement, const void* bytes, size_t count);
// Puts the new bytes in the target's place. On failure the target holds its old bytes,
// nothing is left behind, and replacement.Failure says why.
bool CommitReplacement(FileReplacement& replacement);
// Drops the new bytes; the target stays as it was and nothing is left behind.
void AbandonReplacement(FileReplacement& replacement);

// Removes the temporary files that replacements of path left beside it and that no live
// writer holds (a replacement does so itself; a caller that deletes path calls it too).
void RemoveStaleReplacements(const char* path);
