#pragma once

#include "catalog/font_job.h"
#include "files/replace_file.h"

// What a run did, beyond its result: for the command line's messages.
struct RunReport {
    int32_t FaceCount;     // faces written; 0 unless the result is RunOk
    int32_t ListFull;      // RunNoMemory: 1 when the list could not grow, 0 when no face was found
    ReplaceFailure Output; // RunCannotCreateFile: where and why the file failed
    int32_t PostScriptLeftOut; // faces left out for their PostScript outlines alone
};

// Where a run writes: job.SaveFile, or the standard output (the command line's "-o -").
enum CatalogDestination : int32_t { ToSaveFile = 0, ToStandardOutput = 1 };

// Runs one job: enumerates the fonts and writes the catalogue to job.SaveFile. Leaves no
// state behind. A failed run leaves an existing file as it was.
RunResult RunCatalog(const FontJob& job, RunReport* report = nullptr,
                     CatalogDestination destination = ToSaveFile);

// Copies the message text of a result (code page 932) with its terminator into buffer.
// Returns 0 when copied, the text's length when buffer is too small (nothing written),
// -1 for an unknown code (nothing written).
int ResultMessage(int code, char* buffer, int capacity);
