#!/usr/bin/env bash
# Starts Tavik.exe under Wine on a virtual display with the Japanese code page, takes a
# picture of its dialog and writes it to docs/dialog.png (or the path given). The program
# runs in a private Wine prefix with nothing stored, so the picture shows the defaults.
#   TAVIK_BUILD_DIR: a Windows build that already holds ui/Tavik.exe (default: build it
#   with the windows preset).
#   TAVIK_SHOT_LOCALE: the system's locale (default ja_JP.UTF-8; en_US.UTF-8 gives the
#   English dialog on code page 1252).
#   TAVIK_SHOT_UI_LOCALE: the interface's locale, where it differs (ja_JP.UTF-8 with the
#   English system locale: the Japanese dialog on code page 1252).
#   TAVIK_SHOT_DPI: the screen's dots per inch (default 96; 144 is 150 %).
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
export TAVIK_WINE_LOCALE=${TAVIK_SHOT_LOCALE:-ja_JP.UTF-8} TAVIK_SHOT_DPI=${TAVIK_SHOT_DPI:-96}
export TAVIK_WINE_UI_LOCALE=${TAVIK_SHOT_UI_LOCALE:-} TAVIK_WINE_CODE_PAGE_LOCALE=
bash "$source_dir/scripts/with-wine.sh" bash -c '
  set -euo pipefail
  source "$TAVIK_SHOT_SCRIPTS/xvfb.sh" # the wait for the dialog and its picture
  source "$TAVIK_SHOT_SCRIPTS/wine-dialog-fonts.sh"
  # No window manager runs on the virtual display: Wine draws the frame and the caption.
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
  install_dialog_fonts "$TAVIK_SHOT_SCRIPTS/wine-run.sh"
  wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$TAVIK_SHOT_DPI" \
    /f >/dev/null 2>&1
  work=$(mktemp -d)
  cd "$work"
  "$TAVIK_SHOT_SCRIPTS/wine-run.sh" "$TAVIK_SHOT_EXE" </dev/null >/dev/null 2>&1 &
  wait_for_window Tavik 20 || { echo "screenshot: the dialog did not appear" >&2; exit 1; }
  picture_of_dialog "$TAVIK_SHOT_OUT"
  rm -rf "$work"
'
# with-wine.sh stops the prefix server on its way out, which ends the program with it.
echo "screenshot: wrote $out"
