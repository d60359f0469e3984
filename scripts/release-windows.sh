#!/usr/bin/env bash
# Builds the Windows release (optimised, stripped, static) and packs Tavik.exe,
# tavik-catalog.exe, the README and the licence into tavik-<version>-windows-x64.zip. The same
# commit gives the same bytes wherever it is built: no folder of the build in the programs, no
# link time, every entry of the archive with the commit's time, in a fixed order.
#   release-windows.sh [OUTPUT_FOLDER]   where the archive goes (default build/release)
#   TAVIK_RELEASE_BUILD_DIR   the build folder (default build/windows-release)
#   SOURCE_DATE_EPOCH         the archive's time stamp (default: the commit's time)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out_dir=$(realpath -m "${1:-$source_dir/build/release}")
build_dir=$(realpath -m "${TAVIK_RELEASE_BUILD_DIR:-$source_dir/build/windows-release}")
bash "$source_dir/scripts/setup.sh" test # the mingw-w64 tool chain is in the test step

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || true)}
if [ -z "$epoch" ]; then
  echo "release-windows: not in a git checkout; set SOURCE_DATE_EPOCH" >&2
  exit 1
fi

# Both folders are mapped away from whatever the compiler writes down (file names of asserts
# and debug information); -s strips the symbols, --no-insert-timestamp leaves the link time
# out of the header.
maps="-ffile-prefix-map=$source_dir/= -ffile-prefix-map=$build_dir/="
cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  --toolchain "$source_dir/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF -DTAVIK_WERROR=ON \
  -DCMAKE_C_FLAGS="$maps" -DCMAKE_CXX_FLAGS="$maps" \
  -DCMAKE_EXE_LINKER_FLAGS="-s -Wl,--no-insert-timestamp" >/dev/null
cmake --build "$build_dir" --target Tavik tavik-catalog

version=$(sed -n 's/^#define TAVIK_VERSION "\(.*\)"$/\1/p' "$build_dir/generated/resources/version.h")
name=tavik-$version-windows-x64
stage=$build_dir/stage/$name
rm -rf "$build_dir/stage"
mkdir -p "$stage" "$out_dir"
cp "$build_dir/ui/Tavik.exe" "$build_dir/cli/tavik-catalog.exe" "$stage/"
# Texts for Windows: CR LF line ends; the README in UTF-8 with a byte order mark, so that
# Notepad on a Japanese system does not take it for Shift-JIS.
printf '\xef\xbb\xbf' >"$stage/README.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$source_dir/packaging/windows/README.txt" >>"$stage/README.txt"
sed -e 's/$/\r/' "$source_dir/LICENSE" >"$stage/LICENSE.txt"

/usr/bin/python3 "$source_dir/scripts/reproducible_zip.py" "$out_dir/$name.zip" "$stage" "$epoch"
echo "release-windows: $out_dir/$name.zip"
sha256sum "$out_dir/$name.zip"
