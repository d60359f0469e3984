#!/usr/bin/env bash
# tavik-catalog replacing a file in each situation a user's file may be in, run as a user who
# may write it (setpriv to unprivileged ids; as root only the set-up is made). Each case
# observes what the file is afterwards: the exit status, the content (the new catalogue or
# the old bytes), the kind, whether it is still the same inode, its links, owner, mode, ACL
# and extended attributes, and what else the folder and the temporary folder hold. Devices
# and the standard output's link are the test's own (nodes and a link in its folder), never
# the host's, whose state is no part of the program.
# usage: situations_test.sh TOOL            check every case (exit 77 where it cannot run)
#        situations_test.sh --table TOOL    print what TOOL does in each case, check nothing
#   TAVIK_TEST_FONTCONFIG: the generated test fonts (for short, equal runs).
# shellcheck disable=SC2016,SC2034
set -uo pipefail
table=0
if [ "${1:-}" = --table ]; then
  table=1
  shift
fi
tool=$(realpath "$1")
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the situations need files of other owners and a run as another user: run as root"
  exit 77
fi
for command in setfacl getfacl setfattr getfattr setpriv mknod; do
  if ! command -v "$command" >/dev/null; then
    echo "SKIP: $command is missing (scripts/setup.sh test installs it)"
    exit 77
  fi
done

writer=4001 other=4002 group=4100 # the writer is a member of the group, the other is not
work=$(mktemp -d /tmp/tavik-situations.XXXXXX)
cleanup() {
  [ -s "$work/reader" ] && kill "$(cat "$work/reader")" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir -m 1777 "$work/tmp" "$work/cache"
export FONTCONFIG_FILE=$TAVIK_TEST_FONTCONFIG XDG_CACHE_HOME=$work/cache TMPDIR=$work/tmp
export LANG=C LC_ALL=C HOME=$work

as_writer() {
  setpriv --reuid=$writer --regid=$writer --groups=$group "$@"
}
if ! as_writer "$tool" --version >/dev/null 2>&1; then
  echo "SKIP: $tool cannot run as uid $writer (a private folder on its way?)"
  exit 77
fi
as_writer "$tool" -o "$work/tmp/reference.rtf" >/dev/null || exit 1
mv "$work/tmp/reference.rtf" "$work/reference.rtf"

# One word for the bytes of FILE: new (the catalogue), old, or its size.
content() {
  if cmp -s "$1" "$work/reference.rtf"; then
    echo new
  elif [ "$(cat "$1" 2>/dev/null)" = old ]; then
    echo old
  else
    echo "$(stat -c %s "$1" 2>/dev/null || echo none)B"
  fi
}

# What FILE (relative to the case's folder) is now, against its inode before (BEFORE).
observe() { # observe FILE BEFORE
  local file=$1 before=$2 kind inode acl xattrs
  if [ -L "$file" ]; then
    echo "link->$(readlink "$file")"
    return
  fi
  kind=$(stat -c %F "$file" 2>/dev/null | tr ' ' -)
  case $kind in
    regular-file | regular-empty-file) kind=file ;;
    "") echo missing; return ;;
  esac
  if [ "$kind" != file ]; then
    echo "$kind $(stat -c '%t,%T %u:%g %a' "$file")"
    return
  fi
  inode=$(stat -c %i "$file")
  [ -z "$before" ] && inode=made || { [ "$inode" = "$before" ] && inode=same || inode=renamed; }
  # The ACL's entries beyond the mode's own three, and the attributes beside the ACL.
  acl=$(getfacl -cpE "$file" 2>/dev/null | grep -Ev '^(user|group|other)::|^$' | paste -sd, -)
  xattrs=$(getfattr -hd -m - --absolute-names "$file" 2>/dev/null |
    grep -v -e '^#' -e '^$' -e '^system.posix_acl' | paste -sd, -)
  echo "$(content "$file") $inode links=$(stat -c %h "$file") $(stat -c '%u:%g %a' "$file")" \
    "acl=${acl:--} xattr=${xattrs:--}"
}

# Names in the current folder besides the listed ones, and anything in the temporary folder.
leftovers() { # leftovers NAME...
  local name listed left=()
  while IFS= read -r name; do
    listed=0
    for keep in "$@"; do [ "$name" = "$keep" ] && listed=1; done
    [ $listed -eq 1 ] || left+=("$name")
  done < <(ls -A)
  while IFS= read -r name; do left+=("tmp/$name"); done < <(ls -A "$work/tmp")
  echo "left=${left[*]:-none}"
}

W=$writer O=$other G=$group

# Checks of a case after its run, in its folder; each says what is wrong on stderr.
expect_new() { [ "$(content "$1")" = new ] || echo "$1 is not the new catalogue" >&2; }
expect_link() { [ "$(readlink "$1")" = "$2" ] || echo "$1 is not the link to $2" >&2; }
# A FIFO's reader, started in the background by a case's set-up (its process id in
# $work/reader), has the whole catalogue once it has ended: it reads until the writer closes.
start_reader() { # start_reader FIFO FILE
  timeout 60 cat "$1" >"$2" &
  echo $! >"$work/reader"
}
expect_reader_ended() {
  local pid state
  pid=$(cat "$work/reader")
  for _ in $(seq 600); do
    # Ended, or a zombie: its parent, the set-up's shell, has gone before it.
    state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
    if [ -z "$state" ] || [ "$state" = Z ]; then
      rm -f "$work/reader"
      return 0
    fi
    sleep 0.1
  done
  echo "the FIFO's reader did not end" >&2
}

# what | set-up (as root, in the case's folder, which is the writer's unless the set-up
# changes it) | the file observed | how the tool runs (arguments, and redirections through
# eval) | a check afterwards (a command that complains on stderr) | what the file is
# afterwards (observe) | the names the folder holds afterwards | exit status | its message
# on stderr (grep -E; none where empty)
cases=$(
  cat <<CASES
a new file|:|f.rtf|-o f.rtf||new made links=1 $W:$W 644 acl=- xattr=-|f.rtf|0|
the writer's own file|echo old >f.rtf; chown $writer:$writer f.rtf; chmod 640 f.rtf|f.rtf|-o f.rtf||new renamed links=1 $W:$W 640 acl=- xattr=-|f.rtf|0|
sticky folder, another user's 0666 file|chmod 1777 .; chown root:root .; echo old >f.rtf; chown $other:$other f.rtf; chmod 666 f.rtf|f.rtf|-o f.rtf||new same links=1 $O:$O 666 acl=- xattr=-|f.rtf|0|
ACL user:nobody:rw on a 0600 file|echo old >f.rtf; chown $writer:$writer f.rtf; chmod 600 f.rtf; setfacl -m u:nobody:rw f.rtf|f.rtf|-o f.rtf||new renamed links=1 $W:$W 660 acl=user:nobody:rw-,mask::rw- xattr=-|f.rtf|0|
default ACL of the folder that the file lacks|echo old >f.rtf; chown $writer:$writer f.rtf; chmod 600 f.rtf; setfacl -d -m u:nobody:r .|f.rtf|-o f.rtf||new same links=1 $W:$W 600 acl=- xattr=-|f.rtf|0|
extended attribute user.origin|echo old >f.rtf; chown $writer:$writer f.rtf; setfattr -n user.origin -v scanner f.rtf|f.rtf|-o f.rtf||new renamed links=1 $W:$W 644 acl=- xattr=user.origin="scanner"|f.rtf|0|
security attribute only root may set|echo old >f.rtf; chown $writer:$writer f.rtf; setfattr -n security.tavik -v label f.rtf|f.rtf|-o f.rtf||new same links=1 $W:$W 644 acl=- xattr=security.tavik="label"|f.rtf|0|
hard link|echo old >f.rtf; ln f.rtf g.rtf; chown $writer:$writer f.rtf|f.rtf|-o f.rtf|expect_new g.rtf|new same links=2 $W:$W 644 acl=- xattr=-|f.rtf g.rtf|0|
another owner, written by a member of its group|chmod 777 .; echo old >f.rtf; chown root:$group f.rtf; chmod 664 f.rtf|f.rtf|-o f.rtf||new same links=1 0:$G 664 acl=- xattr=-|f.rtf|0|
folder the writer may not change, file it may write|chown root:root .; chmod 755 .; echo old >f.rtf; chown $writer:$writer f.rtf|f.rtf|-o f.rtf||new same links=1 $W:$W 644 acl=- xattr=-|f.rtf|0|
read-only file|echo old >f.rtf; chown $writer:$writer f.rtf; chmod 444 f.rtf|f.rtf|-o f.rtf||old same links=1 $W:$W 444 acl=- xattr=-|f.rtf|2|^tavik-catalog: cannot create 'f\.rtf': Permission denied$
dangling link|ln -s real.rtf f.rtf|real.rtf|-o f.rtf|expect_link f.rtf real.rtf|new made links=1 $W:$W 644 acl=- xattr=-|f.rtf real.rtf|0|
link chain|echo old >c.rtf; chown $writer:$writer c.rtf; ln -s b.rtf a.rtf; ln -s c.rtf b.rtf|c.rtf|-o a.rtf|expect_link a.rtf b.rtf; expect_link b.rtf c.rtf|new renamed links=1 $W:$W 644 acl=- xattr=-|a.rtf b.rtf c.rtf|0|
a private null device|mknod null c 1 3; chmod 666 null|null|-o null||character-special-file 1,3 0:0 666|null|0|
a private full device|mknod full c 1 7; chmod 666 full|full|-o full||character-special-file 1,7 0:0 666|full|2|^tavik-catalog: cannot write 'full': No space left on device$
FIFO|mkfifo fifo; chown $writer:$writer fifo; start_reader fifo got.rtf|got.rtf|-o fifo|expect_reader_ended|new same links=1 0:0 644 acl=- xattr=-|fifo got.rtf|0|
standard output to a file (-o -)|echo old >f.rtf; chown $writer:$writer f.rtf|f.rtf|-o - >f.rtf||new same links=1 $W:$W 644 acl=- xattr=-|f.rtf|0|
-o a link to /proc/self/fd/1 (as /dev/stdout is one), standard output a file|echo old >f.rtf; chown $writer:$writer f.rtf; ln -s /proc/self/fd/1 stdout|f.rtf|-o stdout >f.rtf|expect_link stdout /proc/self/fd/1|new same links=1 $W:$W 644 acl=- xattr=-|f.rtf stdout|0|
CASES
)

failures=0 passed=0 n=0
while IFS='|' read -r what setup file run check expected names status message; do
  n=$((n + 1))
  folder=$work/case$n
  mkdir "$folder"
  chown $writer:$writer "$folder"
  rm -rf "${work:?}"/tmp/*
  if ! (cd "$folder" && umask 022 && eval "$setup"); then
    echo "FAIL: $what: the set-up failed"
    failures=$((failures + 1))
    continue
  fi
  before=$(stat -c %i "$folder/$file" 2>/dev/null)
  (cd "$folder" && umask 022 && eval "as_writer \"\$tool\" $run" >"$work/out" 2>"$work/err" </dev/null)
  code=$?
  (cd "$folder" && eval "$check") 2>>"$work/err"
  # shellcheck disable=SC2086 # the names are a list
  observed="$(cd "$folder" && observe "$file" "$before") $(cd "$folder" && leftovers $names)"
  said=$(head -c 300 "$work/err" | tr '\n' ' ')
  if [ $table -eq 1 ]; then
    printf '| %s | exit %s; %s%s |\n' "$what" "$code" "$observed" "${said:+; $said}"
    continue
  fi
  problem=""
  [ "$observed" = "$expected left=none" ] || problem+=" the file: $observed, not $expected left=none;"
  [ "$code" -eq "$status" ] || problem+=" exit status $code, not $status;"
  if [ -n "$message" ]; then
    grep -qE -- "$message" "$work/err" || problem+=" no message matches /$message/;"
  elif [ -s "$work/err" ]; then
    problem+=" unexpected message;"
  fi
  if [ -z "$problem" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $what:$problem"
    [ -n "$said" ] && echo "      message: $said"
    failures=$((failures + 1))
  fi
done <<<"$cases"

[ $table -eq 1 ] && exit 0
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
