#!/usr/bin/env bash
# The release archive again, from a copy of the sources in another folder and built in another
# folder: the same bytes as the one given. Then what is inside: the entries in order, each
# with the commit's time, and no folder of either build in the programs.
#   reproducible_test.sh SOURCE_DIR ARCHIVE_DIR
set -uo pipefail
source_dir=$(realpath "$1")
first=$(ls "$2"/tavik-*-windows-x64.zip)
work=$(mktemp -d /tmp/tavik-release-again.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/check.sh"

# The time stamp the first build took: the commit's, unless the caller set one for both.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}
copy=$work/another/place/for/the/sources
mkdir -p "$copy"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
TAVIK_RELEASE_BUILD_DIR=$work/elsewhere-build bash "$copy/scripts/release-windows.sh" \
  "$work/archive" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
second=$(ls "$work"/archive/tavik-*-windows-x64.zip)

sum() { sha256sum "$1" | cut -d' ' -f1; }
echo "first:  $(sum "$first")  $first"
echo "second: $(sum "$second")  $second"
check "one checksum for both builds" test "$(sum "$first")" = "$(sum "$second")"

# The entries: sorted, all under the versioned folder, all with the same time stamp.
/usr/bin/python3 - "$first" "$SOURCE_DATE_EPOCH" >"$work/entries" <<'PY'
import sys, time, zipfile
stamp = time.gmtime(int(sys.argv[2]))[:6]
stamp = stamp[:5] + (stamp[5] // 2 * 2,)  # ZIP keeps even seconds
for entry in zipfile.ZipFile(sys.argv[1]).infolist():
    print(entry.filename, "same-time" if entry.date_time == stamp else entry.date_time,
          entry.create_system, hex(entry.external_attr))
PY
name=$(basename "$first" .zip)
expected="$name/LICENSE.txt same-time 0 0x20
$name/README.txt same-time 0 0x20
$name/Tavik.exe same-time 0 0x20
$name/tavik-catalog.exe same-time 0 0x20"
check "entries, order, time stamps and attributes" test "$(cat "$work/entries")" = "$expected"
[ "$(cat "$work/entries")" = "$expected" ] || cat "$work/entries"

# No folder of the build in the programs, in bytes or in UTF-16: the folder where a path
# starts, not inside one (the toolchain's own ./mingw-w64-libraries/winpthreads/src/rwlock.c
# is no trace of a build in /src).
names_no_folder() { # EXE FOLDER
  local pattern
  pattern="(^|[^[:alnum:]._/-])$(sed 's/[][\.*^$(){}+?|]/\\&/g' <<<"$2")(/|\$)"
  ! { strings -a "$1"; strings -a -el "$1"; } | grep -qE "$pattern"
}
/usr/bin/python3 -m zipfile -e "$first" "$work/unpacked"
for exe in "$work/unpacked/$name"/*.exe; do
  for folder in "$source_dir" "$copy" "$work"; do
    check "$(basename "$exe") names no $folder" names_no_folder "$exe" "$folder"
  done
done

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
