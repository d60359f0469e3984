#!/usr/bin/env bash
# Checks the two steps of the set-up on a fresh Debian 12: a minimal system made by debootstrap
# in a folder of its own, from the package registry that this machine's apt uses.
#   1. The README's first command, scripts/catalog.sh, on the bare system: it installs the
#      build step's packages only, builds tavik-catalog and writes tk.rtf.
#   2. No package of the test step that the build step does not pull in is there; the build
#      step run again installs nothing.
#   3. With --tests: the second command, scripts/test.sh, on the same system, then the test
#      step run again installs nothing.
# With --fonts, the given Debian packages are installed first, as on a machine that has more
# fonts than the project's own (a desktop's, or what Ghostscript and LibreOffice pull in): the
# catalogue and every test must give the same verdicts over them.
# Needs root (chroot, mounts) and the registry; a few minutes, more with --tests.
# usage: check_setup_split.sh [--tests] [--fonts "PACKAGE..."] [FOLDER]
#   FOLDER (default /tmp/tavik-setup-check) holds the new system and a tarball of the bare one
#   for the next check.
set -euo pipefail
with_tests=""
font_packages=""
while [ $# -gt 0 ]; do
  case $1 in
    --tests) with_tests=1 ;;
    --fonts) font_packages=${2:?"check_setup_split: --fonts needs a list of packages"}; shift ;;
    -*) echo "usage: check_setup_split.sh [--tests] [--fonts \"PACKAGE...\"] [FOLDER]" >&2; exit 64 ;;
    *) break ;;
  esac
  shift
done
folder=$(realpath -m "${1:-/tmp/tavik-setup-check}")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "check_setup_split: needs root" >&2; exit 1; }
command -v debootstrap >/dev/null || apt-get install -y -qq --no-install-recommends debootstrap

# The registry of this machine's apt: the first source of Debian's main archive.
mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '/^URIs:/ {print $2; exit}')
if [ -z "$mirror" ]; then
  mirror=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
fi
[ -n "$mirror" ] || { echo "check_setup_split: no apt source found" >&2; exit 1; }

root=$folder/root
mkdir -p "$folder"
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

rm -rf "$root"
if [ ! -f "$folder/bookworm-minbase.tgz" ]; then
  echo "check: making the bare system's tarball"
  debootstrap --variant=minbase --make-tarball="$folder/bookworm-minbase.tgz" bookworm \
    "$folder/tarball-work" "$mirror" >"$folder/debootstrap.log" 2>&1
  rm -rf "$folder/tarball-work"
fi
echo "check: a bare Debian 12 in $root"
debootstrap --variant=minbase --unpack-tarball="$folder/bookworm-minbase.tgz" bookworm "$root" \
  "$mirror" >>"$folder/debootstrap.log" 2>&1

# apt as on this machine: the same sources and settings, no credentials.
rm -f "$root"/etc/apt/sources.list "$root"/etc/apt/sources.list.d/*
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null || true
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/"
find /etc/apt/apt.conf.d -maxdepth 1 -type f -exec cp {} "$root/etc/apt/apt.conf.d/" \;
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The new system's root is a mount point, as a machine's is: a mount namespace made inside it
# (as the desktop program's runtime folder test makes) changes the propagation of its root.
mount --bind "$root" "$root"
mounted+=("$root")
for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
  case $m in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    *) mount --bind "/$m" "$root/$m" ;;
  esac
  mounted+=("$root/$m")
done

# The project's files as they are in the work tree, without any build, in a clone of its
# commit: a user's copy is a clone, with git (the release tests take their time stamps from the
# commit). A time stamp given instead through SOURCE_DATE_EPOCH would reach every test, and
# under it fontconfig writes no cache for a font folder newer than it.
git clone -q --no-hardlinks "$source_dir" "$root/src"
git -C "$source_dir" ls-files -z | (cd "$source_dir" && tar --null -T - -cf -) | tar -xf - -C "$root/src"

in_root() {
  # A bound on the build's jobs, where the caller set one (the machine may be shared).
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    bash -c "$1"
}
installed_kib() {
  in_root "dpkg-query -W -f '\${Installed-Size}\n'" | awk '{s += $1} END {print s}'
}

source "$source_dir/tests/support/check.sh"

in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  --no-install-recommends git" >"$folder/git.log" 2>&1 \
  || { tail -20 "$folder/git.log"; echo "check_setup_split: git did not install" >&2; exit 1; }

if [ -n "$font_packages" ]; then
  echo "check: installing the fonts $font_packages"
  in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends $font_packages" >"$folder/fonts.log" 2>&1 \
    || { tail -20 "$folder/fonts.log"; echo "check_setup_split: the fonts did not install" >&2; exit 1; }
  in_root "dpkg -L $font_packages" | grep -E '[.](ttf|ttc|otf|otc|pfb)$' >"$folder/fonts.txt" || true
  echo "check: $(wc -l <"$folder/fonts.txt") font files installed (their list: $folder/fonts.txt)"
fi
bare=$(installed_kib)
start=$(date +%s)
status=0
in_root "cd /src && bash scripts/catalog.sh" >"$folder/catalog.log" 2>&1 || status=$?
echo "check: scripts/catalog.sh took $(($(date +%s) - start)) s; installed $(( ($(installed_kib) - bare) / 1024 )) MiB over the bare system"
check "the first command writes the catalogue" test "$status" -eq 0 -a -s "$root/src/tk.rtf"
[ "$status" -eq 0 ] || tail -20 "$folder/catalog.log"
check "it says where and how many faces" grep -qE '^/src/tk\.rtf: [1-9][0-9]* faces?(;|$)' "$folder/catalog.log"

# Test packages present now: only those that the build step's packages depend on.
present=()
for p in $(bash "$source_dir/scripts/setup.sh" --list test); do
  if in_root "dpkg-query -W -f '\${Status}' $p 2>/dev/null" | grep -q 'install ok installed'; then
    present+=("$p")
  fi
done
echo "check: test-step packages already there as dependencies: ${present[*]:-none}"
absent() { [[ " ${present[*]:-} " != *" $1 "* ]]; }
for heavy in wine g++-mingw-w64-x86-64-posix googletest libreoffice-writer-nogui python3-fonttools xvfb; do
  check "the first command leaves out $heavy" absent "$heavy"
done
again=$(in_root "cd /src && bash scripts/setup.sh build" 2>&1)
check "the build step run again installs nothing" test -z "$again"

if [ -n "$with_tests" ]; then
  before=$(installed_kib)
  start=$(date +%s)
  status=0
  in_root "cd /src && bash scripts/test.sh" >"$folder/test.log" 2>&1 || status=$?
  echo "check: scripts/test.sh took $(($(date +%s) - start)) s; installed $(( ($(installed_kib) - before) / 1024 )) MiB more"
  sed -n '/^=== test: summary/,$p' "$folder/test.log"
  check "the second command runs every test green" test "$status" -eq 0
  again=$(in_root "cd /src && bash scripts/setup.sh test" 2>&1)
  check "the test step run again installs nothing" test -z "$again"
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
