#!/usr/bin/env bash
# Writes the catalogue of this machine's fonts with the built-in defaults: tk.rtf in the
# current folder, sizes 11 and 18, no Japanese faces. Extra arguments go to tavik-catalog.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
bash "$source_dir/scripts/setup.sh"
(cd "$source_dir" && cmake --preset windows >/dev/null && cmake --build --preset windows --target tavik-catalog >/dev/null)
TAVIK_NO_DISPLAY=1 bash "$source_dir/scripts/with-wine.sh" \
  "$source_dir/scripts/wine-run.sh" "$source_dir/build/windows/cli/tavik-catalog.exe" "$@"
