#!/usr/bin/env bash
# Times tavik's start, warm: whole runs from the program's start until its dialog is shown
# (and closed), against a minimal Qt program that shows an empty dialog of the same size, on
# one virtual display. The two take turns, in pairs whose order alternates, so that a noisy
# moment of a shared machine falls on both. Prints the medians, their ratio (target: at most
# 1.15), and the spread of the ratio: the middle half and the middle 90 % of the pairs' own
# ratios, and the 2.5 to 97.5 % range of the ratio of medians over resampled runs.
#   usage: run_desktop_start_benchmark.sh [RUNS]   (default 41 of each)
#   TAVIK_BENCH_BASELINE=PROGRAM times an earlier build of the probe in the same turns.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-41}
cmake --preset linux-release -DTAVIK_BENCHMARKS=ON -DTAVIK_TESTS=OFF >/dev/null
cmake --build --preset linux-release --target desktop_start_probe minimal_dialog >/dev/null
bench=$PWD/build/linux-release/bench

source scripts/xvfb.sh
work=$(mktemp -d)
cleanup() {
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work/display"
export QT_QPA_PLATFORM=xcb LANG=ja_JP.UTF-8
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
cd "$work"

/usr/bin/python3 - "$bench" "$runs" "${TAVIK_BENCH_BASELINE:-}" <<'PY'
import random, statistics, subprocess, sys, time
bench, runs, baseline = sys.argv[1], int(sys.argv[2]), sys.argv[3]
probe = [f"{bench}/desktop_start_probe"]
size = subprocess.run(probe, capture_output=True, text=True, check=True).stdout.split()
programs = {"tavik": probe, "minimal": [f"{bench}/minimal_dialog"] + size}
if baseline:
    programs["baseline"] = [baseline]

def run(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000

for _ in range(3):  # warm: the programs, the libraries and the fonts in the page cache
    for command in programs.values():
        run(command)
times = {name: [] for name in programs}
names = list(programs)
for turn in range(runs):
    for name in names if turn % 2 == 0 else reversed(names):
        times[name].append(run(programs[name]))

def quantile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(q * (len(ordered) - 1))))]

for name, values in times.items():
    print(f"{name:8} median {statistics.median(values):6.1f} ms, fastest {min(values):6.1f} ms"
          f" ({runs} runs)")
random.seed(1)
for name in [n for n in names if n != "minimal"]:
    ratio = statistics.median(times[name]) / statistics.median(times["minimal"])
    pairs = [a / b for a, b in zip(times[name], times["minimal"])]
    resampled = []
    for _ in range(2000):
        picks = [random.randrange(runs) for _ in range(runs)]
        resampled.append(statistics.median(times[name][i] for i in picks) /
                         statistics.median(times["minimal"][i] for i in picks))
    print(f"{name}: ratio of medians {ratio:.2f} (resampled 95 %: {quantile(resampled, 0.025):.2f}"
          f" to {quantile(resampled, 0.975):.2f}); pairs' ratios: median"
          f" {statistics.median(pairs):.2f}, middle half {quantile(pairs, 0.25):.2f} to"
          f" {quantile(pairs, 0.75):.2f}, middle 90 % {quantile(pairs, 0.05):.2f} to"
          f" {quantile(pairs, 0.95):.2f}")
print(f"dialog {size[0]} x {size[1]} pixels; start to dialog shown, target at most 1.15")
PY
