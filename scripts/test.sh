#!/usr/bin/env bash
# Every test, in suites: the portable core alone over its scripted backends, the native build
# under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of each fuzz harness, then
# the Windows build under Wine with the Japanese code page and a virtual display.
# Each suite runs whatever the ones before it gave, so one failure hides no other. At the end
# a line per suite says whether it passed, the step that failed and the tests that failed, and
# how long it took; the script fails when any suite failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test || { echo "test: the set-up failed" >&2; exit 1; }

# The suites run with a home and a temporary folder of their own, so that no test reaches the
# user's files, and what a test leaves in either shows at the end as a failure of its own.
scratch=$(mktemp -d /tmp/tavik-test.XXXXXX)
mkdir "$scratch/home" "$scratch/tmp"
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home TMPDIR=$scratch/tmp
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME

failed_step=""
step() { # NAME COMMAND...: runs the command; a failure names the step
  failed_step=$1
  shift
  "$@" && failed_step=""
}
# ctest keeps the names of the failed tests in its build folder; an earlier run's list goes first.
ctest_step() { # PRESET [WRAPPER...]
  local preset=$1
  shift
  rm -f "build/$preset/Testing/Temporary/LastTestsFailed.log"
  step tests "$@" ctest --preset "$preset"
}
failed_tests() { # PRESET: the failed tests of its last ctest run, by name
  local log=build/$1/Testing/Temporary/LastTestsFailed.log
  [ -f "$log" ] && cut -d: -f2- "$log" | paste -sd' ' -
}

suite_portable() {
  step configure cmake --preset portable >/dev/null &&
    step build cmake --build --preset portable &&
    ctest_step portable
}
suite_linux() {
  step configure cmake --preset linux >/dev/null &&
    step build cmake --build --preset linux &&
    ctest_step linux
}
suite_fuzz() {
  step configure cmake --preset fuzz >/dev/null &&
    step build cmake --build --preset fuzz &&
    step run bash fuzz/run.sh
}
# The windows test preset runs a failed test once more: twice in a day of runs Wine ended a
# program silently before it had started (no output, exit 1; never seen in 600 runs of the
# same call). A failure that repeats still fails the run, and the log shows the first one.
# Its comparisons with the native build use build/linux, which the linux suite made.
suite_windows() {
  step configure cmake --preset windows >/dev/null &&
    step build cmake --build --preset windows &&
    ctest_step windows bash scripts/with-wine.sh
}

suites=(portable linux fuzz windows)
summary=()
failed=0
for suite in "${suites[@]}"; do
  echo "=== test: $suite"
  start=$(date +%s)
  if "suite_$suite"; then
    result=passed
  else
    result="failed ($failed_step"
    if [ "$failed_step" = tests ] && [ -n "$(failed_tests "$suite")" ]; then
      result+=": $(failed_tests "$suite")"
    fi
    result+=")"
    failed=$((failed + 1))
  fi
  seconds=$(($(date +%s) - start))
  summary+=("$(printf '%-9s %3d:%02d  %s' "$suite" $((seconds / 60)) $((seconds % 60)) "$result")")
done

left=$(cd "$scratch" && find home tmp -mindepth 1 -maxdepth 2 | LC_ALL=C sort)
if [ -n "$left" ]; then
  echo "=== test: left in the home or the temporary folder"
  echo "$left"
fi

echo "=== test: summary (minutes:seconds)"
printf '%s\n' "${summary[@]}"
echo "suites: $((${#suites[@]} - failed)) passed, $failed failed"
if [ -n "$left" ]; then
  echo "files left: $(wc -l <<<"$left") (above)"
fi
[ "$failed" -eq 0 ] && [ -z "$left" ]
