#!/usr/bin/env bash
# A real reader of a Japanese catalogue: the Windows tavik-catalog writes it under Wine,
# LibreOffice turns it into a PDF, and poppler tells which faces were used and what text
# reads back.
# usage: reader_test.sh TAVIK_CATALOG_EXE WINE_RUN_SCRIPT
set -euo pipefail
exe=$(realpath "$1")
wine_run=$(realpath "$2")
reader_test=$(cd "$(dirname "$0")/../catalog" && pwd)/reader_test.py

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set: run the tests through scripts/with-wine.sh"
for tool in soffice pdffonts pdftotext; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
done
export LC_ALL=ja_JP.UTF-8

work=$(mktemp -d /tmp/tavik-reader.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# ソ and 表 carry the trail byte 0x5C; the braces must come back as text.
sample='ソ表{a}'
bash "$wine_run" "$exe" --japanese --sample "$sample" --output catalogue.rtf >run.txt \
  || fail "tavik-catalog failed: $(cat run.txt)"
# "PATH: N faces", in Japanese "PATH: N 書体" (code page 932 bytes), and after it how many
# faces with PostScript outlines were left out where the machine has any.
faces=$(tr -d '\r' <run.txt | LC_ALL=C sed -n 's/^.*catalogue\.rtf: \([0-9][0-9]*\) .*$/\1/p')
[ -n "$faces" ] || fail "tavik-catalog said: $(cat run.txt)"
japanese=$(grep -c '\\fcharset128 ' catalogue.rtf || true)
[ "$japanese" -ge 4 ] || fail "only $japanese Shift-JIS faces listed; are the IPA fonts installed?"

# A private profile, so the user's LibreOffice settings are never touched.
soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to pdf \
  --outdir "$work" catalogue.rtf >soffice.txt 2>&1 || fail "soffice: $(cat soffice.txt)"
[ -s catalogue.pdf ] || fail "soffice wrote no PDF: $(cat soffice.txt)"

# Each Japanese face must be embedded, i.e. really used for its lines.
pdffonts catalogue.pdf >fonts.txt
for face in IPAGothic IPAPGothic IPAMincho IPAPMincho; do
  grep -Eq "^[A-Z]{6}\+$face[[:space:]].*[[:space:]]yes[[:space:]]+(yes|no)[[:space:]]+(yes|no)[[:space:]]+[0-9]+[[:space:]]+[0-9]+\$" fonts.txt \
    || fail "$face is not embedded:"$'\n'"$(cat fonts.txt)"
done

# The text as one string without line breaks and spaces: the reader wraps lines where its
# fonts' widths say, and spaces stand where glyph runs change.
pdftotext -enc UTF-8 catalogue.pdf text.txt
tr -d ' \n\f' <text.txt >flat.txt
count() { grep -oF -- "$1" flat.txt | wc -l; }

# Each run of the samples reads back once for every face that holds all the characters of
# its samples, and at most once for every face that it is set in: in a face that lacks some
# (one made for another script) those are drawn in a fallback face, and pdftotext may read
# the glyphs of such a line in another order. The Japanese runs are set in the Shift-JIS
# faces, the ASCII sample (its backslash and braces escaped) in every face but the symbol ones.
ascii='!"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~'
symbol=$(grep -c '\\fcharset2 ' catalogue.rtf || true)
holding_japanese=$(/usr/bin/python3 "$reader_test" faces-holding catalogue.rtf 128) \
  && holding_text=$(/usr/bin/python3 "$reader_test" faces-holding catalogue.rtf text) \
  || fail "cannot read the cmaps of the catalogue's faces"
tab=$'\t'
runs=(
  "half-width katakana${tab}128${tab}ｱｲｳｴｵｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"
  "punctuation${tab}128${tab}、。，．・：；？！゛゜"
  "full-width digits${tab}128${tab}０１２３４５６７８９"
  "full-width letters${tab}128${tab}ａｂｃｄｅｆｇｈｉｊｋｌｍＮＯＰＱＲＳＴＵＶＷＸＹＺ"
  "hiragana${tab}128${tab}あいうえおがぎぐげごぱぴぷぺぽ"
  "katakana${tab}128${tab}アイウエオガギグゲゴパピプペポ"
  "Greek${tab}128${tab}ΑΒΓΔΕΖΗΘΙΚΛΜνξοπρστυφχψω"
  "first kanji${tab}128${tab}亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭"
  "last kanji${tab}128${tab}齦齧齬齪齷齲齶龕龜龠堯槇遙瑤凜熙"
  "additional sample${tab}128${tab}$sample"
  "ASCII sample${tab}text${tab}$ascii"
)
for run in "${runs[@]}"; do
  IFS=$tab read -r what char_set text <<<"$run"
  if [ "$char_set" = 128 ]; then
    least=$holding_japanese most=$japanese
  else
    least=$holding_text most=$((faces - symbol))
  fi
  n=$(count "$text")
  [ "$n" -ge "$least" ] && [ "$n" -le "$most" ] \
    || fail "$what: found $n times, expected $least (the faces that hold their samples) to $most: $text"
done

# The name lines of the Japanese faces, read in the first Shift-JIS face.
for name in 'IPAゴシック' 'IPA明朝' 'IPAPゴシック' 'IPAP明朝'; do
  [ "$(count "$name")" -ge 1 ] || fail "face name $name does not read back"
done
grep -qF '@' <(grep -F 'IPA' text.txt) && fail "a vertical face is listed without --vertical"
echo "ok: $faces faces, $japanese Japanese, read back through LibreOffice" \
  "($holding_text and $holding_japanese hold every character of their samples)"
