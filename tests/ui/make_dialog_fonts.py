#!/usr/bin/python3
"""Writes the faces of the dialog's face test and two fontconfig configurations of them.

usage: make_dialog_fonts.py OUTDIR

OUTDIR/with-wanted.conf offers "ＭＳ Ｐゴシック" (English name "MS PGothic") among the others,
OUTDIR/without-wanted.conf only the others, with sans-serif preferring them in this order:
  Tavik Sans      proportional, no Japanese: not a Japanese face
  Tavik Gothic    Japanese, half and full widths only (dual spacing, as IPA Gothic)
  Tavik P Gothic  Japanese, proportional: the one the dialog takes without the wanted face
  Tavik P Mincho  Japanese, proportional, but not among sans-serif's preferred faces
Every Japanese face covers all double-byte characters of code page 932, so fontconfig
counts it as Japanese.
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

ENGLISH, JAPANESE = 0x0409, 0x0411


def japanese_characters():
    chars = set()
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in range(0x40, 0xFD):
            try:
                chars.add(ord(bytes([lead, trail]).decode("cp932")))
            except UnicodeDecodeError:
                pass
    return chars


def build(path, names, japanese, spacing):
    """spacing: "proportional" (letters of three widths), "dual" (half and full widths)."""
    glyphs = [".notdef", "narrow", "middle", "wide"]
    widths = {".notdef": 500, "narrow": 500, "middle": 600 if spacing == "proportional" else 500,
              "wide": 1000}
    cmap = {}
    for i, c in enumerate(range(0x20, 0x7F)):
        cmap[c] = "narrow" if spacing == "dual" or i % 2 == 0 else "middle"
    if japanese:
        for c in japanese_characters():
            cmap.setdefault(c, "wide")
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap(cmap)
    pen_glyphs = {}
    for name in glyphs:
        pen = TTGlyphPen(None)
        pen.moveTo((50, 0))
        pen.lineTo((50, 700))
        pen.lineTo((widths[name] - 50, 700))
        pen.lineTo((widths[name] - 50, 0))
        pen.closePath()
        pen_glyphs[name] = pen.glyph()
    fb.setupGlyf(pen_glyphs)
    fb.setupHorizontalMetrics({name: (widths[name], 50) for name in glyphs})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({"familyName": names[ENGLISH], "styleName": "Regular"})
    if JAPANESE in names:
        fb.font["name"].setName(names[JAPANESE], 1, 3, 1, JAPANESE)
        fb.font["name"].setName("Regular", 2, 3, 1, JAPANESE)
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120,
                ulCodePageRange1=(1 << 0) | ((1 << 17) if japanese else 0))
    fb.setupPost()
    fb.save(path)


FACES = [
    ("wanted.ttf", {ENGLISH: "MS PGothic", JAPANESE: "ＭＳ Ｐゴシック"}, True, "proportional"),
    ("sans.ttf", {ENGLISH: "Tavik Sans"}, False, "proportional"),
    ("gothic.ttf", {ENGLISH: "Tavik Gothic"}, True, "dual"),
    ("pgothic.ttf", {ENGLISH: "Tavik P Gothic"}, True, "proportional"),
    ("pmincho.ttf", {ENGLISH: "Tavik P Mincho"}, True, "proportional"),
]

CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>{fonts}</dir>
  <cachedir>{cache}</cachedir>
  <alias><family>sans-serif</family>
    <prefer><family>Tavik Sans</family><family>Tavik Gothic</family><family>Tavik P Gothic</family></prefer>
  </alias>
</fontconfig>
"""


def main():
    out = os.path.abspath(sys.argv[1])
    for conf, with_wanted in [("with-wanted", True), ("without-wanted", False)]:
        fonts = os.path.join(out, conf)
        os.makedirs(fonts, exist_ok=True)
        for file, names, japanese, spacing in FACES:
            if file == "wanted.ttf" and not with_wanted:
                continue
            build(os.path.join(fonts, file), names, japanese, spacing)
        with open(os.path.join(out, conf + ".conf"), "w") as f:
            f.write(CONF.format(fonts=fonts, cache=os.path.join(out, "cache-" + conf)))


if __name__ == "__main__":
    main()
