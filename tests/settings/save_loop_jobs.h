#pragma once

#include "catalog/font_job.h"

#include <cstdint>
#include <cstdio>

// The two jobs that the save loop stores by turns, differing in every value.
struct SaveLoopJob {
    uint32_t NameFontSize;
    uint32_t SampleFontSize;
    const char* SaveFile;
    int32_t Dbcs;
    int32_t Vertical;
    const char* AdditionalSample;
};

inline const SaveLoopJob SaveLoopJobs[2] = {
    {11, 18, "tk.rtf", 0, 0, ""},
    // "/home/user/表示/list.rtf" and "表示テスト" in code page 932
    {999, 1000, "/home/user/\x95\x5c\x8e\xa6/list.rtf", 1, 1,
     "\x95\x5c\x8e\xa6\x83\x65\x83\x58\x83\x67"},
};

// Points job at the two buffers and copies the options of SaveLoopJobs[which] into it.
inline void FillSaveLoopJob(FontJob& job, char (&saveFile)[SaveFileBufferSize],
                            char (&sample)[AdditionalSampleBufferSize], int which) {
    const SaveLoopJob& from = SaveLoopJobs[which];
    std::snprintf(saveFile, sizeof saveFile, "%s", from.SaveFile);
    std::snprintf(sample, sizeof sample, "%s", from.AdditionalSample);
    job = {from.Dbcs, from.Vertical, from.NameFontSize, from.SampleFontSize,
           sample,    sizeof sample, saveFile,          sizeof saveFile};
}
