#!/usr/bin/env bash
# tavik's window on a virtual display of its own, driven with the keyboard:
#   - its WM_CLASS is the one the desktop entry names (StartupWMClass), so a dock finds the
#     entry and its icon;
#   - shown, it has loaded no image format plugin (the dialog draws PNG only, which the
#     toolkit reads itself) and no network library (its one-copy socket is a plain one);
#   - Escape closes it and the program ends with 0 (the debug build: with no report of
#     LeakSanitizer either);
#   - SIGTERM ends it with 0 while a message box is open, SIGINT while the chooser is open,
#     leaving no window; the lock and socket go with it.
# usage: window_test.sh TAVIK DESKTOP_ENTRY
set -uo pipefail
tavik=$1
entry=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=""
source "$here/../support/check.sh"
source "$here/../../scripts/xvfb.sh"
cleanup() {
  [ -n "$pid" ] && { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work/display" || exit 1
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export LANG=C.UTF-8
cd "$work"

visible() { xdotool search --onlyvisible --class '^tavik$' 2>/dev/null | wc -l; }
visible_are() { [ "$(visible)" -eq "$1" ]; }
wait_for_windows() { wait_until 30 visible_are "$1"; } # until N of its windows are shown
# Starts the program and waits for its dialog to have the keyboard, where the keys that the
# test types go; the dialog's window id in dialog.
start() {
  "$tavik" >"$work/out" 2>"$work/err" &
  pid=$!
  wait_for_windows 1 || return 1
  dialog=$(xdotool search --onlyvisible --class '^tavik$' | head -1)
  wait_until 30 has_focus "$dialog"
}
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# Waits for the program to end (30 s at most); its exit status in status.
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for_end() {
  if ! wait_until 30 ended; then
    status="still running"
    return
  fi
  wait "$pid"
  status=$?
  pid=""
}
no_sanitizer_report() { ! grep -q 'Sanitizer' "$work/err"; }
nothing_left() { test -z "$(ls "$work" | grep '^tavik-.*\.socket$')"; }

check "the dialog opens" start
class=$(xprop -id "$dialog" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\2/p')
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
check "the desktop entry names a window class" test -n "$wanted"
check "the window's class is the entry's StartupWMClass ($class)" test "$class" = "$wanted"

libraries=$(grep -oE '/[^ ]+\.so[^ ]*' "/proc/$pid/maps" | sort -u)
check "it has loaded the toolkit ($(wc -l <<<"$libraries") libraries)" grep -q 'libQt6Widgets' <<<"$libraries"
check "but no image format plugin" test -z "$(grep '/imageformats/' <<<"$libraries")"
check "and no network library" test -z "$(grep -E 'libQt6Network|libproxy|libgssapi|libkrb5' <<<"$libraries")"

xdotool key --clearmodifiers Escape
wait_for_end
check "Escape ends it with 0 ($status)" test "$status" = 0
check "with no sanitizer report" no_sanitizer_report
check "and takes its socket with it" nothing_left

# A message box: Run with a file that cannot be created.
check "the dialog opens again" start
xdotool type --delay 5 "$work/no such folder/x.rtf"
xdotool key Return
check "Run's failure shows a message box" wait_for_windows 2
kill -TERM "$pid"
wait_for_end
check "SIGTERM with the message box open ends it with 0 ($status)" test "$status" = 0
check "no window is left" wait_for_windows 0
check "nor its socket" nothing_left

# The chooser.
check "the dialog opens a third time" start
xdotool key alt+b
check "Browse shows the chooser" wait_for_windows 2
kill -INT "$pid"
wait_for_end
check "SIGINT with the chooser open ends it with 0 ($status)" test "$status" = 0
check "no window is left" wait_for_windows 0
check "nor its socket" nothing_left

[ "$failures" -eq 0 ] || { cat "$work/err" >&2; exit 1; }
