#!/usr/bin/env bash
# tavik-catalog from the outside: options, exit status, messages and the file it writes.
# usage: cli_test.sh ENCODING COMMAND...   (ENCODING: the tool's console encoding)
set -uo pipefail
encoding=$1
shift
tool=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
passed=0

# run EXPECTED-STATUS ARGS...: runs the tool, keeps its output in $out and $err (UTF-8).
run() {
  local expected=$1
  shift
  "${tool[@]}" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  out=$(iconv -f "$encoding" -t UTF-8 "$work/out" 2>/dev/null || cat "$work/out")
  err=$(iconv -f "$encoding" -t UTF-8 "$work/err" 2>/dev/null || cat "$work/err")
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL: $* exited $status, expected $expected; stderr: $err"
    failures=$((failures + 1))
    return 1
  fi
  passed=$((passed + 1))
}

check() { # check DESCRIPTION CONDITION...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

run 0 --help && check "help shows the usage" grep -q "usage: tavik-catalog" <<<"$out"

# Usage errors name the bad option and write nothing.
while IFS='|' read -r option args; do
  # shellcheck disable=SC2086
  run 64 $args && check "usage error names $option" grep -qF -- "$option" <<<"$err"
done <<'CASES'
--frobnicate|--frobnicate
--name-size|--name-size 0
--name-size|--name-size 1000
--name-size|--name-size 1a
--name-size|--name-size
--sample-size|--sample-size=-3
--output|--output
--vertical|--vertical
--sample|--sample abc
extra|extra
CASES
check "no file after usage errors" test ! -e tk.rtf

run 2 -o "$work/no/such/folder.rtf" &&
  check "the failure's message" grep -q "ファイルを作成できません。" <<<"$err"

run 0 && check "defaults write tk.rtf here" test -s tk.rtf &&
  check "says where and how many" grep -qE "tk\.rtf: [0-9]+ faces" <<<"$out"
check "no Japanese face without --japanese" bash -c '! grep -q "fcharset128" tk.rtf'
check "CR LF line ends" bash -c 'head -c 13 tk.rtf | od -c | grep -q "\\\\r  \\\\n"'

run 0 -j --sample=あいう --name-size 9 --output japanese.rtf &&
  check "the additional sample as escapes" grep -qF "\\par \\'82\\'A0\\'82\\'A2\\'82\\'A4\\par\\pard\\par}" japanese.rtf &&
  check "the name size in half-points" grep -qF "{\\keepn\\fs18\\f" japanese.rtf

long=$(printf 'あ%.0s' $(seq 32)) # 64 bytes in code page 932
run 64 -j --sample "$long" && check "a too long sample is refused" grep -q -- "--sample" <<<"$err"

if [ -n "${TAVIK_EMPTY_FONTCONFIG:-}" ]; then
  echo "old" >kept.rtf
  FONTCONFIG_FILE=$TAVIK_EMPTY_FONTCONFIG run 1 -o kept.rtf &&
    check "no faces: the message" grep -q "作業用のメモリを確保できません。" <<<"$err" &&
    check "no faces: the file is untouched" grep -qx old kept.rtf
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
