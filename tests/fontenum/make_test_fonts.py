#!/usr/bin/python3
"""Writes the small fonts of the enumeration tests and a fonts.conf that lists only them.

usage: make_test_fonts.py OUTDIR
       make_test_fonts.py --damaged OUTDIR

OUTDIR/fonts/ receives the fonts, OUTDIR/fonts.conf the configuration (for FONTCONFIG_FILE),
OUTDIR/cache/ is fontconfig's cache. With --damaged only OUTDIR/damaged/ and damaged.conf,
with a cache of their own: the damaged files are cached while they were whole, so a test
makes them just before it reads them, where no other program can meet their damage first. Each font sets exactly the tables that the answers are
derived from: OS/2 code page bits and PANOSE, post's fixed pitch, the style bits, the family
name records (Windows platform, Japanese and English), TrueType or CFF outlines.
"""

import os
import shutil
import struct
import subprocess
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
from fontTools.ttLib.tables.O_S_2f_2 import Panose

LATIN1, MAC, JAPANESE, SYMBOL = 1 << 0, 1 << 29, 1 << 17, 1 << 31
REGULAR, BOLD, ITALIC = "Regular", "Bold", "Italic"
ENGLISH, JAPANESE_LANG = 0x0409, 0x0411

# (file, family names {language id: name}, style, code page bits, PANOSE (family type,
#  serif style, proportion), post isFixedPitch, outlines, extra) -- extra: "os2v0", "no-os2",
#  "symbol-cmap", "first-char" (a code point the cmap starts at), "letters" (the cmap holds
#  A to Z and a to z, not "A" alone)
FONTS = [
    ("roman.ttf", {ENGLISH: "Tavik Roman"}, REGULAR, LATIN1 | MAC, (2, 2, 3), 0, "glyf", {}),
    # The first roman face that holds the Latin letters (the others hold "A" alone): the
    # names' face.
    ("roman-letters.ttf", {ENGLISH: "Tavik Roman Letters"}, REGULAR, LATIN1, (2, 2, 3), 0, "glyf",
     {"letters": True}),
    ("swiss.ttf", {ENGLISH: "Tavik Swiss"}, REGULAR, LATIN1, (2, 11, 3), 0, "glyf", {}),
    # The bold face decides only for the set that the regular face lacks.
    ("swiss-bold.ttf", {ENGLISH: "Tavik Swiss"}, BOLD, LATIN1 | SYMBOL, (2, 2, 3), 0, "glyf", {}),
    # Without a regular face the italic decides over the bold italic.
    ("slanted-bolditalic.ttf", {ENGLISH: "Tavik Slanted"}, "Bold Italic", LATIN1, (2, 11, 3), 1,
     "glyf", {}),
    ("slanted-italic.ttf", {ENGLISH: "Tavik Slanted"}, ITALIC, LATIN1, (2, 2, 3), 0, "glyf", {}),
    ("mono.ttf", {ENGLISH: "Tavik Mono"}, REGULAR, LATIN1, (2, 11, 3), 1, "glyf", {}),
    ("panose-mono.ttf", {ENGLISH: "Tavik Panose Mono"}, REGULAR, LATIN1, (2, 2, 9), 0, "glyf", {}),
    ("script.ttf", {ENGLISH: "Tavik Script"}, REGULAR, LATIN1, (3, 2, 3), 0, "glyf", {}),
    ("decorative.ttf", {ENGLISH: "Tavik Decorative"}, REGULAR, LATIN1, (4, 11, 9), 0, "glyf", {}),
    ("pictorial.ttf", {ENGLISH: "Tavik Pictorial"}, REGULAR, LATIN1, (5, 11, 3), 0, "glyf", {}),
    ("nofit.ttf", {ENGLISH: "Tavik No Fit"}, REGULAR, LATIN1, (2, 1, 3), 0, "glyf", {}),
    ("symbol.ttf", {ENGLISH: "Tavik Symbol"}, REGULAR, SYMBOL, (5, 0, 0), 0, "glyf", {}),
    ("zero-bits-unicode.ttf", {ENGLISH: "Tavik Zero Unicode"}, REGULAR, 0, (2, 11, 3), 0, "glyf",
     {}),
    ("zero-bits-symbol.ttf", {ENGLISH: "Tavik Zero Symbol"}, REGULAR, 0, (2, 11, 3), 0, "glyf",
     {"symbol-cmap": True}),
    ("os2v0-symbol.ttf", {ENGLISH: "Tavik Old Symbol"}, REGULAR, 0, (2, 11, 3), 0, "glyf",
     {"os2v0": True, "first-char": 0xF020}),
    ("os2v0-latin.ttf", {ENGLISH: "Tavik Old Latin"}, REGULAR, 0, (2, 11, 3), 0, "glyf",
     {"os2v0": True}),
    ("no-os2.ttf", {ENGLISH: "Tavik No OS2"}, REGULAR, LATIN1, (2, 11, 3), 0, "glyf",
     {"no-os2": True}),
    ("cff.otf", {ENGLISH: "Tavik CFF"}, REGULAR, LATIN1, (2, 11, 3), 0, "cff", {}),
    # A Japanese face with CFF outlines, as most Linux desktops' Japanese faces are: a device
    # font with its "@" twin.
    ("cff-gothic.otf", {ENGLISH: "Tavik CFF Gothic", JAPANESE_LANG: "見本ゴシック"}, REGULAR,
     JAPANESE, (2, 11, 3), 0, "cff", {}),
    ("mincho.ttf", {ENGLISH: "Tavik Mincho", JAPANESE_LANG: "テスト明朝"}, REGULAR,
     LATIN1 | JAPANESE, (2, 2, 9), 0, "glyf", {}),
    ("gothic-en.ttf", {ENGLISH: "Tavik Gothic"}, REGULAR, JAPANESE, (2, 11, 3), 0, "glyf", {}),
    # 16 double-byte characters: 32 bytes in code page 932, cut to 30 (15 characters).
    ("long.ttf", {ENGLISH: "Tavik Long", JAPANESE_LANG: "長い名前の日本語書体見本明朝体太字"},
     REGULAR, LATIN1 | JAPANESE, (2, 2, 3), 0, "glyf", {}),
    # One byte and 15 double-byte characters: 31 bytes exactly; its "@" twin keeps 14.
    ("exact.ttf", {ENGLISH: "Tavik Exact", JAPANESE_LANG: "A長い名前の日本語書体見本明朝体"},
     REGULAR, JAPANESE, (2, 2, 3), 0, "glyf", {}),
    ("other-language.ttf", {0x0407: "Tavik Deutsch", 0x040C: "Tavik Francais"}, REGULAR, LATIN1,
     (2, 11, 3), 0, "glyf", {}),
    # A character that code page 932 lacks.
    ("unmappable.ttf", {ENGLISH: "Tavik \u0108"}, REGULAR, LATIN1, (2, 11, 3), 0, "glyf", {}),
]

# Two faces in one collection.
COLLECTION = [
    ({ENGLISH: "Tavik Collection One"}, LATIN1, (2, 2, 3)),
    ({ENGLISH: "Tavik Collection Two"}, LATIN1 | JAPANESE, (2, 11, 3)),
]

BDF = """STARTFONT 2.1
FONT -tavik-Tavik Bitmap-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 8 8 0 0
STARTPROPERTIES 4
FAMILY_NAME "Tavik Bitmap"
FONT_ASCENT 8
FONT_DESCENT 0
CHARSET_REGISTRY "ISO10646"
ENDPROPERTIES
CHARS 1
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 8 0
BBX 8 8 0 0
BITMAP
18
24
42
42
7E
42
42
00
ENDCHAR
ENDFONT
"""


def square(pen):
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((400, 700))
    pen.lineTo((400, 0))
    pen.closePath()


def build(names, style, code_pages, panose_values, fixed, outlines, extra):
    first = extra.get("first-char", 0x41)
    glyphs = [".notdef", "A"]
    fb = FontBuilder(1000, isTTF=outlines == "glyf")
    fb.setupGlyphOrder(glyphs)
    if extra.get("letters"):
        fb.setupCharacterMap({c: "A" for c in list(range(0x41, 0x5B)) + list(range(0x61, 0x7B))})
    else:
        fb.setupCharacterMap({first: "A"})
    if extra.get("symbol-cmap"):
        table = CmapSubtable.newSubtable(4)
        table.platformID, table.platEncID, table.language = 3, 0, 0
        table.cmap = {0xF041: "A"}
        fb.font["cmap"].tables = [table]
    if outlines == "glyf":
        pen = TTGlyphPen(None)
        square(pen)
        glyph = pen.glyph()
        fb.setupGlyf({name: glyph for name in glyphs})
    else:
        charstrings = {}
        for name in glyphs:
            pen = T2CharStringPen(500, None)
            square(pen)
            charstrings[name] = pen.getCharString()
        fb.setupCFF("TavikCFF", {"FullName": "Tavik CFF"}, charstrings, {})
    fb.setupHorizontalMetrics({name: (500, 100) for name in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200)

    english = names.get(ENGLISH, next(iter(names.values())))
    fb.setupNameTable({"familyName": english, "styleName": style,
                       "fullName": english + " " + style,
                       "psName": english.replace(" ", "") + "-" + style.replace(" ", "")},
                      mac=False)
    name_table = fb.font["name"]
    name_table.names = [n for n in name_table.names if n.nameID != 1]
    for language, text in names.items():
        name_table.setName(text, 1, 3, 1, language)

    bold, italic = "Bold" in style, "Italic" in style
    fs_selection = (0x20 if bold else 0) | (0x01 if italic else 0) or 0x40
    if not extra.get("no-os2"):
        panose = Panose()
        for field in ("bFamilyType", "bSerifStyle", "bWeight", "bProportion", "bContrast",
                      "bStrokeVariation", "bArmStyle", "bLetterForm", "bMidline", "bXHeight"):
            setattr(panose, field, 0)
        panose.bFamilyType, panose.bSerifStyle, panose.bProportion = panose_values
        fb.setupOS2(version=0 if extra.get("os2v0") else 3, panose=panose,
                    ulCodePageRange1=code_pages, fsSelection=fs_selection,
                    usWeightClass=700 if bold else 400, usFirstCharIndex=first,
                    usLastCharIndex=first)
    fb.setupPost(isFixedPitch=fixed)
    fb.setupHead(macStyle=(1 if bold else 0) | (2 if italic else 0))
    return fb.font


def main():
    out = sys.argv[1]
    fonts = os.path.join(out, "fonts")
    shutil.rmtree(fonts, ignore_errors=True)
    shutil.rmtree(os.path.join(out, "cache"), ignore_errors=True)
    os.makedirs(fonts)
    for file, names, style, code_pages, panose, fixed, outlines, extra in FONTS:
        build(names, style, code_pages, panose, fixed, outlines, extra).save(
            os.path.join(fonts, file))

    collection = TTCollection()
    collection.fonts = [build(names, REGULAR, bits, panose, 0, "glyf", {})
                        for names, bits, panose in COLLECTION]
    collection.save(os.path.join(fonts, "collection.ttc"))

    # The same file reached through a link, and the same face in a second file.
    os.symlink("roman.ttf", os.path.join(fonts, "roman-link.ttf"))
    shutil.copyfile(os.path.join(fonts, "mono.ttf"), os.path.join(fonts, "mono-copy.ttf"))

    # Faces that never answer as TrueType: a bitmap font, and an sfnt without outlines.
    with open(os.path.join(fonts, "bitmap.bdf"), "w", encoding="ascii") as f:
        f.write(BDF)
    outline_less = build({ENGLISH: "Tavik No Outlines"}, REGULAR, LATIN1, (2, 11, 3), 0, "glyf",
                         {})
    del outline_less["glyf"]
    del outline_less["loca"]
    outline_less.save(os.path.join(fonts, "no-outlines.ttf"))

    # Enough faces, in several folders, that they are read in shares.
    many = os.path.join(out, "many")
    shutil.rmtree(many, ignore_errors=True)
    for i in range(MANY_FACES):
        folder = os.path.join(many, "abc"[i % 3])
        os.makedirs(folder, exist_ok=True)
        build({ENGLISH: "Tavik Many %04d" % i}, REGULAR, LATIN1, (2, 11, 3), 0, "glyf", {}).save(
            os.path.join(folder, "many-%04d.ttf" % i))

    # The configurations: the test fonts, many faces, damaged files, a folder without fonts,
    # a folder that is missing.
    empty = os.path.join(out, "empty")
    os.makedirs(empty, exist_ok=True)
    damaged = os.path.join(out, "damaged")
    for conf, folder in (("fonts.conf", fonts), ("many.conf", many), ("damaged.conf", damaged),
                         ("empty.conf", empty), ("missing.conf", os.path.join(out, "missing"))):
        write_conf(out, conf, folder, "cache")
    write_damaged(out, damaged, "cache")


def write_conf(out, conf, folder, cache):
    with open(os.path.join(out, conf), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n'
                '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n</fontconfig>\n"
                % (os.path.abspath(folder), os.path.abspath(os.path.join(out, cache))))


def write_damaged(out, damaged, cache):
    """Fonts that fontconfig has listed and cached, then damaged in place: the folder keeps
    its time, so the cache still lists them, and the reader meets the damage."""
    shutil.rmtree(damaged, ignore_errors=True)
    os.makedirs(damaged)
    good = build({ENGLISH: "Tavik Damaged"}, REGULAR, LATIN1, (2, 11, 3), 0, "glyf", {})
    for file in list(DAMAGES) + [FIFO]:
        good.save(os.path.join(damaged, file))
    build({ENGLISH: "Tavik Intact"}, REGULAR, LATIN1, (2, 11, 3), 0, "glyf", {}).save(
        os.path.join(damaged, "intact.ttf"))
    # Under SOURCE_DATE_EPOCH (set by package and release builds) fontconfig clamps the
    # folder's time to it and writes no cache for a newer folder; the damage must meet a cache.
    env = dict(os.environ, FONTCONFIG_FILE=os.path.join(out, "damaged.conf"))
    env.pop("SOURCE_DATE_EPOCH", None)
    subprocess.run(["fc-cache", "-f"], env=env, check=True, stdout=subprocess.DEVNULL)
    if not any("cache-" in name for name in os.listdir(os.path.join(out, cache))):
        sys.exit("make_test_fonts: fc-cache wrote no cache for " + damaged)
    for file, damage in DAMAGES.items():
        with open(os.path.join(damaged, file), "r+b") as f:
            data = bytearray(f.read())
            damage(data)
            f.seek(0)
            f.write(data)
            f.truncate()
    # A font that became a FIFO: opening it to read would wait for a writer for ever. The
    # folder gets its time back, so that the cache still lists the font.
    folder = os.stat(damaged)
    os.unlink(os.path.join(damaged, FIFO))
    os.mkfifo(os.path.join(damaged, FIFO))
    os.utime(damaged, ns=(folder.st_atime_ns, folder.st_mtime_ns))


def table_offset(data, tag):
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        record = data[12 + 16 * i:28 + 16 * i]
        if record[:4] == tag:
            return struct.unpack(">II", record[8:16])
    raise KeyError(tag)


def cut(length):
    def damage(data):
        del data[length:]
    return damage


def cut_table(tag, keep):
    def damage(data):
        offset, _ = table_offset(data, tag)
        del data[offset + keep:]
    return damage


def poke(tag, at, value):
    def damage(data):
        offset, _ = table_offset(data, tag)
        data[offset + at:offset + at + 2] = struct.pack(">H", value)
    return damage


def many_tables(data):
    data[4:6] = struct.pack(">H", 0xFFFF)


DAMAGES = {
    "empty.ttf": cut(0),
    "cut-header.ttf": cut(8),
    "cut-directory.ttf": cut(40),
    "too-many-tables.ttf": many_tables,
    "name-strings-outside.ttf": poke(b"name", 4, 0xFFF0),   # string storage past the table
    "name-count-outside.ttf": poke(b"name", 2, 0xFFFF),     # records past the table
    "name-record-outside.ttf": poke(b"name", 6 + 10, 0xFF00),  # first record's string offset
}

FIFO = "fifo.ttf"

MANY_FACES = 1030


if __name__ == "__main__":
    if sys.argv[1:2] == ["--damaged"]:
        os.makedirs(sys.argv[2], exist_ok=True)
        write_conf(sys.argv[2], "damaged.conf", os.path.join(sys.argv[2], "damaged"),
                   "damaged-cache")
        write_damaged(sys.argv[2], os.path.join(sys.argv[2], "damaged"), "damaged-cache")
    else:
        main()
