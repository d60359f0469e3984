#!/usr/bin/python3
"""Writes the faces of the reader tests and two font configurations for them.

usage: make_reader_fonts.py OUTDIR

OUTDIR/machine.conf is the installed fonts and "Tavik Trail"; OUTDIR/private.conf is the
faces below and nothing else, so that a run over it knows every face and every result.
Their cache is OUTDIR/cache. Each face has a square glyph for each character it holds (one
glyph per character, so that text comes back out of a PDF):

- "Tavik Trail" (trail/), Japanese name ソ表能ボマ書体: in code page 932 the trail bytes of
  its first five characters are 0x5C, 0x5C, 0x5C, 0x7B and 0x7D (a backslash and the
  braces). Latin 1 and Japanese: listed under sets 0 and 128; holds ASCII, Latin 1 and every
  character of the samples.
- "Tavik Serif": Latin 1 and Macintosh, roman, so listed under sets 0 and 77 and the Latin
  default face (the first roman face of set 0); holds ASCII and Latin 1.
- "Tavik Dash": Latin 1; of the ASCII sample it holds the space and the hyphen only, beside
  the Armenian letters, as a face made for another script does (Noto Sans Armenian). One
  character of a sample is enough for a reader to take the face for it.
- "Tavik Blank": Latin 1 and Japanese, but no Latin letter, as faces made for other scripts
  are (Droid Sans Fallback): the space, and the kana and kanji of the Japanese sample. Its
  ASCII sample draws nothing in it, its Japanese sample does.
- "Tavik Symbol": the symbol code page, a symbol cmap (0xF020 to 0xF07E): listed under set 2.
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
from fontTools.ttLib.tables.O_S_2f_2 import Panose

LATIN1, MAC, JAPANESE, SYMBOL = 1 << 0, 1 << 29, 1 << 17, 1 << 31
ENGLISH, JAPANESE_LANG = 0x0409, 0x0411
ROMAN, SWISS, PICTORIAL = (2, 2, 3), (2, 11, 3), (5, 0, 0)
# The kanji of the Japanese sample, and those of the trail face's name.
TRAIL_NAME = "ソ表能ボマ書体"
KANJI = "亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭齦齧齬齪齷齲齶龕龜龠堯槇遙瑤凜熙仝々〆〇"
ASCII = range(0x20, 0x7F)
ARMENIAN = set(range(0x531, 0x557))


def kana_and_symbols():
    # Code page 932's rows of symbols, digits, Latin letters, kana, Greek and Cyrillic, and the
    # half-width katakana.
    codes = set(range(0xFF61, 0xFFA0))
    for lead in range(0x81, 0x85):
        for trail in range(0x40, 0xFD):
            try:
                codes.add(ord(bytes([lead, trail]).decode("cp932")))
            except UnicodeDecodeError:
                pass
    return codes | {ord(c) for c in KANJI}


def build(family, codes, code_pages, panose_class, japanese_name=None, symbol=False):
    codes = sorted(codes)
    names = {c: "u%04X" % c for c in codes}
    order = [".notdef"] + [names[c] for c in codes]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(names)
    if symbol:
        table = CmapSubtable.newSubtable(4)
        table.platformID, table.platEncID, table.language, table.cmap = 3, 0, 0, names
        fb.font["cmap"].tables = [table]
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((700, 700))
    pen.lineTo((700, 0))
    pen.closePath()
    glyph = pen.glyph()
    # .notdef draws nothing, so that a character a face lacks shows in a picture as a gap.
    fb.setupGlyf({name: glyph if name != ".notdef" else TTGlyphPen(None).glyph()
                  for name in order})
    fb.setupHorizontalMetrics({name: (800, 100) for name in order})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({"familyName": family, "styleName": "Regular",
                       "fullName": family + " Regular",
                       "psName": family.replace(" ", "") + "-Regular"}, mac=False)
    if japanese_name:
        fb.font["name"].setName(japanese_name, 1, 3, 1, JAPANESE_LANG)
    panose = Panose()
    for field in ("bFamilyType", "bSerifStyle", "bWeight", "bProportion", "bContrast",
                  "bStrokeVariation", "bArmStyle", "bLetterForm", "bMidline", "bXHeight"):
        setattr(panose, field, 0)
    panose.bFamilyType, panose.bSerifStyle, panose.bProportion = panose_class
    fb.setupOS2(version=3, panose=panose, ulCodePageRange1=code_pages,
                usFirstCharIndex=codes[0], usLastCharIndex=min(codes[-1], 0xFFFF),
                sTypoAscender=880, sTypoDescender=-120, sTypoLineGap=0, usWinAscent=880,
                usWinDescent=120)
    fb.setupPost()
    return fb.font


def faces():
    latin = set(ASCII) | set(range(0xA0, 0x100))
    japanese = kana_and_symbols()
    return [
        ("trail", "trail.ttf", build("Tavik Trail", latin | japanese | {ord(c) for c in TRAIL_NAME},
                                     LATIN1 | JAPANESE, ROMAN, japanese_name=TRAIL_NAME)),
        ("private", "serif.ttf", build("Tavik Serif", latin, LATIN1 | MAC, ROMAN)),
        ("private", "dash.ttf", build("Tavik Dash", {0x20, ord("-")} | ARMENIAN, LATIN1, SWISS)),
        ("private", "blank.ttf", build("Tavik Blank", {0x20} | (japanese - latin),
                                       LATIN1 | JAPANESE, SWISS)),
        ("private", "symbol.ttf", build("Tavik Symbol", {0xF000 | c for c in ASCII}, SYMBOL,
                                        PICTORIAL, symbol=True)),
    ]


def write_conf(path, cache, folders, installed):
    # The private cache comes first: fontconfig writes to the first cache folder it may.
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n'
                '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n  <cachedir>%s</cachedir>\n" % cache)
        if installed:
            f.write('  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n')
        for folder in folders:
            f.write("  <dir>%s</dir>\n" % folder)
        f.write("</fontconfig>\n")


def main():
    out = os.path.abspath(sys.argv[1])
    for folder, name, font in faces():
        os.makedirs(os.path.join(out, folder), exist_ok=True)
        font.save(os.path.join(out, folder, name))
    trail, private = os.path.join(out, "trail"), os.path.join(out, "private")
    cache = os.path.join(out, "cache")
    write_conf(os.path.join(out, "machine.conf"), cache, [trail], installed=True)
    write_conf(os.path.join(out, "private.conf"), cache, [trail, private], installed=False)


if __name__ == "__main__":
    main()
