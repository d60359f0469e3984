#!/usr/bin/env bash
# tavik-catalog from the outside: arguments to exit status, message and the files left, every
# case with the messages in English (LANG=C) and in Japanese; "-o -" against a file run; on
# Windows, a message to a console.
# usage: cli_test.sh native|wine COMMAND...
#   TAVIK_VERSION: the version the tool must print.
#   Natively: TAVIK_TEST_FONTCONFIG (the generated test fonts, for every run) and
#   TAVIK_EMPTY_FONTCONFIG (no font at all).
# The cases use variables through eval.
# shellcheck disable=SC2034,SC2154
set -uo pipefail
platform=$1
shift
tool=("$@")
if [ "$platform" = native ]; then
  export FONTCONFIG_FILE=$TAVIK_TEST_FONTCONFIG
fi

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work" # a case may run the tool as nobody
# The face cache in the test's own folder, never the user's; and writable by nobody too.
export XDG_CACHE_HOME=$work/cache
mkdir -m 1777 "$XDG_CACHE_HOME"
failures=0
passed=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A message's bytes as UTF-8 lines: under Wine the ANSI code page of the locale, and CR LF.
decode() { # decode LOCALE FILE
  if [ "$platform" = native ]; then
    cat "$2"
  elif [ "$1" = C ]; then
    tr -d '\r' <"$2"
  elif [ "$1" = en_US.UTF-8 ]; then
    iconv -f CP1252 -t UTF-8 "$2" | tr -d '\r'
  else
    iconv -f CP932 -t UTF-8 "$2" | tr -d '\r'
  fi
}

# Runs the tool in the current folder with the messages of LOCALE. A case's setup may set
# as_nobody (run as nobody where this is root, whom permissions do not stop) or size_limit
# (the file size limit in blocks of 1024 bytes) or skip (why the case cannot run here).
run_tool() { # run_tool LOCALE ARGS...
  local locale=$1
  shift
  if [ "$platform" = wine ]; then
    TAVIK_WINE_LOCALE=$locale "${tool[@]}" "$@"
    return
  fi
  local prefix=()
  if [ -n "${as_nobody:-}" ] && [ "$(id -u)" -eq 0 ]; then
    prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  (
    if [ -n "${size_limit:-}" ]; then ulimit -f "$size_limit"; fi
    exec env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$locale" "${prefix[@]}" "${tool[@]}" "$@"
  )
}

# True when the folder holds exactly the files of SPEC: "name" (not empty, or a link) or
# "name=bytes".
files_are() { # files_are SPEC...
  local entry names=()
  for entry in "$@"; do
    names+=("${entry%%=*}")
    if [[ $entry == *=* ]]; then
      [ "$(cat -- "${entry%%=*}")" = "${entry#*=}" ] || return 1
    else
      [ -s "$entry" ] || [ -d "$entry" ] || [ -c "$entry" ] || [ -L "$entry" ] || return 1
    fi
  done
  [ "$(ls -A | LC_ALL=C sort)" = "$( ((${#names[@]})) && printf '%s\n' "${names[@]}" | LC_ALL=C sort)" ]
}

# A device node of the case's own (never the host's): only root may make one, else the case
# is skipped.
private_device() { # private_device NAME MAJOR MINOR
  if mknod "$1" c "$2" "$3" 2>/dev/null; then
    chmod 666 "$1"
  else
    skip="only root may make a device node"
  fi
}

# The face names of a catalogue's font table, one a line.
table_names() { # table_names FILE
  sed -n 's/^{\\f[0-9]*\\f[a-z]*\\fcharset[0-9]*\(\\[a-z]*[0-9]*\)* \(.*\);}\r$/\2/p' "$1"
}

table_is() { # table_is FILE NAME...
  [ "$(table_names "$1")" = "$(printf '%s\n' "${@:2}")" ]
}

# The cases below use these through eval.
long_sample=$(printf 'あ%.0s' $(seq 32))              # 64 bytes in code page 932
long_latin_sample=$(printf 'é%.0s' $(seq 64))         # 64 bytes in code page 1252
long_pattern=$(printf 'p%.0s' $(seq 256))
long_folder=$(printf 'd%.0s' $(seq 200))
long259=$long_folder/$(printf 'n%.0s' $(seq 54)).rtf # the longest path that fits
long260=$long_folder/$(printf 'n%.0s' $(seq 55)).rtf
latin1_name=$(printf 'caf\xe9.rtf')                   # a name that is no UTF-8

# what | where (both, native, wine; western: Wine under en_US.UTF-8 alone, code page 1252, the
# English message) | status | arguments | setup | files afterwards |
# message in English | message in Japanese (grep -E over stdout for status 0, else stderr;
# the other stream stays empty) | a further check in the case's folder
cases=$(
  cat <<'CASES'
help|both|0|--help|||^usage: tavik-catalog \[options\]$|^使い方: tavik-catalog \[オプション\]$|
the help names the sample's code page|native|0|--help|||^ +face \(at most 63 bytes in code page 932\)$|^ +\(コードページ 932で 63 バイトまで\)$|
the help names the sample's code page|wine|0|--help|||^ +face \(at most 63 bytes in the system's code page\)$|^ +\(システムのコードページで 63 バイトまで\)$|
help, short|both|0|-h|||^usage: tavik-catalog|^使い方: tavik-catalog|
version|both|0|--version|||^tavik-catalog \(Tavik\) @VERSION@$|^tavik-catalog \(Tavik\) @VERSION@$|
the defaults|both|0|||tk.rtf|tk\.rtf: [0-9]+ faces|tk\.rtf: [0-9]+ 書体|! grep -aq fcharset128 tk.rtf && head -c 13 tk.rtf | od -c | grep -q '\\r  \\n'
short options combined|both|0|-jvo j.rtf||j.rtf|j\.rtf: [0-9]+ faces|j\.rtf: [0-9]+ 書体|grep -aq 'fcharset128 @' j.rtf
the value joined to -o|both|0|-ojoined.rtf||joined.rtf|joined\.rtf: [0-9]+ faces|joined\.rtf: [0-9]+ 書体|
an old file is replaced|both|0|-o tk.rtf|printf old >tk.rtf|tk.rtf|tk\.rtf: [0-9]+ faces|tk\.rtf: [0-9]+ 書体|grep -aq fonttbl tk.rtf
a sample and a size|both|0|-j --sample=あいう --name-size 9 --output s.rtf||s.rtf|s\.rtf: |s\.rtf: |grep -aqF "\\par \\u12354\\'82\\'A0\\u12356\\'82\\'A2\\u12358\\'82\\'A4\\par\\pard\\par}" s.rtf && grep -aqF '{\keepn\fs18\f' s.rtf
any characters in a path|native|0|-o Bücher.rtf||Bücher.rtf|/Bücher\.rtf: [0-9]+ faces|/Bücher\.rtf: [0-9]+ 書体|
Hangul and an emoji|native|0|-o 한국어😀.rtf||한국어😀.rtf|/한국어😀\.rtf: [0-9]+ faces|/한국어😀\.rtf: [0-9]+ 書体|
bytes that are no UTF-8|native|0|-o "$latin1_name"||"$latin1_name"|\.rtf: [0-9]+ faces|\.rtf: [0-9]+ 書体|
the longest path|both|0|-o "$long259"|mkdir "$long_folder"|"$long_folder"|\.rtf: [0-9]+ faces|\.rtf: [0-9]+ 書体|test -s "$long259"
a current folder outside the code page|wine|0|-o t.rtf|mkdir Zoë; cd Zoë|t.rtf|Zo.\\t\.rtf: [0-9]+ faces|Zo.\\t\.rtf: [0-9]+ 書体|
a symbolic link stays one|wine|0|-o t.rtf|printf old >real.rtf; ln -s real.rtf t.rtf|real.rtf t.rtf|t\.rtf: [0-9]+ faces|t\.rtf: [0-9]+ 書体|test -L t.rtf && grep -aq fonttbl real.rtf
a symbolic link to a file not there yet|wine|0|-o t.rtf|ln -s real.rtf t.rtf|real.rtf t.rtf|t\.rtf: [0-9]+ faces|t\.rtf: [0-9]+ 書体|test -L t.rtf && grep -aq fonttbl real.rtf
a symbolic link into a missing folder (Wine: "File not found")|wine|2|-o t.rtf|ln -s gone/real.rtf t.rtf|t.rtf|^tavik-catalog: cannot replace 't\.rtf': [FP][a-z]+ not found\.$|^tavik-catalog: ファイルを置き換えられません。't\.rtf': [^ ]+が見つかりません。$|test -L t.rtf
a Japanese path|wine|0|-o ソ表.rtf||ソ表.rtf|ソ表\.rtf: [0-9]+ faces|ソ表\.rtf: [0-9]+ 書体|
unknown option|both|64|--frobnicate|||^tavik-catalog: --frobnicate: unknown option$|^tavik-catalog: --frobnicate: 不明なオプションです$|
unknown short option|both|64|-jx|||^tavik-catalog: -x: unknown option$|^tavik-catalog: -x: 不明なオプションです$|
a prefix of an option|both|64|--out x.rtf|||^tavik-catalog: --out: unknown option$|^tavik-catalog: --out: 不明なオプションです$|
an option with more letters|both|64|--outputs x.rtf|||^tavik-catalog: --outputs: unknown option$|^tavik-catalog: --outputs: 不明なオプションです$|
a longer sample option|both|64|-j --samplex t|||^tavik-catalog: --samplex: unknown option$|^tavik-catalog: --samplex: 不明なオプションです$|
-- ends the options|both|0|-j --||tk.rtf|tk\.rtf: [0-9]+ faces|tk\.rtf: [0-9]+ 書体|grep -aq fcharset128 tk.rtf
an option after --|both|64|-- -j|||^tavik-catalog: -j: unexpected argument$|^tavik-catalog: -j: 余分な引数です$|
-- as the output's name|native|0|-o --||--|--: [0-9]+ faces|--: [0-9]+ 書体|
an operand after --version|both|64|--version extra|||^tavik-catalog: extra: unexpected argument$|^tavik-catalog: extra: 余分な引数です$|
an unknown option after --help|both|64|--help --bogus|||^tavik-catalog: --bogus: unknown option$|^tavik-catalog: --bogus: 不明なオプションです$|
--help with an option|both|64|-j --help|||^tavik-catalog: --help: takes no other option$|^tavik-catalog: --help: ほかのオプションと共には指定できません$|
-h among short options|both|64|-jh|||^tavik-catalog: -h: takes no other option$|^tavik-catalog: -h: ほかのオプションと共には指定できません$|
--version and --help|both|64|--version --help|||^tavik-catalog: --help: takes no other option$|^tavik-catalog: --help: ほかのオプション|
a lone [ in a pattern|both|64|--family '['|||^tavik-catalog: --family: '\[': a '\[' without its '\]'$|^tavik-catalog: --family: '\[': '\[' に対応する '\]' がありません$|
a set left open|both|64|--family 'IPA[Go*'|||^tavik-catalog: --family: 'IPA\[Go\*': a '\[' without its '\]'$|^tavik-catalog: --family: 'IPA\[Go\*': '\['|
a backward range|both|64|--family '[z-a]*'|||^tavik-catalog: --family: '\[z-a\]\*': a range whose end comes before its start$|^tavik-catalog: --family: '\[z-a\]\*': 範囲の終わりが始まりより前にあります$|
a \ at the end of a pattern|both|64|--family 'Tavik\'|||^tavik-catalog: --family: 'Tavik\\': a '\\' at the end, with nothing to take as it is$|^tavik-catalog: --family: 'Tavik\\': 末尾の '\\' の後に文字がありません$|
a Japanese pattern left open|both|64|-j --family '[見本'|||^tavik-catalog: --family: '\[見本': a '\['|^tavik-catalog: --family: '\[見本': '\[' に対応する|
outlines missing|both|64|--outlines|||^tavik-catalog: --outlines: needs truetype or all$|^tavik-catalog: --outlines: truetype または all が必要です$|
outlines unknown|both|64|--outlines=cff|||^tavik-catalog: --outlines: needs truetype or all$|^tavik-catalog: --outlines: truetype または all が必要です$|
PostScript faces left out, and counted|native|0|-jv -o f.rtf||f.rtf|f\.rtf: [0-9]+ faces; 3 faces with PostScript outlines left out \(--outlines all lists them\)$|f\.rtf: [0-9]+ 書体; PostScript アウトラインの 3 書体は載せていません \(--outlines all で載せる\)$|! grep -aq 'Tavik CFF' f.rtf
the PostScript faces' count follows the job|native|0|--family 'Tavik C*' -o f.rtf||f.rtf|f\.rtf: 2 faces; 1 face with PostScript outlines left out \(--outlines all lists it\)$|f\.rtf: 2 書体; PostScript アウトラインの 1 書体は載せていません|table_is f.rtf 'Tavik Collection One' 'Tavik Collection Two'
all outlines|native|0|-jv --outlines all --family 'Tavik CFF' --family '*見本ゴシック' -o f.rtf||f.rtf|f\.rtf: 3 faces$|f\.rtf: 3 書体$|[ "$(grep -ac fcharset f.rtf)" -eq 3 ] && grep -aq 'fcharset0 Tavik CFF;' f.rtf && [ "$(LC_ALL=C grep -ac "fcharset128 @\?$(printf '\x8c\xa9')" f.rtf)" -eq 2 ]
truetype outlines named|native|0|--outlines truetype --family 'Tavik CFF' --family 'Tavik Roman' -o f.rtf||f.rtf|f\.rtf: 2 faces; 1 face with PostScript|f\.rtf: 2 書体; PostScript|table_is f.rtf 'Tavik Roman' 'Tavik Roman'
only PostScript faces match|native|1|--family 'Tavik CFF' -o kept.rtf|printf old >kept.rtf|kept.rtf=old|^tavik-catalog: 1 face with PostScript outlines left out \(--outlines all lists it\)$|^tavik-catalog: PostScript アウトラインの 1 書体は載せていません \(--outlines all で載せる\)$|grep -q 'no TrueType face matches --family\|TrueType フォントがありません' "$work/err.txt"
no face of any outline|native|1|--outlines all --family nothing -o kept.rtf|printf old >kept.rtf|kept.rtf=old|^tavik-catalog: no face matches --family$|^tavik-catalog: --family に合うフォントがありません。$|
the way to the help|both|64|-x|||^Try 'tavik-catalog --help'\.$|^詳しくは 'tavik-catalog --help' を実行してください。$|
size zero|both|64|--name-size 0|||^tavik-catalog: --name-size: needs a whole number from 1 to 999$|^tavik-catalog: --name-size: 1 から 999 までの整数が必要です$|
size too large|both|64|--name-size 1000|||^tavik-catalog: --name-size: needs a whole number|^tavik-catalog: --name-size: 1 から 999|
size not a number|both|64|--name-size 1a|||^tavik-catalog: --name-size: needs a whole number|^tavik-catalog: --name-size: 1 から 999|
size missing|both|64|--name-size|||^tavik-catalog: --name-size: needs a whole number|^tavik-catalog: --name-size: 1 から 999|
size negative|both|64|--sample-size=-3|||^tavik-catalog: --sample-size: needs a whole number|^tavik-catalog: --sample-size: 1 から 999|
output missing|both|64|--output|||^tavik-catalog: --output: needs a file name$|^tavik-catalog: --output: ファイル名が必要です$|
output empty|both|64|--output=|||^tavik-catalog: --output: the file name is empty$|^tavik-catalog: --output: ファイル名が空です$|
a path outside the code page|wine|64|-o 한국어.rtf|||^tavik-catalog: --output: the path has characters outside the system's code page$|^tavik-catalog: --output: パスにシステムのコードページにない文字があります$|
a path too long|both|64|-o "$long260"|||^tavik-catalog: --output: the path is longer than 259 bytes$|^tavik-catalog: --output: パスが 259 バイトを超えています$|
vertical alone|both|64|-v|||^tavik-catalog: --vertical: needs --japanese$|^tavik-catalog: --vertical: --japanese と共に指定してください$|
a sample alone|both|64|--sample abc|||^tavik-catalog: --sample: needs --japanese$|^tavik-catalog: --sample: --japanese と共に指定してください$|
a sample too long|native|64|-j --sample "$long_sample"|||^tavik-catalog: --sample: the text is longer than 63 bytes in code page 932$|^tavik-catalog: --sample: テキストがコードページ 932で 63 バイトを超えています$|
a sample too long|wine|64|-j --sample "$long_sample"|||^tavik-catalog: --sample: the text is longer than 63 bytes in the system's code page$|^tavik-catalog: --sample: テキストがシステムのコードページで 63 バイトを超えています$|
a sample outside code page 932|native|64|-j --sample é|||^tavik-catalog: --sample: the text has characters outside code page 932$|^tavik-catalog: --sample: テキストにコードページ 932にない文字があります$|
a sample outside code page 932|wine|64|-j --sample é|||^tavik-catalog: --sample: the text has characters outside the system's code page$|^tavik-catalog: --sample: テキストにシステムのコードページにない文字があります$|
a sample outside code page 1252|western|64|-j --sample 表|||^tavik-catalog: --sample: the text has characters outside the system's code page$||
a sample in code page 1252, too long|western|64|-j --sample "$long_latin_sample"|||^tavik-catalog: --sample: the text is longer than 63 bytes in the system's code page$||
a sample in code page 1252|western|0|-j --sample Café -o c.rtf||c.rtf|c\.rtf: [0-9]+ faces||grep -aqF 'Caf\uc0\u233\par' c.rtf
a family missing|both|64|--family|||^tavik-catalog: --family: needs a pattern$|^tavik-catalog: --family: パターンが必要です$|
a family outside code page 932|both|64|--family 'Bücher*'|||^tavik-catalog: --family: the pattern has characters outside .*code page( 932)?$|^tavik-catalog: --family: パターンに.*コードページ( 932)?にない文字があります$|
a family too long|both|64|--family "$long_pattern"|||^tavik-catalog: --family: the pattern is longer than 255 bytes in .*code page( 932)?$|^tavik-catalog: --family: パターンが.*コードページ( 932)?で 255 バイトを超えています$|
an operand|both|64|extra|||^tavik-catalog: extra: unexpected argument$|^tavik-catalog: extra: 余分な引数です$|
a missing folder|native|2|-o out/x.rtf|||^tavik-catalog: cannot create 'out/x\.rtf': No such file or directory$|^tavik-catalog: ファイルを作成できません。'out/x\.rtf': そのようなファイルやディレクトリはありません$|
a missing folder|wine|2|-o out/x.rtf|||^tavik-catalog: cannot create 'out/x\.rtf': Path not found\.$|^tavik-catalog: ファイルを作成できません。'out/x\.rtf': パスが見つかりません。$|
a folder as the path|native|2|-o sub|mkdir sub|sub|^tavik-catalog: cannot create 'sub': Is a directory$|^tavik-catalog: ファイルを作成できません。'sub': ディレクトリです$|
a folder as the path|wine|2|-o sub|mkdir sub|sub|^tavik-catalog: cannot create 'sub': Access denied\.$|^tavik-catalog: ファイルを作成できません。'sub': アクセスが拒否されました。$|
a read-only file|native|2|-o ro.rtf|printf old >ro.rtf; chmod 444 ro.rtf; as_nobody=1|ro.rtf=old|^tavik-catalog: cannot create 'ro\.rtf': Permission denied$|^tavik-catalog: ファイルを作成できません。'ro\.rtf': 許可がありません$|
a read-only file|wine|2|-o ro.rtf|printf old >ro.rtf; chmod 444 ro.rtf|ro.rtf=old|^tavik-catalog: cannot create 'ro\.rtf': Access denied\.$|^tavik-catalog: ファイルを作成できません。'ro\.rtf': アクセスが拒否されました。$|
a full disk|native|2|-o full|private_device full 1 7|full|^tavik-catalog: cannot write 'full': No space left on device$|^tavik-catalog: ファイルに書き込めません。'full': デバイスに空き領域がありません$|
a catalogue within the size limit, its face cache beyond it|native|0|--family 'Tavik Swiss' -o f.rtf|export XDG_CACHE_HOME=$(mktemp -d -p "$work"); size_limit=2|f.rtf|f\.rtf: 1 face$|f\.rtf: 1 書体$|[ -z "$(ls -A "$XDG_CACHE_HOME/tavik")" ]
a write fails over an old file|native|2|-o tk.rtf|printf old >tk.rtf; size_limit=1|tk.rtf=old|^tavik-catalog: cannot write 'tk\.rtf': File too large$|^tavik-catalog: ファイルに書き込めません。'tk\.rtf': ファイルが大きすぎます$|
no face at all|native|1|-o kept.rtf|printf old >kept.rtf; export FONTCONFIG_FILE=$TAVIK_EMPTY_FONTCONFIG|kept.rtf=old|^tavik-catalog: no TrueType face found$|^tavik-catalog: TrueType フォントが見つかりません。$|
a family's faces, the Latin default among them|native|0|--family 'tavik s*' -o f.rtf||f.rtf|f\.rtf: 4 faces$|f\.rtf: 4 書体$|table_is f.rtf 'Tavik Script' 'Tavik Slanted' 'Tavik Swiss' 'Tavik Symbol' && grep -aqF '{\keepn\fs22\f1Tavik Swiss\par}' f.rtf
the Latin default left out|native|0|--family 'Tavik Swiss' -o f.rtf||f.rtf|f\.rtf: 1 face$|f\.rtf: 1 書体$|table_is f.rtf 'Tavik Swiss' && grep -aqF '{\keepn\fs22\f0Tavik Swiss\par}' f.rtf
several patterns|native|0|--family 'Tavik Roman' --family 'TAVIK MONO' -o f.rtf||f.rtf|f\.rtf: 3 faces$|f\.rtf: 3 書体$|table_is f.rtf 'Tavik Mono' 'Tavik Roman' 'Tavik Roman'
a Japanese pattern|native|0|-j --family 'テスト*' -o f.rtf||f.rtf|f\.rtf: 2 faces$|f\.rtf: 2 書体$|[ "$(grep -ac fcharset f.rtf)" -eq 2 ] && grep -aq 'fcharset0\\cpg932 ' f.rtf && grep -aq 'fcharset128 ' f.rtf
the IPA faces|wine|0|-j --family 'IPA*' -o f.rtf||f.rtf|f\.rtf: [0-9]+ faces|f\.rtf: [0-9]+ 書体|[ "$(grep -ac 'fcharset128 IPA' f.rtf)" -ge 4 ] && ! grep -a 'fcharset' f.rtf | grep -av 'fcharset[0-9]*[^ ]* IPA'
no face matches|both|1|--family nothing -o kept.rtf|printf old >kept.rtf|kept.rtf=old|^tavik-catalog: no TrueType face matches --family$|^tavik-catalog: --family に合う TrueType フォントがありません。$|
CASES
)

n=0
while IFS='|' read -r what where status arguments setup files english japanese check; do
  locales="C ja_JP.UTF-8"
  if [ "$where" = western ]; then
    [ "$platform" = wine ] || continue
    locales=en_US.UTF-8
  elif [ "$where" != both ] && [ "$where" != "$platform" ]; then
    continue
  fi
  for locale in $locales; do
    # Under Wine the C locale's ANSI code page is 1252: a Japanese argument cannot reach the
    # program (the C runtime maps it to look-alike characters), and Wine reads the UTF-8 of a
    # name that the setup makes as that code page's characters.
    if [ "$platform" = wine ] && [ "$locale" = C ] && LC_ALL=C grep -q '[^ -~]' <<<"$arguments$setup"; then
      continue
    fi
    n=$((n + 1))
    folder=$work/case$n
    mkdir "$folder"
    chmod 777 "$folder"
    pattern=$([ "$locale" = ja_JP.UTF-8 ] && echo "$japanese" || echo "$english")
    pattern=${pattern//@VERSION@/$TAVIK_VERSION}
    (
      cd "$folder" || exit 1
      as_nobody='' size_limit='' skip=''
      eval "$setup"
      if [ -n "$skip" ]; then
        echo "SKIP: $what [$locale]: $skip"
        exit 0
      fi
      eval "args=($arguments)"
      run_tool "$locale" "${args[@]}" >"$work/out" 2>"$work/err" </dev/null
      code=$?
      decode "$locale" "$work/out" >"$work/out.txt"
      decode "$locale" "$work/err" >"$work/err.txt"
      if [ "$status" -eq 0 ]; then message=$work/out.txt quiet=$work/err.txt; else message=$work/err.txt quiet=$work/out.txt; fi
      problem=""
      [ "$code" -eq "$status" ] || problem+=" exit status $code, not $status;"
      grep -qE -- "$pattern" "$message" || problem+=" no line matches /$pattern/;"
      [ ! -s "$quiet" ] || problem+=" unexpected output: $(head -c 200 "$quiet");"
      eval "files_are $files" || problem+=" files: $(ls -A | tr '\n' ' ');"
      if [ -n "$check" ] && ! eval "$check"; then problem+=" check failed: $check;"; fi
      if [ -n "$problem" ]; then
        echo "FAIL: $what [$locale] ($arguments):$problem"
        echo "      message: $(head -c 300 "$message")"
        exit 1
      fi
    ) && passed=$((passed + 1)) || failures=$((failures + 1))
  done
done <<<"$cases"

# "-o -" writes the very bytes of a file run, and nothing else to the standard output.
for options in "" "-jv --sample=あ"; do
  cd "$work" || exit 1
  # shellcheck disable=SC2086
  run_tool C $options -o - >stdout.rtf 2>stdout.err </dev/null
  code=$?
  # shellcheck disable=SC2086
  run_tool C $options -o file.rtf >/dev/null 2>&1 </dev/null
  if [ "$code" -eq 0 ] && [ ! -s stdout.err ] && [ -s file.rtf ] && cmp -s stdout.rtf file.rtf; then
    passed=$((passed + 1))
  else
    fail "-o - $options: status $code, $(wc -c <stdout.rtf) bytes against $(wc -c <file.rtf) of a file run"
  fi
done

# The standard output sent to the catalogue's own file, as a Windows shell sends it (sharing
# reading and writing) and as a Unix shell does under Wine: the file is the catalogue exactly,
# the summary line kept out of it.
if [ "$platform" = wine ]; then
  cd "$work" || exit 1
  run_tool C -o reference.rtf >/dev/null 2>&1 </dev/null
  exe=$(winepath -w "${tool[-1]}" 2>/dev/null)
  for shell in windows unix; do
    printf old >same.rtf
    if [ "$shell" = windows ]; then
      TAVIK_WINE_LOCALE=C "${tool[@]:0:${#tool[@]}-1}" "$TAVIK_OUTPUT_TO_FILE" same.rtf "$exe" \
        -o same.rtf 2>same.err </dev/null
    else
      run_tool C -o same.rtf >same.rtf 2>same.err </dev/null
    fi
    code=$?
    if [ "$code" -eq 0 ] && [ ! -s same.err ] && cmp -s same.rtf reference.rtf; then
      passed=$((passed + 1))
    else
      fail "-o same.rtf >same.rtf ($shell shell): status $code, $(head -c 100 same.rtf | tr -d '\r'), $(head -c 200 same.err)"
    fi
  done
fi

# A standard output that takes nothing (closed): the write's failure, in both languages.
if [ "$platform" = native ]; then
  cd "$work" || exit 1
  for expected in "C|^tavik-catalog: cannot write to the standard output: Bad file descriptor$" \
    "ja_JP.UTF-8|^tavik-catalog: 標準出力に書き込めません。不正なファイル記述子です$"; do
    run_tool "${expected%%|*}" -o - 2>closed.err </dev/null >&-
    code=$?
    if [ "$code" -eq 2 ] && grep -qE -- "${expected#*|}" closed.err; then
      passed=$((passed + 1))
    else
      fail "-o - closed [${expected%%|*}]: status $code, $(head -c 300 closed.err)"
    fi
  done
fi

# Windows: a message to a console is text whatever the console's code page (the wide output),
# here with the console switched to code page 437, where code page 932 bytes would not read.
if [ "$platform" = wine ]; then
  cd "$work" || exit 1
  exe=$(winepath -w "${tool[-1]}" 2>/dev/null)
  printf 'chcp 437\r\n"%s" --name-size 0\r\n' "$exe" >console.bat
  TAVIK_WINE_LOCALE=ja_JP.UTF-8 script -qec "${tool[*]:0:${#tool[@]}-1} cmd /c console.bat" /dev/null >console.out 2>&1 </dev/null
  if grep -qF -- "--name-size: 1 から 999 までの整数が必要です" console.out; then
    passed=$((passed + 1))
  else
    fail "a message to a console: $(head -c 400 console.out | od -c | head -5)"
  fi
fi

# Windows: the arguments are the command line split as the C runtime splits it, whatever else
# would split it otherwise (the shell's own split joins "a""b" -j ... into one argument), and a
# Japanese path among them reaches the file.
if [ "$platform" = wine ]; then
  mkdir "$work/split" && cd "$work/split" || exit 1
  exe=$(winepath -w "${tool[-1]}" 2>/dev/null)
  printf '"%s" --sample "a""b" -j -o 表示2.rtf\r\n' "$exe" | iconv -f UTF-8 -t CP932 >split.bat
  TAVIK_WINE_LOCALE=ja_JP.UTF-8 "${tool[@]:0:${#tool[@]}-1}" cmd /c split.bat >split.out 2>&1 </dev/null
  code=$?
  if [ "$code" -eq 0 ] && grep -aqF 'a"b\par' 表示2.rtf 2>/dev/null; then
    passed=$((passed + 1))
  else
    fail "--sample \"a\"\"b\" -o 表示2.rtf through cmd: status $code, $(iconv -f CP932 -t UTF-8 split.out | head -c 300)"
  fi
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
