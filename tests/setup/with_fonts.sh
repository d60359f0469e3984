#!/usr/bin/env bash
# Runs a command as on a machine that has more fonts, without installing them: the Debian font
# packages are downloaded and unpacked into a folder of their own, and the command runs in a
# mount namespace of its own where that folder lies over /usr/share and /etc/fonts (read-only
# overlays) and fontconfig's system cache is a private copy. Nothing outside the folder changes.
# Needs root (mount namespaces) and the registry once; a later run reuses the folder.
# usage: with_fonts.sh [--folder FOLDER] "PACKAGE..." COMMAND...
#   FOLDER (default /tmp/tavik-with-fonts) keeps the packages, their files and the cache.
set -euo pipefail
folder=/tmp/tavik-with-fonts
if [ "${1:-}" = --folder ]; then
  folder=$(realpath -m "$2")
  shift 2
fi
[ $# -ge 2 ] || { echo "usage: with_fonts.sh [--folder FOLDER] \"PACKAGE...\" COMMAND..." >&2; exit 64; }
[ "$(id -u)" -eq 0 ] || { echo "with_fonts: needs root" >&2; exit 1; }
read -r -a packages <<<"$1"
shift

# The packages' files, unpacked once per list.
files=$folder/files
if [ "$(cat "$folder/packages" 2>/dev/null)" != "${packages[*]}" ]; then
  rm -rf "$folder/debs" "$files" "$folder/packages"
  mkdir -p "$folder/debs" "$files"
  # apt's download user may not write into a folder that root made: the folder is its own.
  (cd "$folder/debs" && apt-get download -o APT::Sandbox::User=root "${packages[@]}")
  for deb in "$folder"/debs/*.deb; do dpkg-deb -x "$deb" "$files"; done
  echo "${packages[*]}" >"$folder/packages"
fi
mkdir -p "$files/usr/share" "$files/etc/fonts"
rm -rf "$folder/cache" && cp -a /var/cache/fontconfig "$folder/cache"

# The namespace ends with the command, and its mounts with it.
exec unshare --mount --propagation private bash -c '
  set -e
  files=$1 cache=$2
  shift 2
  mount -t overlay overlay -o "lowerdir=$files/usr/share:/usr/share" /usr/share
  mount -t overlay overlay -o "lowerdir=$files/etc/fonts:/etc/fonts" /etc/fonts
  mount --bind "$cache" /var/cache/fontconfig
  exec "$@"
' with_fonts "$files" "$folder/cache" "$@"
