#!/usr/bin/env bash
# The kill figures of the Windows replacement, more runs than the test makes: tavik-catalog.exe
# killed at random moments, by rename and in place (a viewer holding the file), under Wine.
#   tests/files/kill_figures_wine.sh [RUNS]      (1000 by default)
#   TAVIK_KILL_BASELINE: another build's tavik-catalog.exe, counted the same way after it.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
runs=${1:-1000}
cmake --preset windows >/dev/null
cmake --build --preset windows --target tavik-catalog replace_kill_wine >/dev/null
tools=("$PWD/build/windows/cli/tavik-catalog.exe")
if [ -n "${TAVIK_KILL_BASELINE:-}" ]; then
  tools+=("$(realpath "$TAVIK_KILL_BASELINE")")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for tool in "${tools[@]}"; do
  echo "== $tool"
  for mode in "" held; do
    # A run that counts a torn file or a leftover fails; the figures are what counts here.
    TAVIK_NO_DISPLAY=1 bash "$root/scripts/with-wine.sh" wine \
      "$root/build/windows/tests/files/replace_kill_wine.exe" "Z:${tool//\//\\}" "$runs" $mode |
      tr -d '\r' || true
    rm -rf "$work"/kills_*
  done
done
