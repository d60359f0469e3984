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
bash scripts/with-wine.sh ctest --preset windows
