#!/usr/bin/env bash
# Times tavik's start, warm: whole runs from the program's start until its dialog is shown
# (and closed), against a minimal Qt program that shows an empty dialog of the same size, one
# after the other on one virtual display. Prints the medians and their ratio (target: at most
# 1.3).   usage: run_desktop_start_benchmark.sh [RUNS]   (default 40 of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-40}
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
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config
cd "$work"

/usr/bin/python3 - "$bench" "$runs" <<'PY'
import statistics, subprocess, sys, time
bench, runs = sys.argv[1], int(sys.argv[2])
probe = [f"{bench}/desktop_start_probe"]
size = subprocess.run(probe, capture_output=True, text=True, check=True).stdout.split()
minimal = [f"{bench}/minimal_dialog"] + size

def run(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000

for _ in range(3):  # warm: the programs, the libraries and the fonts in the page cache
    run(probe), run(minimal)
times = {"tavik": [], "minimal": []}
for _ in range(runs):  # side by side, alternating
    times["tavik"].append(run(probe))
    times["minimal"].append(run(minimal))
for name, values in times.items():
    print(f"{name:8} median {statistics.median(values):6.1f} ms, fastest {min(values):6.1f} ms"
          f" ({runs} runs)")
ratio = statistics.median(times["tavik"]) / statistics.median(times["minimal"])
print(f"dialog {size[0]} x {size[1]} pixels; start to dialog shown: ratio {ratio:.2f} (target at most 1.3)")
PY
