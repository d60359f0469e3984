#!/usr/bin/env bash
# Installs what Tavik needs on a Debian machine, in two steps:
#   setup.sh build          what building and running tavik-catalog needs (scripts/catalog.sh)
#   setup.sh [test]         that, and everything the tests need (scripts/test.sh)
#   setup.sh --list STEP    prints the packages of one step, one a line
# Idempotent: packages already present are skipped, the locale is generated once.
set -euo pipefail

# tavik-catalog: a compiler, CMake, Ninja, pkg-config, fontconfig's headers (its library pulls
# in a font or two), and msgfmt for the messages' translations.
build_packages=(
  g++ cmake ninja-build pkg-config libfontconfig-dev gettext
)
# The tests: GoogleTest and Google Benchmark, the Windows build under Wine (with its own
# fonts: Tahoma is the face of the English dialog) on a virtual display, the generated test
# fonts, the Japanese locale with its system messages and fonts, the readers that open the
# catalogue (LibreOffice with poppler, pandoc), the pictures, the keys typed into the desktop
# program's dialog (xdotool), the formatter, and what the listing's benchmark times and checks
# with (GNU time for the peak memory, fincore for the page cache).
# The desktop program (tavik): Qt 6 Widgets, the validators of its desktop entry and
# metainfo, man to read its manual pages, file, which the Debian package's dependency search
# needs, and lintian with hardening-check (devscripts), which judge the package. The fuzz
# harnesses: clang with its libFuzzer (llvm-symbolizer for the lines in their crash reports).
# The file situations of a replaced file: the ACL and extended attribute tools.
test_packages=(
  build-essential clang-format time util-linux-extra
  qt6-base-dev desktop-file-utils appstream man-db file lintian devscripts
  clang libclang-rt-14-dev llvm
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 fonts-wine xvfb xauth x11-utils xdotool imagemagick
  locales libc-l10n fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core fonts-liberation2
  python3 python3-fonttools
  libreoffice-writer-nogui poppler-utils pandoc
  acl attr
)

step=${1:-test}
if [ "$step" = --list ]; then
  case ${2:-} in
    build) printf '%s\n' "${build_packages[@]}" ;;
    test) printf '%s\n' "${test_packages[@]}" ;;
    *) echo "usage: setup.sh --list build|test" >&2; exit 64 ;;
  esac
  exit 0
fi
case $step in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: setup.sh [build|test] | --list build|test" >&2; exit 64 ;;
esac

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$step" = build ]; then
  exit 0
fi
# Wine takes its ANSI code page from the locale: ja_JP.UTF-8 gives code page 932, en_US.UTF-8
# code page 1252 (the Western system the catalogue and the dialogs are also checked under). The
# command-line test reads its Japanese messages under the Japanese locale.
generated=0
for wanted in ja_JP en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^$wanted\.utf-\?8\$"; then
    echo "setup: enabling $wanted.UTF-8"
    as_root sed -i "s/^# *\($wanted.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    generated=1
  fi
done
if [ "$generated" = 1 ]; then
  echo "setup: generating the locales"
  as_root locale-gen >/dev/null
fi
