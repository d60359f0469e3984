# The checks of a test script; sourced.
#   check WHAT COMMAND...   runs the command and says "ok: WHAT" or "FAIL: WHAT"; passed and
#                           failures count them, for the script's summary and exit status.
failures=0
passed=0
check() {
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $what"; else failures=$((failures + 1)); echo "FAIL: $what"; fi
}
