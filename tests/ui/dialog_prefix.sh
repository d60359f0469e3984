#!/usr/bin/env bash
# Prepares the Wine prefix for the dialog tests, or takes the preparation back.
#   dialog_prefix.sh setup    the test's windows unmanaged (without a window manager Wine waits
#                             two seconds for one each time a managed window is hidden), and
#                             the dialog's font "ＭＳ Ｐゴシック", which Wine lacks, drawn in
#                             IPA P Gothic, made to the same metrics, so that the texts are
#                             measured as on Windows
#   dialog_prefix.sh cleanup  the font replacement removed again: GDI lists a replacement as
#                             a face of its own, which the enumeration tests in the same prefix
#                             must not see
# WINEPREFIX (and DISPLAY) come from the caller.
set -euo pipefail
run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run.sh
fonts='HKCU\Software\Wine\Fonts\Replacements'
case ${1:-} in
setup)
  "$run" reg add 'HKCU\Software\Wine\AppDefaults\ui_dialog_wine_test.exe\X11 Driver' \
    /v Managed /d N /f >/dev/null
  "$run" reg add "$fonts" /v 'ＭＳ Ｐゴシック' /d IPAPGothic /f >/dev/null
  ;;
cleanup)
  "$run" reg delete "$fonts" /v 'ＭＳ Ｐゴシック' /f >/dev/null
  ;;
*)
  echo "usage: dialog_prefix.sh setup|cleanup" >&2
  exit 64
  ;;
esac
