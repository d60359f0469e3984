#!/usr/bin/env bash
# The Debian package, as the README makes it: an optimised build, cpack -G DEB, then its files
# and what it declares.
#   - exactly the files of an installation, under /usr, with the two changelogs;
#   - the libraries the programs load, and the toolkit's platform plugins, as dependencies
#     (and no network library); a Japanese face and the Wayland plugin recommended;
#   - stripped, hardened programs (hardening-check);
#   - lintian -I --pedantic finds no tag but those the README justifies;
#   - apt accepts it: a simulated install resolves every dependency (nothing is installed).
# usage: package_test.sh SOURCE_DIR BUILD_DIR
#   The optimised build is kept in BUILD_DIR/package-release, so a later run builds only what
#   changed.
set -uo pipefail
source_dir=$1
release=$2/package-release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/../support/check.sh"

{ cmake -S "$source_dir" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF &&
  cmake --build "$release" -j4; } >"$work/build.log" 2>&1
check "the optimised build succeeds" test $? -eq 0
(cd "$release" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1
check "cpack -G DEB succeeds" test $? -eq 0
config=$release/CPackConfig.cmake
cpack_value() { sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" "$config"; }
version=$(cpack_value CPACK_PACKAGE_VERSION)-$(cpack_value CPACK_DEBIAN_PACKAGE_RELEASE)
deb=$work/out/tavik_${version}_$(dpkg --print-architecture).deb
check "it writes ${deb##*/}" test -s "$deb"

id=com.brelmwick.Tavik
expected="/usr/bin/tavik
/usr/bin/tavik-catalog
/usr/share/applications/$id.desktop
/usr/share/doc/tavik/changelog.Debian.gz
/usr/share/doc/tavik/changelog.gz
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
check "the maintainer is a name and an address" grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$' <<<"$(field Maintainer)"
# The names of the dependencies, one a line, versions and alternatives apart.
names() { tr ',|' '\n\n' | awk '{print $1}'; }
depends=$(field Depends | names)
for needed in libc6 libstdc++6 libfontconfig1 libqt6core6 libqt6gui6 libqt6widgets6 \
  qt6-qpa-plugins; do
  check "it depends on $needed" grep -qxF "$needed" <<<"$depends"
done
check "it needs no OpenGL library" test -z "$(grep -xE 'libopengl0|libglx0|libgl1' <<<"$depends")"
check "it needs no network library (the one-copy socket is a plain local one)" \
  test -z "$(grep -xE 'libqt6network6|libproxy1v5|libkrb5-3|libgssapi-krb5-2' <<<"$depends")"
recommends=$(field Recommends | names)
for wanted in fonts-ipafont-gothic qt6-wayland; do
  check "it recommends $wanted" grep -qxF "$wanted" <<<"$recommends"
done

# The programs as the package holds them.
dpkg-deb -x "$deb" "$work/root"
for program in tavik tavik-catalog; do
  binary=$work/root/usr/bin/$program
  sections=$(readelf -SW "$binary" 2>/dev/null)
  check "$program is stripped (no symbol table, no comment)" \
    test -n "$sections" -a -z "$(grep -E '\.symtab|\.comment|\.debug' <<<"$sections")"
  # Every check but the control flow markers, which the C library's start files lack on this
  # system (the README's package section).
  hardening-check --nocfprotection "$binary" >"$work/hardening-$program.txt" 2>&1
  check "$program is hardened (hardening-check)" test $? -eq 0
  cat "$work/hardening-$program.txt"
done

# The changelog is dated by the commit, not by the build.
commit_time=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null)
if [ -n "$commit_time" ]; then
  date=$(LC_ALL=C date -u -R -d "@$commit_time")
  check "changelog.Debian.gz is dated by the commit ($date)" \
    grep -qxF -- " -- $(field Maintainer)  $date" <(zcat "$work/root/usr/share/doc/tavik/changelog.Debian.gz")
fi

# lintian's tags, each "tag" alone; the justified ones are the README's table of them.
# Its temporary files in the test's folder: it leaves one (mldbm-elf-*) behind.
TMPDIR=$work lintian -I --pedantic "$deb" >"$work/lintian.txt" 2>&1
lintian_status=$? # 1 when it finds an error; anything else means it could not judge
cat "$work/lintian.txt"
check "lintian judged the package" test "$lintian_status" -le 1
tags=$(sed -n 's/^[EWIPX]: tavik[^:]*: \([a-z0-9+.-]*\).*/\1/p' "$work/lintian.txt" | sort -u)
justified=$(sed -n 's/^| `\([a-z0-9+.-]*\)` ([EWIPX]) |.*/\1/p' "$source_dir/README.md" | sort -u)
unjustified=$(LC_ALL=C comm -23 <(echo "$tags") <(echo "$justified") | tr '\n' ' ')
check "lintian -I --pedantic finds no tag that the README does not justify${unjustified:+ ($unjustified)}" \
  test -z "${unjustified// /}"

apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1
check "apt resolves its dependencies (simulated install)" test $? -eq 0
grep -q "^Inst tavik " "$work/apt.log"
check "and would install tavik itself" test $? -eq 0

[ "$failures" -eq 0 ] || { cat "$work/build.log" "$work/cpack.log" "$work/apt.log" >&2; exit 1; }
echo "$passed passed, $failures failed"
