#!/usr/bin/env bash
# tavik as a user starts it, on a virtual display of its own: one copy per user and display.
#   - a second start brings the running dialog to the front (above another window) and ends
#     with 0, leaving one dialog;
#   - two starts at the same moment give one dialog, and the other ends with 0;
#   - a copy killed with -9 leaves its lock and socket behind, and the next start still opens
#     the dialog (and answers the start after it);
#   - the session's end (SIGTERM) closes the dialog as Close does: exit status 0;
#   - one display under each of its names (":N", "unix:N.0", -display ...) is one copy, with
#     one lock.
# usage: single_instance_test.sh TAVIK
set -uo pipefail
tavik=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
source "$here/../support/check.sh"
source "$here/../../scripts/xvfb.sh"
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work/display" || exit 1
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LANG=C.UTF-8
cd "$work"

# The top-level windows named like the dialog, top of the stacking order first.
windows() { xwininfo -root -children 2>/dev/null | grep -E "\"$1\":" || true; }
count_dialogs() { windows Tavik | wc -l; }
dialogs_are() { [ "$(count_dialogs)" -eq "$1" ]; }
wait_for_dialogs() { wait_until 30 dialogs_are "$1"; } # wait_for_dialogs N: until N are shown
alive() { kill -0 "$1" 2>/dev/null; }
# Runs a start to its end, with a deadline; prints its exit status.
run_start() { timeout 60 "$tavik" "$@" >/dev/null 2>"$work/start.err"; echo $?; }

"$tavik" >/dev/null 2>"$work/first.err" &
first=$!
pids+=("$first")
check "the first start shows the dialog" wait_for_dialogs 1

xmessage -name other "another window" 2>/dev/null &
other=$!
pids+=("$other")
shown() { windows "$1" | grep -q .; }
wait_until 30 shown other
top_is() { xwininfo -root -children 2>/dev/null | grep -E '"(Tavik|other)":' | head -1 | grep -q "\"$1\":"; }
check "another window is above it" top_is other
check "a second start ends with 0" test "$(run_start)" -eq 0
# The first copy raises its dialog when the request reaches it, after the second has ended.
check "it brought the dialog above the other window" wait_until 30 top_is Tavik
check "one dialog, the first copy still running" test "$(count_dialogs)" -eq 1 -a -n "$(alive "$first" && echo y)"
kill "$other" 2>/dev/null

kill -TERM "$first"
wait "$first"
status=$?
check "the session's end closes the dialog with 0" test "$status" -eq 0
check "and the dialog is gone" wait_for_dialogs 0

# Two starts at the same moment.
"$tavik" >/dev/null 2>"$work/a.err" &
a=$!
"$tavik" >/dev/null 2>"$work/b.err" &
b=$!
pids+=("$a" "$b")
wait_for_dialogs 1
# The later of the two ends once the first has its lock and socket; till then it could
# still open a second dialog.
one_ended() { ! alive "$a" || ! alive "$b"; }
wait_until 60 one_ended
check "two starts at once give one dialog" test "$(count_dialogs)" -eq 1
survivor=""
ended=""
for pid in "$a" "$b"; do
  if alive "$pid"; then survivor="$survivor $pid"; else ended=$pid; fi
done
survivor=${survivor# }
check "one of them keeps it, the other ended" test -n "$ended" -a -n "$survivor" -a "$survivor" = "${survivor%% *}"
if [ -n "$ended" ]; then
  wait "$ended"
  status=$?
  check "the one that ended did so with 0" test "$status" -eq 0
fi

# A crash: kill -9 leaves the lock file and the socket behind.
for pid in $survivor; do kill -9 "$pid"; wait "$pid" 2>/dev/null; done
wait_for_dialogs 0
check "the crashed copy left its socket" test -S "$work"/tavik-xcb-*.socket
"$tavik" >/dev/null 2>"$work/after.err" &
after=$!
pids+=("$after")
check "the start after a crash shows the dialog" wait_for_dialogs 1
check "and answers the next start, which ends with 0" test "$(run_start)" -eq 0
check "still one dialog" test "$(count_dialogs)" -eq 1
kill -TERM "$after"
wait "$after"
check "it closes with 0" test $? -eq 0

# The names of one display: each start finds the copy that runs there, through one lock.
number=${DISPLAY#:}
"$tavik" >/dev/null 2>"$work/forms.err" &
forms=$!
pids+=("$forms")
check "a start on :$number shows the dialog" wait_for_dialogs 1
for form in "unix:$number" ":$number.0" "unix/:$number" "unix/localhost:$number.0"; do
  check "a start on $form finds it and ends with 0" test "$(DISPLAY=$form run_start)" -eq 0
done
check "so does one with -display unix:$number (DISPLAY elsewhere)" \
  test "$(DISPLAY=:$((number + 1)) run_start -display "unix:$number")" -eq 0
check "still one dialog" test "$(count_dialogs)" -eq 1
locks=$(cd "$work" && ls tavik-*.lock)
check "one lock, named for the display ($locks)" test "$locks" = "tavik-xcb-$number.lock"
kill -TERM "$forms"
wait "$forms"
check "it closes with 0" test $? -eq 0

[ "$failures" -eq 0 ] || { cat "$work"/*.err >&2; exit 1; }
