#!/usr/bin/env bash
# Starts Tavik.exe under Wine on a virtual display with the Japanese code page, takes a
# picture of its dialog and writes it to docs/dialog.png (or the path given). The program
# runs in a private Wine prefix with nothing stored, so the picture shows the defaults.
#   TAVIK_BUILD_DIR: a Windows build that already holds ui/Tavik.exe (default: build it
#   with the windows preset).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$source_dir/docs/dialog.png}")
bash "$source_dir/scripts/setup.sh"
if [ -z "${TAVIK_BUILD_DIR:-}" ]; then
  (cd "$source_dir" && cmake --preset windows >/dev/null && cmake --build --preset windows --target Tavik >/dev/null)
  build_dir=$source_dir/build/windows
else
  build_dir=$(realpath "$TAVIK_BUILD_DIR")
fi
exe=$build_dir/ui/Tavik.exe
[ -f "$exe" ] || { echo "screenshot: no $exe" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

unset TAVIK_NO_DISPLAY TAVIK_WINEPREFIX # a fresh prefix and a display of its own
export TAVIK_SHOT_EXE=$exe TAVIK_SHOT_OUT=$out TAVIK_SHOT_SCRIPTS=$source_dir/scripts
bash "$source_dir/scripts/with-wine.sh" bash -c '
  set -euo pipefail
  source "$TAVIK_SHOT_SCRIPTS/xvfb.sh" # the wait for the dialog and its picture
  # No window manager runs on the virtual display: Wine draws the frame and the caption.
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
  # Wine has no "ＭＳ Ｐゴシック"; IPA P Gothic is drawn to the same metrics.
  wine reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "ＭＳ Ｐゴシック" /d "IPAPGothic" /f >/dev/null 2>&1
  work=$(mktemp -d)
  cd "$work"
  "$TAVIK_SHOT_SCRIPTS/wine-run.sh" "$TAVIK_SHOT_EXE" </dev/null >/dev/null 2>&1 &
  wait_for_window Tavik 20 || { echo "screenshot: the dialog did not appear" >&2; exit 1; }
  picture_of_dialog "$TAVIK_SHOT_OUT"
  rm -rf "$work"
'
# with-wine.sh stops the prefix server on its way out, which ends the program with it.
echo "screenshot: wrote $out"
