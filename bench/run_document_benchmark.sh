#!/usr/bin/env bash
# Builds the optimised native tree with the benchmarks and prints the writer's throughput and
# its ratio to one fwrite of the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux-release -DTAVIK_BENCHMARKS=ON -DTAVIK_TESTS=OFF >/dev/null
cmake --build --preset linux-release --target document_benchmark >/dev/null
out=$(mktemp)
build/linux-release/bench/document_benchmark --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json
/usr/bin/python3 - "$out" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
writer = runs["BM_WriteCatalogDocument"]
fwrite = runs["BM_SingleFwriteOfTheSameBytes"]
print(f"writer: {writer['bytes_per_second'] / 1e6:.0f} MB/s, single fwrite: {fwrite['bytes_per_second'] / 1e6:.0f} MB/s, "
      f"ratio {writer['real_time'] / fwrite['real_time']:.2f} (target at most 2)")
PY
rm -f "$out"
