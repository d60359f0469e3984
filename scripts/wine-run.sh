#!/usr/bin/env bash
# Runs a Windows program under Wine the way the tests expect it: Japanese code page,
# quiet, never offering Mono or Gecko. WINEPREFIX (and DISPLAY for the dialog) come
# from the caller; scripts/test.sh sets up a private prefix.
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=;mshtml="
exec wine "$@"
