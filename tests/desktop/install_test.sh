#!/usr/bin/env bash
# The Linux programs installed as a user installs them: cmake --install into a fresh prefix,
# then what the desktop and the package tools check, and both programs started from there.
# usage: install_test.sh BUILD_DIR
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
prefix=$work/prefix
first=""
cleanup() {
  [ -n "$first" ] && { kill -9 "$first" 2>/dev/null; wait "$first" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT

source "$here/../support/check.sh"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "cmake --install succeeds" test $? -eq 0

id=com.brelmwick.Tavik
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
for file in bin/tavik bin/tavik-catalog; do
  check "$file is a program" test -x "$prefix/$file"
done
for file in "$desktop" "$metainfo" "$prefix/share/man/man1/tavik-catalog.1.gz" \
  "$prefix/share/man/man1/tavik.1.gz" "$prefix/share/icons/hicolor/scalable/apps/$id.svg"; do
  check "${file#"$prefix"/} is there" test -s "$file"
done
# Each theme size holds a PNG of that size (its width and height in the header).
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
  check "the ${size}x$size icon is a ${size}x$size PNG" test "$(png_size "$icon" 2>/dev/null)" = "${size}x$size"
done

check "desktop-file-validate finds nothing" test -z "$(desktop-file-validate "$desktop" 2>&1)"
validate_metainfo() { appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1; }
check "appstreamcli validate --no-net passes" validate_metainfo
check "the entry starts the installed program" grep -qx 'Exec=tavik' "$desktop"
check "the entry's icon is the installed one" grep -qx "Icon=$id" "$desktop"
check "the metainfo launches the entry" grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"

export LANG=C.UTF-8
"$prefix/bin/tavik-catalog" --help >"$work/help.txt" 2>&1
check "tavik-catalog --help" test $? -eq 0 -a -s "$work/help.txt"
version=$("$prefix/bin/tavik-catalog" --version | awk '{print $NF}')
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
check "the metainfo's newest release is the programs' version ($version)" test "$newest" = "$version"
# The manual page names every long option of the help and renders without a warning.
zcat "$prefix/share/man/man1/tavik-catalog.1.gz" >"$work/tavik-catalog.1"
missing=""
for option in $(grep -oE -- '--[a-z][a-z-]*' "$work/help.txt" | sort -u); do
  grep -qF -- "${option//-/\\-}" "$work/tavik-catalog.1" || missing="$missing $option"
done
check "the manual page has every option of --help${missing:+ (missing:$missing)}" test -z "$missing"
for page in tavik-catalog tavik; do
  warnings=$(zcat "$prefix/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null)
  check "man $page renders cleanly" test -z "$warnings"
done

# The installed desktop program opens its dialog (a second start finds it and ends with 0)
# and closes when the session asks it to, with 0.
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
(cd "$work" && exec "$prefix/bin/tavik" >"$work/tavik.log" 2>&1) &
first=$!
check "the installed tavik opens (its socket is there)" \
  wait_until 30 test -S "$work/tavik-offscreen.socket"
timeout 60 "$prefix/bin/tavik" >/dev/null 2>&1
check "a second start finds it and ends with 0" test $? -eq 0
kill -TERM "$first"
wait "$first"
status=$?
first=""
check "it closes with 0" test "$status" -eq 0

[ "$failures" -eq 0 ] || { cat "$work/install.log" "$work/appstream.log" "$work/tavik.log" 2>/dev/null >&2; exit 1; }
