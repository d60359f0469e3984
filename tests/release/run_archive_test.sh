#!/usr/bin/env bash
# The release archive as a user meets it: unpacked into a fresh Wine prefix (nothing installed
# but Wine itself), both programs started from there once. tavik-catalog.exe tells its version
# and writes a catalogue; Tavik.exe opens its dialog on the caller's display and closes when
# asked, as from the task bar, with exit code 0.
#   run_archive_test.sh ARCHIVE_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../scripts

if [ "${1:-}" != --in-prefix ]; then
  archive=$(ls "$1"/tavik-*-windows-x64.zip)
  work=$(mktemp -d /tmp/tavik-archive-run.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  /usr/bin/python3 -m zipfile -e "$archive" "$work" || exit 1
  folder=$(echo "$work"/tavik-*-windows-x64)
  # A prefix of its own, made here and removed afterwards, on the caller's display.
  TAVIK_NO_DISPLAY=1 env -u TAVIK_WINEPREFIX bash "$scripts/with-wine.sh" \
    bash "$0" --in-prefix "$folder"
  exit
fi

folder=$2
cd "$folder" || exit 1
source "$here/../support/check.sh"
source "$scripts/xvfb.sh"

# Only the system's DLLs: the programs are static.
for exe in Tavik.exe tavik-catalog.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' |
    grep -vxE 'advapi32\.dll|comdlg32\.dll|gdi32\.dll|imm32\.dll|kernel32\.dll|msvcrt\.dll|shell32\.dll|user32\.dll')
  check "$exe needs only system DLLs${dlls:+, not $dlls}" test -z "$dlls"
done

"$scripts/wine-run.sh" tavik-catalog.exe --version >version.txt 2>&1
check "tavik-catalog.exe --version exits 0" test $? -eq 0
check "and names itself" grep -qE '^tavik-catalog \(Tavik\) [0-9]' version.txt

"$scripts/wine-run.sh" tavik-catalog.exe -o catalog.rtf >run.txt 2>&1
check "tavik-catalog.exe writes a catalogue" test $? -eq 0
check "an RTF file" test "$(head -c 6 catalog.rtf 2>/dev/null)" = '{\rtf1'

"$scripts/wine-run.sh" Tavik.exe </dev/null >/dev/null 2>&1 &
dialog_pid=$!
check "Tavik.exe shows its dialog" wait_for_window Tavik 30
# Asked to close as Windows asks a program (WM_CLOSE to its window), it ends with 0.
"$scripts/wine-run.sh" taskkill /im Tavik.exe >/dev/null 2>&1
for _ in $(seq 100); do kill -0 "$dialog_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$dialog_pid" 2>/dev/null; then
  check "Tavik.exe ends when asked to close" false
  kill "$dialog_pid" 2>/dev/null
else
  wait "$dialog_pid"
  check "Tavik.exe ends with 0 when asked to close" test $? -eq 0
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
