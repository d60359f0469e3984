#!/usr/bin/env bash
# A real reader of a Japanese catalogue: the Windows tavik-catalog writes it under Wine,
# LibreOffice turns it into a PDF, and poppler tells which faces were used and what text
# reads back.
# usage: reader_test.sh TAVIK_CATALOG_EXE WINE_RUN_SCRIPT
set -euo pipefail
exe=$(realpath "$1")
wine_run=$(realpath "$2")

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
# "PATH: N faces", in Japanese "PATH: N 書体" (code page 932 bytes).
faces=$(tr -d '\r' <run.txt | LC_ALL=C sed -n 's/.*: \([0-9]*\) [^ ]*$/\1/p')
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

expect_count() { # TEXT WANTED WHAT
  local n
  n=$(count "$1")
  [ "$n" -eq "$2" ] || fail "$3: found $n times, expected $2: $1"
}
# Once per Japanese face: the runs of the Japanese sample and the additional sample.
expect_count 'ｱｲｳｴｵｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ' "$japanese" "half-width katakana"
expect_count '、。，．・：；？！゛゜' "$japanese" "punctuation"
expect_count '０１２３４５６７８９' "$japanese" "full-width digits"
expect_count 'ａｂｃｄｅｆｇｈｉｊｋｌｍＮＯＰＱＲＳＴＵＶＷＸＹＺ' "$japanese" "full-width letters"
expect_count 'あいうえおがぎぐげごぱぴぷぺぽ' "$japanese" "hiragana"
expect_count 'アイウエオガギグゲゴパピプペポ' "$japanese" "katakana"
expect_count 'ΑΒΓΔΕΖΗΘΙΚΛΜνξοπρστυφχψω' "$japanese" "Greek"
expect_count '亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭' "$japanese" "first kanji"
expect_count '齦齧齬齪齷齲齶龕龜龠堯槇遙瑤凜熙' "$japanese" "last kanji"
expect_count "$sample" "$japanese" "additional sample"

# The name lines of the Japanese faces, read in the first Shift-JIS face.
for name in 'IPAゴシック' 'IPA明朝' 'IPAPゴシック' 'IPAP明朝'; do
  [ "$(count "$name")" -ge 1 ] || fail "face name $name does not read back"
done
grep -qF '@' <(grep -F 'IPA' text.txt) && fail "a vertical face is listed without --vertical"
# The ASCII sample with its escaped backslash and braces, in every face but the symbol ones.
ascii='!"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~'
symbol=$(grep -c '\\fcharset2 ' catalogue.rtf || true)
expect_count "$ascii" $((faces - symbol)) "ASCII sample"
echo "ok: $faces faces, $japanese Japanese, read back through LibreOffice"
