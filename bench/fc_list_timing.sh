#!/usr/bin/env bash
# Times the native tavik-catalog (linux-release) against fc-list over the same fonts, side by
# side in one run: the installed fonts plus Debian's Noto packages (thousands of faces),
# unpacked into a private folder so the machine's own font set stays as it is.
#
# usage: bench/fc_list_timing.sh [--growth] [runs]     (default 21 warm runs of each, 9 cold)
#   --growth   also times private folders of about 100, 300, 600, 1200 and 2400 of the Noto
#              faces alone, with the peak memory of each run
# TAVIK_BENCH_FONTS: where the Noto packages are unpacked (default /tmp/tavik-bench-fonts)
# TAVIK_BENCH_BUILD: the build folder (default build/linux-release, the linux-release preset)
# TAVIK_BENCH_BASELINE: another tavik-catalog to time in the same run (an earlier build);
#                       its catalogue must be the same bytes
#
# A cold run is cold for this benchmark's own files only: the font files, fontconfig's cache
# files, tavik-catalog's face cache and the configuration are dropped from the page cache
# (POSIX_FADV_DONTNEED, file by file) before each cold run, and fincore checks that they left
# it. Nothing system-wide is touched.
#
# tavik-catalog keeps what it read of each font file in its face cache, as fontconfig keeps
# its patterns: "first" times a run that finds the face cache empty and reads every font.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
growth=0
if [ "${1:-}" = "--growth" ]; then
  growth=1
  shift
fi
runs=${1:-21}
# The machine is shared and fc-list's own time varies by half: medians of many turns.
cold_runs=$(( runs >= 6 ? runs * 3 / 7 : 3 ))
fonts=${TAVIK_BENCH_FONTS:-/tmp/tavik-bench-fonts}
build=${TAVIK_BENCH_BUILD:-$source_dir/build/linux-release}
baseline=${TAVIK_BENCH_BASELINE:-}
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
noto=$fonts/root/usr/share/fonts

# A configuration: the given font folders, and a cache of this benchmark's own (listed first,
# so fontconfig writes there). With "system", the system's configuration and fonts too.
write_conf() {
  local conf=$1 cache=$2 system=$3
  shift 3
  {
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    echo "  <cachedir>$cache</cachedir>"
    if [ "$system" = system ]; then
      echo '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>'
    fi
    for dir in "$@"; do echo "  <dir>$dir</dir>"; done
    echo '</fontconfig>'
  } >"$conf"
  FONTCONFIG_FILE=$conf env -u SOURCE_DATE_EPOCH fc-cache "$@" >/dev/null 2>&1 || true
}
write_conf "$fonts/fonts.conf" "$fonts/cache" system "$noto"
export FONTCONFIG_FILE=$fonts/fonts.conf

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
# Timed runs write the catalogue to standard output, as fc-list writes its list: a run to a
# file also makes the file durable (flushed to the disk, then renamed into place).
"$catalog" -j -v -o - >"$out/stdout.rtf"
if ! cmp -s "$out/all.rtf" "$out/stdout.rtf"; then
  echo "FAIL: the catalogue on standard output differs from the file's" >&2
  exit 1
fi
if [ -n "$baseline" ]; then
  "$baseline" -j -v -o "$out/baseline.rtf" >/dev/null
  if cmp -s "$out/all.rtf" "$out/baseline.rtf"; then
    echo "catalogue: the same $(wc -c <"$out/all.rtf") bytes as the baseline's"
  else
    echo "FAIL: the catalogue differs from the baseline's" >&2
    exit 1
  fi
fi

elapsed_ms() { # the wall time of one run of a command, in milliseconds (no process started)
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", (b - a) * 1000 }'
}
median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

run_fc_list() { fc-list; }
run_catalog() { "$catalog" -j -v -o -; }
face_cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavik/tavik-catalog.faces
# An empty face cache counts as none (emptied by the shell itself, no process started).
run_first() { : >"$face_cache"; "$catalog" -j -v -o -; }
# The baseline writes to standard output too (through its path, which builds before "-o -"
# know): a run to a file would pay the flush and rename and lose by that alone. The path is a
# link of the benchmark's own to the descriptor, as /dev/stdout is: an earlier build that
# renames over its target, run as root, would replace the host's /dev/stdout with a file.
ln -s /proc/self/fd/1 "$out/stdout"
run_baseline() { "$baseline" -j -v -o "$out/stdout"; }
contenders=(run_fc_list run_catalog run_first)
if [ -n "$baseline" ]; then contenders+=(run_baseline); fi

# Times each contender "count" times, taking turns; before each run "prepare" runs. Prints
# the median of each, in the contenders' order.
time_in_turns() {
  local count=$1 prepare=$2 i c
  declare -A times=()
  for i in $(seq "$count"); do
    for c in "${contenders[@]}"; do
      $prepare
      times[$c]+="$(elapsed_ms "$c") "
    done
  done
  for c in "${contenders[@]}"; do printf '%s\n' ${times[$c]} | median; done
}

report() {
  local label=$1 target=$2 fc=$3 tk=$4 first=$5 base=${6:-}
  awk -v l="$label" -v f="$fc" -v t="$tk" -v r="$first" -v b="$base" -v n="$faces" -v g="$target" 'BEGIN {
    printf "%-5s fc-list %8.1f ms %7.0f faces/s | tavik-catalog %8.1f ms %7.0f faces/s | ratio %.2f (target %.1f)",
           l, f, n / (f / 1000), t, n / (t / 1000), t / f, g
    printf " | first %8.1f ms, ratio %.2f", r, r / f
    if (b != "") printf " | baseline %8.1f ms, ratio %.2f", b, b / f
    printf "\n" }'
}

nothing() { :; }
run_fc_list >/dev/null; run_catalog >/dev/null   # warm the file cache
mapfile -t warm < <(time_in_turns "$runs" nothing)
report warm 0.8 "${warm[@]}"

# The files that a run reads: the fonts, fontconfig's caches and its configuration.
own_files=$out/own-files
{
  fc-list --format '%{file}\n' | sort -u | xargs -d '\n' readlink -f
  find "$fonts/cache" /var/cache/fontconfig "${XDG_CACHE_HOME:-$HOME/.cache}/fontconfig" \
    "$HOME/.fontconfig" -type f 2>/dev/null || true
  echo "$face_cache"
  readlink -f "$FONTCONFIG_FILE" /etc/fonts/fonts.conf
  find /etc/fonts/conf.d -name '*.conf' 2>/dev/null | xargs -r readlink -f
} | sort -u >"$own_files"
# The sum of a fincore column over the files.
fincore_sum() {
  xargs -d '\n' fincore --bytes --noheadings --output "$1" <"$own_files" 2>/dev/null |
    awk '{ s += $1 } END { print s + 0 }'
}
resident_bytes() { fincore_sum RES; }
evict_own_files() {
  /usr/bin/python3 "$source_dir/bench/evict_files.py" <"$own_files" >/dev/null
  local left
  left=$(resident_bytes)
  if [ "$left" -gt 0 ]; then echo "$left" >>"$out/left-resident"; fi
}
echo "cold: $(wc -l <"$own_files") files of its own, $(fincore_sum SIZE) bytes, $(resident_bytes) of them in the page cache now"
mapfile -t cold < <(time_in_turns "$cold_runs" evict_own_files)
if [ -s "$out/left-resident" ]; then
  echo "cold: after eviction up to $(sort -n "$out/left-resident" | tail -1) bytes stayed resident (mapped by another process?)"
else
  echo "cold: fincore found none of them in the page cache before each cold run"
fi
report cold 2.0 "${cold[@]}"

if [ "$growth" = 1 ]; then
  # Folders of whole font files from the Noto set, in a fixed order, until each holds about
  # the number of faces wanted.
  echo "growth: the Noto faces alone, warm, median of $runs; peak memory of one run"
  printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$fonts/none.conf"
  mapfile -t files < <(find "$noto" -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' \) | LC_ALL=C sort)
  peak_kib() { { /usr/bin/time -f '%M' "$@" >/dev/null; } 2>&1 | tail -1; }
  for wanted in 100 300 600 1200 2400; do
    dir=$fonts/growth/$wanted
    rm -rf "$dir" && mkdir -p "$dir"
    have=0
    for f in "${files[@]}"; do
      [ "$have" -ge "$wanted" ] && break
      n=$(FONTCONFIG_FILE=$fonts/none.conf fc-scan --format '%{index}\n' "$f" 2>/dev/null | wc -l)
      ln -s "$f" "$dir/$(basename "$f")"
      have=$((have + n))
    done
    write_conf "$dir.conf" "$fonts/growth-cache" nosystem "$dir"
    (
      export FONTCONFIG_FILE=$dir.conf
      n=$(fc-list | wc -l)
      mapfile -t t < <(time_in_turns "$runs" nothing)
      line=$(awk -v n="$n" -v f="${t[0]}" -v k="${t[1]}" -v r="${t[2]}" -v pf="$(peak_kib fc-list)" \
        -v pk="$(peak_kib "$catalog" -j -v -o -)" -v pr="$(: >"$face_cache"; peak_kib "$catalog" -j -v -o -)" 'BEGIN {
        printf "  %5d faces: fc-list %6.1f ms %6d KiB | tavik-catalog %6.1f ms %6d KiB | ratio %.2f | first %6.1f ms %6d KiB, ratio %.2f",
               n, f, pf, k, pk, k / f, r, pr, r / f }')
      if [ -n "$baseline" ]; then
        line+=$(awk -v f="${t[0]}" -v b="${t[3]}" -v pb="$(peak_kib "$baseline" -j -v -o "$out/g.rtf")" \
          'BEGIN { printf " | baseline %6.1f ms %6d KiB, ratio %.2f", b, pb, b / f }')
      fi
      echo "$line"
    )
  done
fi
