#!/usr/bin/env bash
# Builds the optimised native tree with the benchmarks and times SaveSettings and LoadSettings
# over the file store, in a private configuration folder on the disk that holds the build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux-release -DTAVIK_BENCHMARKS=ON -DTAVIK_TESTS=OFF >/dev/null
cmake --build --preset linux-release --target settings_benchmark >/dev/null
cd build/linux-release/bench
./settings_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
