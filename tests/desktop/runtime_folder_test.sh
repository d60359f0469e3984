#!/usr/bin/env bash
# Where the one-copy lock lives when XDG_RUNTIME_DIR is not set, on a virtual display of its
# own. The starts run in a mount namespace of their own with a private /run/user, so no
# folder of the host's is written:
#   - without /run/user/<uid>, two starts find each other in $TMPDIR/tavik-<uid>, which the
#     first made with mode 0700;
#   - with the session's /run/user/<uid>, a start that lost the variable finds a start that
#     has it;
#   - a $TMPDIR/tavik-<uid> that another user made, or that is open to others, is refused
#     with a message, and the program runs without the check (it still opens).
# usage: runtime_folder_test.sh TAVIK
set -uo pipefail
tavik=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/check.sh"

if [ "${2:-}" != --inside ]; then
  work=$(mktemp -d)
  source "$here/../../scripts/xvfb.sh"
  trap 'stop_xvfb; rm -rf "$work"' EXIT
  start_xvfb "$work/display" || exit 1
  # As root a mount namespace; else a user namespace that maps the user to root.
  isolate=(unshare --mount --propagation private)
  [ "$(id -u)" -eq 0 ] || isolate=(unshare --user --map-root-user --mount --propagation private)
  if ! "${isolate[@]}" true 2>/dev/null; then
    echo "FAIL: no mount namespace can be made here (${isolate[*]})"
    exit 1
  fi
  WORK=$work "${isolate[@]}" bash "$0" "$tavik" --inside
  exit $?
fi

# Inside the namespace.
work=$WORK
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT
# A machine without a login manager (a container, a chroot) has no /run/user: the namespace
# then gets a /run of its own to hold one.
if [ ! -d /run/user ]; then
  mount -t tmpfs -o mode=0755 tavik-test-run /run && mkdir /run/user \
    || { echo "FAIL: cannot make a private /run/user"; exit 1; }
fi
mount -t tmpfs -o mode=0755 tavik-test /run/user || { echo "FAIL: cannot mount /run/user"; exit 1; }
unset XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LANG=C.UTF-8
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
cd "$work"
uid=$(id -u)
fallback=$TMPDIR/tavik-$uid

count_dialogs() { xwininfo -root -children 2>/dev/null | grep -c '"Tavik":'; }
dialogs_are() { [ "$(count_dialogs)" -eq "$1" ]; }
wait_for_dialogs() { wait_until 30 dialogs_are "$1"; }
run_start() { timeout 60 "$tavik" >/dev/null 2>"$work/start.err"; echo $?; }
first=""
start_first() { # start_first [NAME=VALUE...]: the first copy, its dialog shown
  env "$@" "$tavik" >/dev/null 2>"$work/first.err" &
  first=$!
  pids+=("$first")
  wait_for_dialogs 1
}
end_first() {
  kill -TERM "$first"
  wait "$first"
  local status=$?
  wait_for_dialogs 0
  return "$status"
}
mode_of() { stat -c %a "$1" 2>/dev/null; }

# No runtime folder at all.
check "without XDG_RUNTIME_DIR the first start shows the dialog" start_first
check "a second start finds it and ends with 0" test "$(run_start)" -eq 0
check "one dialog" test "$(count_dialogs)" -eq 1
check "the lock is in $fallback" test -e "$fallback/tavik-xcb-${DISPLAY#:}.lock"
check "which is the user's, mode 700" test "$(stat -c %u "$fallback")/$(mode_of "$fallback")" = "$uid/700"
check "nothing was written to /run/user" test -z "$(ls -A /run/user)"
check "the first closes with 0" end_first

# The session's folder, with and without the variable.
mkdir -m 700 "/run/user/$uid"
check "with XDG_RUNTIME_DIR=/run/user/$uid the first start shows the dialog" \
  start_first XDG_RUNTIME_DIR="/run/user/$uid"
check "a start without it finds it and ends with 0" test "$(run_start)" -eq 0
check "one dialog" test "$(count_dialogs)" -eq 1
check "the first closes with 0" end_first
rmdir "/run/user/$uid" 2>/dev/null || rm -rf "/run/user/$uid"

# A fallback folder that is not the user's own private one.
refused() { # refused WHAT: a start shows its dialog anyway and says why it runs unguarded
  check "$1: the start still shows the dialog" start_first
  check "$1: and says so" grep -q "^tavik: '$fallback' $2; running without the one-copy check" "$work/first.err"
  check "$1: it closes with 0" end_first
}
rm -rf "$fallback"
mkdir -m 755 "$fallback"
refused "open to others" "is open to other users (mode 0755)"
if [ "$(id -u)" -eq 0 ] && chown 65534 "$fallback" 2>/dev/null; then
  chmod 700 "$fallback"
  refused "another user's" "belongs to another user"
fi
rm -rf "$fallback"
ln -s "$work" "$fallback"
refused "a link" "is not a folder"

[ "$failures" -eq 0 ] || { cat "$work"/*.err >&2; exit 1; }
