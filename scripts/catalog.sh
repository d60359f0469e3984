#!/usr/bin/env bash
# Writes the catalogue of this machine's fonts with the built-in defaults: tk.rtf in the
# current folder, sizes 11 and 18, no Japanese faces. Extra arguments go to tavik-catalog,
# built natively (linux-release preset): no Wine needed.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
bash "$source_dir/scripts/setup.sh"
(cd "$source_dir" && cmake --preset linux-release >/dev/null && cmake --build --preset linux-release --target tavik-catalog >/dev/null)
exec "$source_dir/build/linux-release/cli/tavik-catalog" "$@"
