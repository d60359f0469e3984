#!/usr/bin/env bash
# Runs a command in a fresh Wine prefix of its own whose screen has DPI dots per inch, on the
# caller's display, prepared as for the dialog tests. Wine reads the DPI (LogPixels) when a
# process starts, so every program started here sees it.
#   run_at_dpi.sh DPI COMMAND...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dpi=$1
shift
export TAVIK_NO_DISPLAY=1 # the caller's display
unset TAVIK_WINEPREFIX    # a prefix of its own, removed afterwards
exec bash "$here/../../scripts/with-wine.sh" bash -c '
  set -euo pipefail
  "$0/../../scripts/wine-run.sh" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels \
    /t REG_DWORD /d "$1" /f >/dev/null
  bash "$0/dialog_prefix.sh" setup
  shift
  "$@"' "$here" "$dpi" "$@"
