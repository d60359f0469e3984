#!/usr/bin/env bash
# The Debian package: cpack -G DEB from the build, then its files and what it declares.
#   - exactly the files of an installation, under /usr;
#   - the libraries the programs load, and the toolkit's platform plugins, as dependencies
#     (and no network library);
#   - apt accepts it: a simulated install resolves every dependency (nothing is installed).
# usage: package_test.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/../support/check.sh"

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1
check "cpack -G DEB succeeds" test $? -eq 0
version=$(awk -F'"' '/^set\(CPACK_PACKAGE_VERSION /{print $2}' "$build/CPackConfig.cmake")
deb=$work/out/tavik_${version}_$(dpkg --print-architecture).deb
check "it writes ${deb##*/}" test -s "$deb"

id=com.brelmwick.Tavik
expected="/usr/bin/tavik
/usr/bin/tavik-catalog
/usr/share/applications/$id.desktop
/usr/share/doc/tavik/copyright
/usr/share/icons/hicolor/128x128/apps/$id.png
/usr/share/icons/hicolor/16x16/apps/$id.png
/usr/share/icons/hicolor/256x256/apps/$id.png
/usr/share/icons/hicolor/32x32/apps/$id.png
/usr/share/icons/hicolor/48x48/apps/$id.png
/usr/share/icons/hicolor/64x64/apps/$id.png
/usr/share/icons/hicolor/scalable/apps/$id.svg
/usr/share/locale/ja/LC_MESSAGES/tavik-catalog.mo
/usr/share/man/man1/tavik-catalog.1.gz
/usr/share/man/man1/tavik.1.gz
/usr/share/metainfo/$id.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' | LC_ALL=C sort)
check "its files are the installation's, under /usr" test "$files" = "$(LC_ALL=C sort <<<"$expected")"
[ "$files" = "$(LC_ALL=C sort <<<"$expected")" ] || diff <(echo "$files") <(LC_ALL=C sort <<<"$expected")

field() { dpkg-deb -f "$deb" "$1"; }
check "Package: tavik, Version: $version" test "$(field Package)/$(field Version)" = "tavik/$version"
# The names of the dependencies, one a line, versions and alternatives apart.
depends=$(field Depends | tr ',|' '\n\n' | awk '{print $1}')
for needed in libc6 libstdc++6 libfontconfig1 libqt6core6 libqt6gui6 libqt6widgets6 \
  qt6-qpa-plugins; do
  check "it depends on $needed" grep -qxF "$needed" <<<"$depends"
done
check "it needs no OpenGL library" test -z "$(grep -xE 'libopengl0|libglx0|libgl1' <<<"$depends")"
check "it needs no network library (the one-copy socket is a plain local one)" \
  test -z "$(grep -xE 'libqt6network6|libproxy1v5|libkrb5-3|libgssapi-krb5-2' <<<"$depends")"
check "it recommends a Japanese face" grep -q 'fonts-ipafont-gothic' <<<"$(field Recommends)"
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1
check "apt resolves its dependencies (simulated install)" test $? -eq 0
grep -q "^Inst tavik " "$work/apt.log"
check "and would install tavik itself" test $? -eq 0

[ "$failures" -eq 0 ] || { cat "$work/cpack.log" "$work/apt.log" >&2; exit 1; }
