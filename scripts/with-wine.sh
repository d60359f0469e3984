#!/usr/bin/env bash
# Runs a command with a private Wine prefix and a virtual display, then stops both.
# Only the processes started here are stopped, by their prefix and process id.
#   TAVIK_WINEPREFIX: use (and keep) this prefix instead of a temporary one.
#   TAVIK_NO_DISPLAY: start no virtual display.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"
source "$here/xvfb.sh"

export WINEPREFIX=${TAVIK_WINEPREFIX:-$(mktemp -d /tmp/tavik-wine.XXXXXX)}
mkdir -p "$WINEPREFIX"

display_file=""
keeper_fifo=""
cleanup() {
  if [ -n "$keeper_fifo" ]; then exec 9>&-; rm -f "$keeper_fifo"; fi
  wineserver -k 2>/dev/null || true
  stop_xvfb
  if [ -n "$display_file" ]; then rm -f "$display_file"; fi
  if [ -z "${TAVIK_WINEPREFIX:-}" ]; then rm -rf "$WINEPREFIX"; fi
}
trap cleanup EXIT

if [ -z "${TAVIK_NO_DISPLAY:-}" ]; then
  display_file=$(mktemp /tmp/tavik-display.XXXXXX)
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
keeper_fifo=$(mktemp -u /tmp/tavik-keeper.XXXXXX)
mkfifo "$keeper_fifo"
wine cmd /c pause <"$keeper_fifo" >/dev/null 2>&1 &
exec 9>"$keeper_fifo"
"$@" 9>&-
