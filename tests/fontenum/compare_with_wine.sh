#!/usr/bin/env bash
# Compares the native font enumeration with what GDI answers under Wine for the same
# installed fonts, and the catalogue that each side writes from the same answers.
#
# usage: compare_with_wine.sh NATIVE_BUILD WINDOWS_BUILD SOURCE_DIR WORK_DIR
# Runs in a Wine prefix of its own, made here (scripts/with-wine.sh) and removed afterwards:
# GDI's answers are the installed fonts' alone, whatever other tests have set up in the
# prefix they share (the dialog tests add their faces to it). Exits 77 (skipped) when the
# native build is missing.
#
# The differences that are known and explained (README, "Fonts on Linux") are taken out
# before the comparison, each by its own rule below; anything else fails.
set -euo pipefail
in_prefix=0
if [ "${1:-}" = --in-prefix ]; then
  in_prefix=1
  shift
fi
native=$1 windows=$2 source=$3 work=$4

native_dump=$native/tests/fontenum/tavik-font-dump
native_replay=$native/tests/fontenum/tavik-catalog-replay
native_catalog=$native/cli/tavik-catalog
for tool in "$native_dump" "$native_replay" "$native_catalog"; do
  if [ ! -x "$tool" ]; then
    echo "skipped: no native build at $native (build the linux preset first): $tool" >&2
    exit 77
  fi
done
if [ "$in_prefix" -eq 0 ]; then
  TAVIK_NO_DISPLAY=1 env -u TAVIK_WINEPREFIX bash "$source/scripts/with-wine.sh" \
    bash "$0" --in-prefix "$@"
  exit
fi
mkdir -p "$work"
cd "$work"
# The native tools' face cache in the work folder, never in the user's own.
export XDG_CACHE_HOME=$PWD/cache
wine_run() { bash "$source/scripts/wine-run.sh" "$@"; }

"$native_dump" 0 2 77 128 >native.txt
wine_run "$windows/tests/fontenum/tavik-font-dump.exe" 0 2 77 128 | tr -d '\r' >wine.txt
if [ ! -s wine.txt ]; then
  echo "FAIL: GDI under Wine answered no face at all" >&2
  exit 1
fi
if [ ! -s native.txt ]; then
  echo "FAIL: the native enumeration answered no face at all" >&2
  exit 1
fi

# Every request answers its horizontal names before its "@" names, on both sides.
check_vertical_last() {
  awk '{ v = ($5 ~ /^@/); if ($1 == set && seen && !v) { print FILENAME ": " $0; bad = 1 }
         if ($1 != set) { set = $1; seen = 0 } if (v) seen = 1 }
       END { exit bad }' "$1" || { echo "FAIL: a horizontal name after an \"@\" name" >&2; exit 1; }
}
check_vertical_last native.txt
check_vertical_last wine.txt

# Known difference 1: Wine answers nothing for the Macintosh set (77); the native side
# answers the faces with code page bit 29, as Windows does.
if grep -q '^77 ' wine.txt; then
  echo "FAIL: Wine now answers set 77: compare it and drop this rule" >&2
  exit 1
fi
# Known difference 2: Wine's order within a request is the order in which it loaded the
# files; the native order is by face name. Compared as sorted sets per request.
normalize() { grep -v '^77 ' "$1" | LC_ALL=C sort; }
normalize wine.txt >wine.sorted
normalize native.txt >native.sorted
LC_ALL=C comm -23 wine.sorted native.sorted >wine-only.txt
LC_ALL=C comm -13 wine.sorted native.sorted >native-only.txt
# Known difference 3: Wine answers a face without outlines (color bitmaps alone) as a raster
# face; the native side answers nothing for it. Neither catalogue lists it.
if ! /usr/bin/python3 "$source/tests/fontenum/explain_differences.py" wine-only <wine-only.txt >unexplained.txt; then
  echo "FAIL: answers that only GDI under Wine gives:" >&2
  cat unexplained.txt >&2
  exit 1
fi
# Known difference 4: Wine lists no face without a code page bit; the native side takes its
# sets from the cmaps.
if ! /usr/bin/python3 "$source/tests/fontenum/explain_differences.py" native-only <native-only.txt >unexplained.txt; then
  echo "FAIL: answers that only the native side gives:" >&2
  cat unexplained.txt >&2
  exit 1
fi
echo "answers: $(LC_ALL=C comm -12 wine.sorted native.sorted | wc -l) equal for sets 0, 2 and 128;" \
  "$(wc -l <wine-only.txt) Wine only (no outlines); $(wc -l <native-only.txt) native only (no code page bit);" \
  "$(grep -c '^77 ' native.txt || true) native answers for set 77"

# The catalogue: each side's real enumeration against the other side's writer fed the same
# answers, for a plain job and a Japanese job with the vertical faces.
jobs=("" "-j -v --sample=見本")
for i in "${!jobs[@]}"; do
  read -r -a args <<<"${jobs[$i]}"
  "$native_catalog" "${args[@]}" -o "native-$i.rtf" >/dev/null
  TAVIK_FONT_ANSWERS="Z:$work/native.txt" \
    wine_run "$windows/tests/fontenum/tavik-catalog-replay.exe" "${args[@]}" -o "Z:$work/wine-replay-$i.rtf" >/dev/null
  cmp "native-$i.rtf" "wine-replay-$i.rtf"

  wine_run "$windows/cli/tavik-catalog.exe" "${args[@]}" -o "Z:$work/wine-$i.rtf" >/dev/null
  TAVIK_FONT_ANSWERS="$work/wine.txt" "$native_replay" "${args[@]}" -o "native-replay-$i.rtf" >/dev/null
  cmp "wine-$i.rtf" "native-replay-$i.rtf"
done
echo "catalogues: the same bytes on both sides for ${#jobs[@]} jobs"
