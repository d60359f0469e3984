#!/usr/bin/python3
"""Writes a face for the reader tests and a fonts.conf that adds it to the installed fonts.

usage: make_reader_fonts.py OUTDIR

OUTDIR/fonts/trail.ttf is "Tavik Trail", Japanese name ソ表能ボマ書体: in code page 932 the
trail bytes of its first five characters are 0x5C, 0x5C, 0x5C, 0x7B and 0x7D (a backslash
and the braces), the last two are ordinary. Its code page bits give Latin 1 and Japanese, so
it is listed under sets 0 and 128. It has a glyph (the same square, one glyph per character,
so that text comes back out of a PDF) for ASCII, Latin 1 and every character of the samples.
OUTDIR/fonts.conf lists the installed fonts and this folder; its cache is OUTDIR/cache.
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.O_S_2f_2 import Panose

LATIN1, JAPANESE = 1 << 0, 1 << 17
ENGLISH, JAPANESE_LANG = 0x0409, 0x0411
ENGLISH_NAME, JAPANESE_NAME = "Tavik Trail", "ソ表能ボマ書体"
# The kanji of the Japanese sample, and those of the name.
KANJI = "亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭齦齧齬齪齷齲齶龕龜龠堯槇遙瑤凜熙仝々〆〇" + JAPANESE_NAME
# ASCII, Latin 1 and the half-width katakana.
RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0xFF61, 0xFF9F)]


def characters():
    codes = {c for first, last in RANGES for c in range(first, last + 1)}
    codes |= {ord(c) for c in KANJI}
    # Code page 932's rows of symbols, digits, Latin letters, kana, Greek and Cyrillic.
    for lead in range(0x81, 0x85):
        for trail in range(0x40, 0xFD):
            try:
                codes.add(ord(bytes([lead, trail]).decode("cp932")))
            except UnicodeDecodeError:
                pass
    return sorted(codes)


def build():
    codes = characters()
    names = {c: "u%04X" % c for c in codes}
    order = [".notdef"] + [names[c] for c in codes]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(names)
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((700, 700))
    pen.lineTo((700, 0))
    pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({name: glyph for name in order})
    fb.setupHorizontalMetrics({name: (800, 100) for name in order})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({"familyName": ENGLISH_NAME, "styleName": "Regular",
                       "fullName": ENGLISH_NAME + " Regular",
                       "psName": ENGLISH_NAME.replace(" ", "") + "-Regular"}, mac=False)
    table = fb.font["name"]
    table.names = [n for n in table.names if n.nameID != 1]
    table.setName(ENGLISH_NAME, 1, 3, 1, ENGLISH)
    table.setName(JAPANESE_NAME, 1, 3, 1, JAPANESE_LANG)
    panose = Panose()
    for field in ("bFamilyType", "bSerifStyle", "bWeight", "bProportion", "bContrast",
                  "bStrokeVariation", "bArmStyle", "bLetterForm", "bMidline", "bXHeight"):
        setattr(panose, field, 0)
    panose.bFamilyType, panose.bSerifStyle, panose.bProportion = 2, 2, 3  # roman
    fb.setupOS2(version=3, panose=panose, ulCodePageRange1=LATIN1 | JAPANESE,
                usFirstCharIndex=codes[0], usLastCharIndex=min(codes[-1], 0xFFFF))
    fb.setupPost()
    return fb.font


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(os.path.join(out, "fonts"), exist_ok=True)
    build().save(os.path.join(out, "fonts", "trail.ttf"))
    # The private cache comes first: fontconfig writes to the first cache folder it may.
    with open(os.path.join(out, "fonts.conf"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n'
                '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n  <cachedir>%s</cachedir>\n"
                '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n'
                "  <dir>%s</dir>\n</fontconfig>\n"
                % (os.path.join(out, "cache"), os.path.join(out, "fonts")))


if __name__ == "__main__":
    main()
