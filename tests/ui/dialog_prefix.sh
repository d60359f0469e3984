#!/usr/bin/env bash
# Prepares the Wine prefix for the dialog tests, or takes the preparation back.
#   dialog_prefix.sh setup    the test's windows unmanaged (without a window manager Wine waits
#                             two seconds for one each time a managed window is hidden), and
#                             the dialog's faces as Windows has them (scripts/wine-dialog-fonts.sh)
#   dialog_prefix.sh cleanup  the faces taken back: the enumeration tests in the same prefix
#                             must not see them
# WINEPREFIX (and DISPLAY) come from the caller.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
run=$scripts/wine-run.sh
source "$scripts/wine-dialog-fonts.sh"
case ${1:-} in
setup)
  "$run" reg add 'HKCU\Software\Wine\AppDefaults\ui_dialog_wine_test.exe\X11 Driver' \
    /v Managed /d N /f >/dev/null
  install_dialog_fonts "$run"
  ;;
cleanup)
  remove_dialog_fonts "$run"
  ;;
*)
  echo "usage: dialog_prefix.sh setup|cleanup" >&2
  exit 64
  ;;
esac
