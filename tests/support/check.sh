# The checks of a test script; sourced.
#   check WHAT COMMAND...   runs the command and says "ok: WHAT" or "FAIL: WHAT"; passed and
#                           failures count them, for the script's summary and exit status.
#   wait_until SECONDS COMMAND...   runs the command every tenth of a second until it
#                           succeeds (then succeeds at once) or SECONDS have passed (then
#                           fails). For what a program does in its own time: the bound is
#                           what a loaded machine may need, not what a quiet one takes.
failures=0
passed=0
check() {
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $what"; else failures=$((failures + 1)); echo "FAIL: $what"; fi
}
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
