#!/usr/bin/env bash
# Runs a command with a private Wine prefix, home and temporary folder and a virtual display,
# then stops the server and the display and removes the folders. Only the processes started
# here are stopped, by their prefix and process id.
#   TAVIK_WINEPREFIX: use (and keep) this prefix instead of a temporary one.
#   TAVIK_NO_DISPLAY: start no virtual display.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"
source "$here/xvfb.sh"

# What the run writes besides the command's own files stays in one folder, removed at the
# end: the prefix (unless kept), and a home and a temporary folder for Wine and every program
# under it. Wine's server keeps a folder of its own in the temporary folder, which it never
# removes; LibreOffice and the toolkits write into the home (~/.config, dconf).
run=$(mktemp -d "${TMPDIR:-/tmp}/tavik-wine.XXXXXX")
export WINEPREFIX=${TAVIK_WINEPREFIX:-$run/prefix}
mkdir -p "$WINEPREFIX" "$run/home" "$run/tmp"
export HOME=$run/home TMPDIR=$run/tmp
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME

display_file=""
keeper_fifo=""
cleanup() {
  if [ -n "$keeper_fifo" ]; then exec 9>&-; rm -f "$keeper_fifo"; fi
  wineserver -k 2>/dev/null || true
  stop_xvfb
  if [ -n "$display_file" ]; then rm -f "$display_file"; fi
  rm -rf "$run"
}
trap cleanup EXIT

if [ -z "${TAVIK_NO_DISPLAY:-}" ]; then
  display_file=$run/display
  start_xvfb "$display_file"
fi

# The server and Wine's own services stay up between test programs, so each start is quick.
# They are started here, away from the command's output: a runner such as ctest waits for
# every process that holds its pipe.
wineserver -p </dev/null >/dev/null 2>&1
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i </dev/null >/dev/null 2>&1
else
  wineboot </dev/null >/dev/null 2>&1
fi
# A Wine program that waits while the command runs (until this script closes its input): with
# no program left, Wine ends its desktop and services a moment later, and the next program
# waits several seconds for them to start again.
keeper_fifo=$run/keeper
mkfifo "$keeper_fifo"
wine cmd /c pause <"$keeper_fifo" >/dev/null 2>&1 &
exec 9>"$keeper_fifo"
"$@" 9>&-
