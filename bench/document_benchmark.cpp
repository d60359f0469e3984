// The document writer against the cost of writing its bytes with a single fwrite.

#include "catalog/document.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int EntryCount = 10000;

// List and Job point into the fixture's own Entries, Sample and Path, so a copied or moved fixture
// would still refer to the old one. TheFixture builds the one instance in place and hands out a
// reference.
struct Fixture {
    std::vector<FontEntry> Entries;
    FontList List;
    char Sample[64];
    char Path[260] = "bench.rtf";
    FontJob Job;

    Fixture() {
        Entries.resize(EntryCount);
        for (int i = 0; i < EntryCount; ++i) {
            FontEntry& e = Entries[i];
            // ＭＳ 明朝 followed by a number: double-byte text like a real Japanese face name.
            std::snprintf(e.FaceName, sizeof e.FaceName, "\x82\x6C\x82\x72 \x96\xBE\x92\xA9 %d", i);
            e.Family = 0x10;
            e.CharSet = 128;
        }
        // Taken after the resize, since growing the vector later could move the entries away from
        // this pointer. WriteCatalogDocument treats a negative default index as entry 0.
        List = {Entries.data(), EntryCount, -1, 0};
        // 31 double-byte characters and one letter: 63 bytes.
        std::string sample;
        for (int i = 0; i < 31; ++i) {
            sample += "\x82\xA0";
        }
        sample += "A";
        // The copy includes the terminator: 31 * 2 + 1 + 1 = 64 bytes, exactly the size of Sample.
        // One more character in the loop needs a larger array.
        std::memcpy(Sample, sample.c_str(), sample.size() + 1);
        Job = {1, 0, 11, 18, Sample, sizeof Sample, Path, sizeof Path};
    }
};

const Fixture& TheFixture() {
    static const Fixture fixture;
    return fixture;
}

// A sink that reports success for each block, so the stream it serves never drops bytes.
bool AppendToString(void* context, const char* bytes, size_t count) {
    static_cast<std::string*>(context)->append(bytes, count);
    return true;
}

const std::string& DocumentBytes() {
    static const std::string bytes = [] {
        std::string out;
        // On the heap because the stream carries its 64 KiB buffer inside itself.
        auto stream = std::make_unique<CatalogStream>();
        OpenStream(*stream, AppendToString, &out);
        WriteCatalogDocument(*stream, TheFixture().Job, TheFixture().List);
        // The tail of the document sits in the stream's buffer until this call, so out is complete
        // only after it.
        CloseStream(*stream);
        return out;
    }();
    return bytes;
}

// Both benchmarks write into the same kind of file, rewound before each pass.
std::FILE* BenchmarkFile() {
    static std::FILE* file = std::tmpfile();
    // Each pass overwrites the one before, which keeps the file at the size of one document.
    // Rewinding also writes out what the previous pass left in the file's own buffer.
    std::rewind(file);
    return file;
}

void BM_WriteCatalogDocument(benchmark::State& state) {
    const Fixture& f = TheFixture();
    auto stream = std::make_unique<CatalogStream>();
    for (auto _ : state) {
        std::FILE* file = BenchmarkFile();
        // Reopening resets the position and the failure flag, so one allocation made outside the
        // timed loop serves every pass.
        OpenStream(*stream, file);
        WriteCatalogDocument(*stream, f.Job, f.List);
        benchmark::DoNotOptimize(CloseStream(*stream));
    }
    // On first use DocumentBytes writes a whole document, so it is called here after the loop,
    // where that work isn't timed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(DocumentBytes().size()));
}

void BM_SingleFwriteOfTheSameBytes(benchmark::State& state) {
    // Fetched before the loop for the same reason: building the bytes stays out of the
    // measurement.
    const std::string& bytes = DocumentBytes();
    for (auto _ : state) {
        std::FILE* file = BenchmarkFile();
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), file));
        std::fflush(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_WriteCatalogDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleFwriteOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
