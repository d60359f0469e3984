#!/usr/bin/env bash
# Starts tavik, the desktop program, on a virtual display under a locale (Japanese), takes a
# picture of its dialog and writes it to docs/dialog-linux.png (or the path given). Nothing is
# stored in its private configuration folder, so the picture shows the defaults. No window
# manager runs there: the picture is the dialog without a frame.
#   TAVIK_BUILD_DIR: a native build that already holds ui/tavik (default: build it with the
#   linux-release preset).
#   TAVIK_SHOT_LOCALE: the locale (default ja_JP.UTF-8; en_US.UTF-8 gives the English dialog).
#   TAVIK_SHOT_DPI: the screen's dots per inch, as the toolkit's scale (default 96; 144 is
#   150 %).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$source_dir/docs/dialog-linux.png}")
bash "$source_dir/scripts/setup.sh" test
if [ -z "${TAVIK_BUILD_DIR:-}" ]; then
  (cd "$source_dir" && cmake --preset linux-release >/dev/null &&
    cmake --build --preset linux-release --target tavik >/dev/null)
  build_dir=$source_dir/build/linux-release
else
  build_dir=$(realpath "$TAVIK_BUILD_DIR")
fi
program=$build_dir/ui/tavik
[ -x "$program" ] || { echo "screenshot: no $program" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

source "$source_dir/scripts/xvfb.sh"
work=$(mktemp -d)
tavik=""
cleanup() {
  [ -n "$tavik" ] && { kill "$tavik" 2>/dev/null || true; wait "$tavik" 2>/dev/null || true; }
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work/display"
locale=${TAVIK_SHOT_LOCALE:-ja_JP.UTF-8}
export QT_QPA_PLATFORM=xcb LANG=$locale LC_ALL=$locale LANGUAGE=
export QT_SCALE_FACTOR=$(awk "BEGIN { print ${TAVIK_SHOT_DPI:-96} / 96 }")
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config ASAN_OPTIONS=detect_leaks=0
(cd "$work" && exec "$program" </dev/null >/dev/null 2>&1) &
tavik=$!
wait_for_window Tavik 10 || { echo "screenshot: the dialog did not appear" >&2; exit 1; }
picture_of_dialog "$out"
echo "screenshot: wrote $out"
