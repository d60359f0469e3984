#!/usr/bin/env bash
# Writes the catalogue of this machine's fonts with the built-in defaults: tk.rtf in the
# current folder, sizes 11 and 18, no Japanese faces. Extra arguments go to tavik-catalog,
# built natively without the tests (catalog preset): only the build step of the set-up.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
bash "$source_dir/scripts/setup.sh" build
(cd "$source_dir" && cmake --preset catalog >/dev/null && cmake --build --preset catalog >/dev/null)
exec "$source_dir/build/catalog/cli/tavik-catalog" "$@"
