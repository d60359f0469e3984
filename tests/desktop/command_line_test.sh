#!/usr/bin/env bash
# tavik as a command, with no display at all, so that any start of the dialog would fail:
#   - --help and --version print and end with 0; a usage error names the argument and ends
#     with 64; none of them opens anything;
#   - without a display (none set, one that is not there, a platform that cannot start) the
#     program says "tavik: cannot open display" and ends with 1, where the toolkit aborted;
#   - the manual page says the same.
# usage: command_line_test.sh TAVIK MANUAL_PAGE VERSION
set -uo pipefail
tavik=$1
manual=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/check.sh"

unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LANG=C.UTF-8
cd "$work"

# run ARGS...: the exit status; out and err hold what it printed.
run() { timeout 20 "$tavik" "$@" >"$work/out" 2>"$work/err"; echo $?; }
printed() { grep -qF -- "$1" "$work/$2"; }
nothing_on() { test ! -s "$work/$1"; }
lines_on() { test "$(wc -l <"$work/$2")" -eq "$1"; }

check "--help ends with 0" test "$(run --help)" -eq 0
check "and prints the usage on stdout" printed "usage: tavik" out
check "with both options of its own" printed "--version" out
check "and the exit statuses" printed "64 a usage error" out
check "and nothing on stderr" nothing_on err
check "--version ends with 0" test "$(run --version)" -eq 0
check "and prints the program's version" test "$(cat "$work/out")" = "tavik (Tavik) $version"

# case: WHAT, the arguments, then what stderr's first line must hold.
usage_case() {
  local what=$1 first=$2
  shift 2
  local status
  status=$(run "$@")
  check "$what: exit 64" test "$status" -eq 64
  check "$what: says \"$first\"" test "$(head -1 "$work/err")" = "$first"
  check "$what: then the usage" printed "usage: tavik" err
  check "$what: two lines, nothing on stdout" lines_on 2 err
  nothing_on out || check "$what: nothing on stdout" false
}
usage_case "an unknown option" "tavik: --bogus: unknown option" --bogus
usage_case "a prefix of an option" "tavik: --vers: unknown option" --vers
usage_case "--help with more" "tavik: --help takes no other argument" --help -reverse
usage_case "--version with more" "tavik: --version takes no other argument" --version x
usage_case "a toolkit option without its value" "tavik: -platform: needs a value" -platform
usage_case "a file" "tavik: out.rtf: unexpected argument (tavik takes no file)" out.rtf
usage_case "a word after --" "tavik: --help: unexpected argument (tavik takes no file)" -- --help

# No display: the message instead of the toolkit's abort (134, "Reinstalling the
# application may fix this problem").
# no_display_case WHAT [NAME=VALUE...] [-- ARGUMENTS...]
no_display_case() {
  local what=$1
  shift
  local settings=() status
  while [ $# -gt 0 ] && [ "$1" != -- ]; do settings+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  status=$(env "${settings[@]}" timeout 20 "$tavik" "$@" >"$work/out" 2>"$work/err"; echo $?)
  check "$what: exit 1" test "$status" -eq 1
  check "$what: \"tavik: cannot open display\" last" \
    test "$(tail -1 "$work/err")" = "tavik: cannot open display"
  check "$what: no abort message" test -z "$(grep -i 'reinstalling' "$work/err")"
}
no_display_case "no DISPLAY"
no_display_case "a display that is not there" DISPLAY=:"$((RANDOM % 1000 + 3000))"
no_display_case "-display that is not there" -- -display :3999
no_display_case "an X platform with no display" QT_QPA_PLATFORM=xcb
no_display_case "a Wayland socket that is not there" QT_QPA_PLATFORM=wayland \
  WAYLAND_DISPLAY="$work/no-such-socket"
check "nothing was left in the runtime folder" test -z "$(ls "$work" | grep -v '^out$\|^err$')"

# The manual page.
for text in '\-\-help' '\-\-version' '\-platform' 'cannot open display' '64'; do
  check "the manual page has $text" grep -qF -- "$text" "$manual"
done

[ "$failures" -eq 0 ] || { cat "$work"/err >&2; exit 1; }
