# The dialog's faces in a Wine prefix, as Windows has them; sourced by the dialog's tests and
# the screenshot. WINEPREFIX comes from the caller.
#   Japanese  "ＭＳ Ｐゴシック", which Wine lacks, drawn in IPA P Gothic, made to the same
#             metrics, so that the texts are measured as on Windows
#   English   "MS Shell Dlg 2", which Wine maps to Tahoma as Windows does: Wine's own Tahoma
#             (the fonts-wine package), which Debian's Wine does not load until it is among the
#             prefix's fonts
# GDI lists a replacement as a face of its own, and Tahoma is one more face: a prefix whose
# fonts are enumerated too takes both back with remove_dialog_fonts.
dialog_font_replacements='HKCU\Software\Wine\Fonts\Replacements'

install_dialog_fonts() {
  local run=$1 # the script that runs a Windows program
  "$run" reg add "$dialog_font_replacements" /v 'ＭＳ Ｐゴシック' /d IPAPGothic /f >/dev/null
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/tahoma.ttf "$WINEPREFIX/drive_c/windows/Fonts/tahoma.ttf"
}

remove_dialog_fonts() {
  local run=$1
  "$run" reg delete "$dialog_font_replacements" /v 'ＭＳ Ｐゴシック' /f >/dev/null
  rm -f "$WINEPREFIX/drive_c/windows/Fonts/tahoma.ttf"
}
