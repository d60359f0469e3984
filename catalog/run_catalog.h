#pragma once

#include "catalog/font_job.h"

// Runs one job: enumerates the fonts and writes the catalogue to job.SaveFile. Leaves no
// state behind. When faceCount is given it receives the number of faces written (0 unless
// the result is RunOk).
RunResult RunCatalog(const FontJob& job, int* faceCount = nullptr);

// Copies the message text of a result (code page 932) with its terminator into buffer.
// Returns 0 when copied, the text's length when buffer is too small (nothing written),
// -1 for an unknown code (nothing written).
int ResultMessage(int code, char* buffer, int capacity);
