#pragma once

#include "catalog/font_job.h"

// The options of the last successful run, stored per user, over the built-in defaults.
// Every operation opens the store, works and closes it; nothing is cached.

enum : uint32_t { DefaultNameFontSize = 11, DefaultSampleFontSize = 18 };
extern const char DefaultSaveFile[]; // "tk.rtf"

// Sets every option of job to its default. job's string pointers and capacities must already
// point to its buffers (260 and 64 bytes); the default strings are copied into them.
void SetDefaultSettings(FontJob& job);

// Overlays the stored options on job. 1 when all six values were read, else 0.
int LoadSettings(FontJob& job);
// Stores the six options of job. 1 when all six were written, else 0.
int SaveSettings(const FontJob& job);
// Removes the stored options. 1 on success, else 0.
int ClearSettings();
