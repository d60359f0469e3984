#!/usr/bin/env bash
# Times the native tavik-catalog (linux-release) against fc-list over the same fonts, side by
# side in one run: the installed fonts plus Debian's Noto packages (thousands of faces),
# unpacked into a private folder so the machine's own font set stays as it is.
#
# usage: bench/fc_list_timing.sh [runs]       (default 7 warm runs of each)
# TAVIK_BENCH_FONTS: where the Noto packages are unpacked (default /tmp/tavik-bench-fonts)
# TAVIK_BENCH_BUILD: the build folder (default build/linux-release, the linux-release preset)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
fonts=${TAVIK_BENCH_FONTS:-/tmp/tavik-bench-fonts}
build=${TAVIK_BENCH_BUILD:-$source_dir/build/linux-release}
packages=(fonts-noto-core fonts-noto-extra fonts-noto-ui-core fonts-noto-ui-extra fonts-noto-mono
  fonts-noto-cjk)

# The fonts: downloaded and unpacked once, never installed.
if [ "$(cat "$fonts/unpacked" 2>/dev/null)" != "${packages[*]}" ]; then
  rm -rf "$fonts/root" "$fonts/cache"
  mkdir -p "$fonts/debs" "$fonts/root"
  # As root apt-get downloads unsandboxed into this folder; it says so on stderr.
  (cd "$fonts/debs" && apt-get download "${packages[@]}" >/dev/null 2>&1) || {
    echo "fc_list_timing: cannot download ${packages[*]} (try apt-get update)" >&2; exit 1; }
  for p in "${packages[@]}"; do dpkg -x "$(ls "$fonts"/debs/"${p}"_*.deb | head -1)" "$fonts/root"; done
  echo "${packages[*]}" >"$fonts/unpacked"
fi
# The system's configuration and fonts, the unpacked ones, and a cache of this benchmark's
# own (listed first, so fontconfig writes there).
cat >"$fonts/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$fonts/cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$fonts/root/usr/share/fonts</dir>
</fontconfig>
CONF
export FONTCONFIG_FILE=$fonts/fonts.conf
fc-cache "$fonts/root/usr/share/fonts" >/dev/null 2>&1 || true

if [ "$build" = "$source_dir/build/linux-release" ]; then
  (cd "$source_dir" && cmake --preset linux-release >/dev/null)
fi
cmake --build "$build" --target tavik-catalog >"$fonts/build.log" || { cat "$fonts/build.log"; exit 1; }
catalog=$build/cli/tavik-catalog
out=$(mktemp -d /tmp/tavik-bench.XXXXXX)
trap 'rm -rf "$out"' EXIT

faces=$(fc-list | wc -l)
sfnt=$(fc-list : file index fontformat | grep -c -E 'TrueType|CFF' || true)
listed=$("$catalog" -j -v -o "$out/all.rtf" | sed -n 's/.*: \([0-9]*\) faces$/\1/p')
echo "fonts: $faces faces known to fontconfig ($sfnt sfnt), $listed catalogue entries (sets 0, 2, 77, 128 with \"@\")"

now() { date +%s%N; }
# Prints the median of "runs" timings of a command, in milliseconds.
median_ms() {
  local times=() start
  for _ in $(seq "$runs"); do
    start=$(now)
    "$@" >/dev/null
    times+=($(( ($(now) - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}
run_fc_list() { fc-list; }
run_catalog() { "$catalog" -j -v -o "$out/tk.rtf"; }

report() {
  local label=$1 fc=$2 tk=$3
  awk -v l="$label" -v f="$fc" -v t="$tk" -v n="$faces" 'BEGIN {
    printf "%-5s fc-list %8.1f ms %8.0f faces/s | tavik-catalog %8.1f ms %8.0f faces/s | ratio %.2f\n",
           l, f, n / (f / 1000), t, n / (t / 1000), t / f }'
}

run_fc_list >/dev/null; run_catalog >/dev/null   # warm the file cache
report warm "$(median_ms run_fc_list)" "$(median_ms run_catalog)"

drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches; }
if drop_caches 2>/dev/null; then
  runs_cold=3 fc=() tk=()
  for _ in $(seq $runs_cold); do
    drop_caches; fc+=($(runs=1 median_ms run_fc_list))
    drop_caches; tk+=($(runs=1 median_ms run_catalog))
  done
  report cold "$(printf '%s\n' "${fc[@]}" | sort -n | sed -n 2p)" "$(printf '%s\n' "${tk[@]}" | sort -n | sed -n 2p)"
else
  echo "cold: not measured (this machine refuses to drop the page cache)"
fi
