// The file store's save and load, in a private configuration folder on the disk that holds
// the build (a save is dominated by the flushes that make it durable).

#include "catalog/font_job.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Job {
    FontJob Options;
    char SaveFile[SaveFileBufferSize] = "/home/user/Dokumente/Schriften/Übersicht.rtf";
    // 表示テスト in code page 932
    char Sample[AdditionalSampleBufferSize] = "\x95\x5c\x8e\xa6\x83\x65\x83\x58\x83\x67";

    Job() { Options = {1, 0, 11, 18, Sample, sizeof Sample, SaveFile, sizeof SaveFile}; }
};

// A configuration folder of its own beside the benchmark, removed at exit.
struct ConfigFolder {
    std::filesystem::path Path;
    ConfigFolder() {
        std::string pattern = (std::filesystem::current_path() / "settings-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        Path = pattern;
        setenv("XDG_CONFIG_HOME", Path.c_str(), 1);
    }
    ~ConfigFolder() { std::filesystem::remove_all(Path); }
};

ConfigFolder& TheFolder() {
    static ConfigFolder folder;
    return folder;
}

void BM_SaveSettings(benchmark::State& state) {
    TheFolder();
    Job job;
    for (auto _ : state) {
        ++job.Options.NameFontSize;
        if (SaveSettings(job.Options) != 1) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

void BM_LoadSettings(benchmark::State& state) {
    TheFolder();
    Job saved;
    if (SaveSettings(saved.Options) != 1) {
        state.SkipWithError("save failed");
        return;
    }
    Job loaded;
    for (auto _ : state) {
        if (LoadSettings(loaded.Options) != 1) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(loaded.SaveFile);
    }
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
