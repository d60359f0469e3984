#pragma once

#include <cstdint>

// The options of one catalogue run. The two strings are NUL-terminated byte strings in the
// ANSI code page (932 on the target machines) and live in buffers of the caller; the
// capacities are read only by the settings store, which fills those buffers.
struct FontJob {
    int32_t Dbcs;     // 1: also list the Shift-JIS faces; any other value is off
    int32_t Vertical; // non-zero: keep the "@" faces of a Japanese job
    uint32_t NameFontSize;
    uint32_t SampleFontSize;
    char* AdditionalSample;
    int32_t AdditionalSampleCapacity;
    char* SaveFile;
    int32_t SaveFileCapacity;
};

enum { SaveFileBufferSize = 260, AdditionalSampleBufferSize = 64 };

enum RunResult : int {
    RunOk = 0,
    RunNoMemory = 1,
    RunCannotCreateFile = 2,
};
