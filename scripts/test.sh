#!/usr/bin/env bash
# Every test: the portable core alone over its scripted backends, the native build under
# AddressSanitizer and UndefinedBehaviorSanitizer, a short run of each fuzz harness, then the
# Windows build under Wine with the Japanese code page and a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test

cmake --preset portable >/dev/null
cmake --build --preset portable
ctest --preset portable

cmake --preset linux >/dev/null
cmake --build --preset linux
ctest --preset linux

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bash fuzz/run.sh

cmake --preset windows >/dev/null
cmake --build --preset windows
# The windows test preset runs a failed test once more: twice in a day of runs Wine ended a
# program silently before it had started (no output, exit 1; never seen in 600 runs of the
# same call). A failure that repeats still fails the run, and the log shows the first one.
bash scripts/with-wine.sh ctest --preset windows
