#!/usr/bin/env bash
# Runs a Windows program under Wine the way the tests expect it (scripts/wine-env.sh).
# WINEPREFIX (and DISPLAY for the dialog) come from the caller, normally scripts/with-wine.sh.
source "$(dirname "$0")/wine-env.sh"
exec wine "$@"
