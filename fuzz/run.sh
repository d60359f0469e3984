#!/usr/bin/env bash
# Runs each fuzz harness for a few seconds (the fuzz preset must be built):
#   fuzz/run.sh [SECONDS [HARNESS...]]   15 seconds each, all five harnesses by default
# Each starts from its seeds (fuzz/make_seeds.py) and from the corpus that earlier runs grew
# in build/fuzz/corpus/<harness>. A crash, a failed check, a leak or a hang fails the run;
# the input that caused it stays in build/fuzz/crashes/<harness>/, named in the log, and
# build/fuzz/fuzz/fuzz_<harness> <input> runs it again.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(store dialog_fields sfnt face_cache catalog)
build=$PWD/build/fuzz
largest_corpus=2000 # more inputs than this are merged down to those that add coverage

/usr/bin/python3 fuzz/make_seeds.py "$build/seeds" >/dev/null
# The harnesses' private folders (the store's configuration, the dialog's working folder):
# in memory where the system has a place for it, as the store syncs every save.
scratch_root=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_root=/dev/shm
scratch=$(mktemp -d "$scratch_root/tavik-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

stat_of() { # the value of one of libFuzzer's final statistics in a log
    sed -n "s/^stat::$1: *//p" "$2" | tail -n 1
}

failed=()
for harness in "${harnesses[@]}"; do
    program=$build/fuzz/fuzz_$harness
    corpus=$build/corpus/$harness
    crashes=$build/crashes/$harness
    log=$build/logs/$harness.log
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    if [ "$(find "$corpus" -type f | wc -l)" -gt $largest_corpus ]; then
        rm -rf "$corpus.merged" && mkdir "$corpus.merged"
        TMPDIR=$scratch "$program" -merge=1 "$corpus.merged" "$corpus" >"$log" 2>&1
        rm -rf "$corpus" && mv "$corpus.merged" "$corpus"
    fi
    status=0
    TMPDIR=$scratch UBSAN_OPTIONS=print_stacktrace=1 "$program" -max_total_time="$seconds" \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$crashes/" \
        "$corpus" "$build/seeds/$harness" >"$log" 2>&1 || status=$?
    if [ $status -eq 0 ]; then
        printf 'fuzz: %-14s %10s runs, %6s a second, %4s new inputs, corpus %s\n' "$harness" \
            "$(stat_of number_of_executed_units "$log")" "$(stat_of average_exec_per_sec "$log")" \
            "$(stat_of new_units_added "$log")" "$(find "$corpus" -type f | wc -l)"
        continue
    fi
    failed+=("$harness")
    echo "fuzz: $harness FAILED (exit status $status); the end of $log:" >&2
    tail -n 60 "$log" >&2
    kept=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    if [ -n "$kept" ]; then
        echo "fuzz: the input is kept in $kept; again: $program $kept" >&2
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
fi
