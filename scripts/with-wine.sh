#!/usr/bin/env bash
# Runs a command with a private Wine prefix and a virtual display, then stops both.
# Only the processes started here are stopped, by their prefix and process id.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

export WINEPREFIX=${TAVIK_WINEPREFIX:-$(mktemp -d /tmp/tavik-wine.XXXXXX)}
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

display=""
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ -z "${TAVIK_WINEPREFIX:-}" ]; then rm -rf "$WINEPREFIX"; fi
}
trap cleanup EXIT

if [ -z "${TAVIK_NO_DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=$n; break; fi
  done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
  export DISPLAY=":$display"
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
"$@"
