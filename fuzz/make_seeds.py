#!/usr/bin/env python3
"""Writes the fuzz harnesses' seed inputs: make_seeds.py OUT makes OUT/<harness>/ with a
few inputs each that reach the paths worth mutating. The same inputs on every run."""

import io
import pathlib
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Code page 932 texts.
MS = "ＭＳ".encode("cp932")
NIHONGO = "日本語".encode("cp932")
SAMPLE = "日本語のサンプル ABC".encode("cp932")
KATAKANA = "ｱｲｳ".encode("cp932")  # half-width: single bytes


def store_seeds():
    """Files of the Linux store: what a save writes, and what editors and damage leave."""
    whole = (
        "# Tavik: the options of the last successful run.\n"
        "NameFontSize = number 11\n"
        "SampleFontSize = number 18\n"
        'SaveFile = string "/home/zoë/Bücher/tk.rtf"\n'
        "Dbcs = number 1\n"
        "Vertical = number 0\n"
        'AdditionalSample = string "表示テスト"\n'
    ).encode()
    yield "saved", whole
    yield "crlf", whole.replace(b"\n", b"\r\n")
    yield "no-final-feed", whole.rstrip(b"\n")
    yield "escapes", (
        b'SaveFile = string "C:\\\\out\\\\\\"q\\".rtf\\xFF\\x01"\n'
        b'AdditionalSample = string "\\x82\\xA0\\x81"\n'
        b"NameFontSize = number 4294967295\n"
    )
    # Code page 932 bytes without a faithful UTF-8 form: NEC and IBM characters that come
    # back as other bytes, a code without a character, a lone lead byte.
    yield "escaped-sample", whole.replace(
        'AdditionalSample = string "表示テスト"'.encode(),
        b'AdditionalSample = string "\\x87\\x90\\xED\\x40\\xFA\\x5C\\x81\\x7F A\\x81"',
    )
    yield "damaged", (
        b"NameFontSize = number 4294967296\n"
        b"SampleFontSize = string 18\n"
        b'SaveFile = string "unterminated\n'
        b"Dbcs = number 2\n"
        b"vertical = number 1\n"
        b"\xff\xfe not text at all\n"
        b"# unreadable line, kept as found: Dbcs \\x3D number\n"
        b"Unknown = number 7\n"
    )
    yield "long-strings", (
        b'SaveFile = string "' + b"p" * 300 + b'"\n'
        b'AdditionalSample = string "' + "表".encode() * 40 + b'"\n'
    )
    yield "spaces-and-duplicates", (
        b"  \tNameFontSize\t=\tnumber\t12  \n"
        b"NameFontSize = number 13\n"
        b"\n"
        b"SampleFontSize = number 0\n"
        b'SaveFile = string ""\n'
        b'AdditionalSample = string ""\n'
    )
    yield "empty", b""


# The dialog harness's script: an action byte (the action, plus 6 for each repeat of its
# text), then its operands. Fields and buttons by their index in the harness's tables.
TYPE, PASTE, SET, CLICK, FOCUS, ENTER = range(6)
SAVEFILE, NAMESIZE, SAMPLESIZE, ADDSAMPLE = range(4)
BROWSE, DBCS, VERTICAL, DEFAULTS, CLEARSAVED, RUN, CLOSE = range(7)


def text_action(action, field, text, repeat=1):
    assert len(text) < 256 and 1 <= repeat <= 4
    return bytes([action + 6 * (repeat - 1), field, len(text)]) + text


def click(button, chooser_answer=None):
    return bytes([CLICK, button]) + (bytes([chooser_answer]) if button == BROWSE else b"")


def dialog_seeds():
    yield "sizes", (
        text_action(TYPE, NAMESIZE, b"12") + text_action(TYPE, NAMESIZE, b"a")
        + text_action(TYPE, NAMESIZE, b"34") + text_action(PASTE, SAMPLESIZE, b"1a2")
        + text_action(PASTE, SAMPLESIZE, b"0") + text_action(TYPE, SAMPLESIZE, b"9")
        + text_action(SET, NAMESIZE, b"1000") + text_action(TYPE, NAMESIZE, b"5")
        + text_action(TYPE, NAMESIZE, "１".encode("cp932"))
    )
    yield "japanese", (
        click(DBCS) + text_action(TYPE, ADDSAMPLE, MS) + click(VERTICAL)
        + text_action(PASTE, ADDSAMPLE, SAMPLE) + click(DBCS)
        + text_action(SET, ADDSAMPLE, b"ab" + NIHONGO) + click(DBCS)
        + text_action(TYPE, ADDSAMPLE, NIHONGO, repeat=4)
        + text_action(SET, ADDSAMPLE, KATAKANA + MS * 40)
    )
    yield "run-close-reopen", (
        click(DBCS) + text_action(TYPE, ADDSAMPLE, SAMPLE) + text_action(PASTE, NAMESIZE, b"999")
        + bytes([ENTER]) + click(CLOSE) + bytes([FOCUS, 2]) + click(DEFAULTS) + bytes([ENTER])
        + click(CLEARSAVED) + click(CLOSE) + bytes([ENTER])
    )
    yield "path", (
        text_action(PASTE, SAVEFILE, b"") + bytes([ENTER]) + text_action(TYPE, SAVEFILE, b"a.rtf")
        + click(BROWSE, 1) + bytes([ENTER]) + click(BROWSE, 0) + click(BROWSE, 2)
        + text_action(SET, SAVEFILE, b"p" * 130, repeat=2) + bytes([ENTER])
        + text_action(SET, SAVEFILE, NIHONGO + b".rtf") + click(RUN)
    )
    yield "focus-everywhere", bytes(b for control in range(11) for b in (FOCUS, control))


# The catalogue harness's input: the job (flags: Dbcs + 3 * Vertical; the two sizes as
# 32-bit big-endian numbers; the n-th list allocation that fails, 0 none; the additional
# sample's length, its repeat count less one, its bytes), then the scripted answers (the set
# by index in 0, 2, 77, 128 or, with 4, the next byte; pitch and family; below 0xC0 TrueType,
# else the type in the low bits; the name's length and bytes).
SETS = {0: 0, 2: 1, 77: 2, 128: 3}
ROMAN, SWISS, MODERN, DECORATIVE = 0x12, 0x22, 0x31, 0x52
TRUETYPE, RASTER, TRUETYPE_AND_DEVICE = 0x00, 0xC1, 0xC6
TRUETYPE_WITHOUT_LETTERS = 0x20  # a TrueType face that lacks some of the Latin letters


def job(dbcs=0, vertical=0, name_size=11, sample_size=18, heap_failure=0, sample=b"",
        repeat=1):
    assert len(sample) < 256 and 1 <= repeat <= 64
    return (bytes([dbcs + 3 * vertical]) + name_size.to_bytes(4, "big")
            + sample_size.to_bytes(4, "big") + bytes([heap_failure, len(sample), repeat - 1])
            + sample)


def answer(char_set, name, family=ROMAN, font_type=TRUETYPE):
    assert len(name) < 48
    chosen = bytes([SETS[char_set]]) if char_set in SETS else bytes([4, char_set])
    return chosen + bytes([family, font_type, len(name)]) + name


MINCHO = "ＭＳ 明朝".encode("cp932")
GOTHIC = "ＭＳ ゴシック".encode("cp932")


def catalog_seeds():
    latin = (answer(0, b"Century") + answer(0, b"Arial", SWISS) + answer(2, b"Symbol")
             + answer(77, b"Century") + answer(0, b"Courier", MODERN, RASTER)
             + answer(0, b"Device", ROMAN, TRUETYPE_AND_DEVICE)
             + answer(0, b"a\\b{c}", DECORATIVE))
    yield "defaults", job() + latin
    # The first roman face holds no Latin letters: the names go to the next one.
    yield "no-letters", job() + answer(0, b"Blank Serif", ROMAN, TRUETYPE_WITHOUT_LETTERS) + latin
    japanese = (answer(0, b"Arial", SWISS) + answer(128, MINCHO) + answer(128, b"@" + MINCHO)
                + answer(128, GOTHIC, MODERN) + answer(0, GOTHIC, MODERN)
                + answer(0, "ソ表十".encode("cp932"), SWISS) + answer(0, b"1942 Report")
                + answer(128, "長い名前の日本語書体見本明朝体太字".encode("cp932"))
                + answer(128, b"A" + "長い名前の日本語書体見本明朝体".encode("cp932"))
                + answer(0, b"\x81") + answer(0, b"\xb1\xde\x80\xa0\xfd\x81\x7f\xf0\x40")
                + answer(1, b"Not Requested"))
    yield "japanese", job(dbcs=1, sample=b"ABC") + japanese
    yield "japanese-vertical", job(dbcs=1, vertical=1, sample=SAMPLE + b"a{b}") + japanese
    yield "japanese-off", job(dbcs=2, vertical=1, sample=SAMPLE) + japanese
    yield "long-sample", job(dbcs=1, sample=(MS + b"{x}") * 30, repeat=64) + japanese
    yield "sizes", job(name_size=0, sample_size=0xFFFFFFFF) + latin
    yield "list-full", job(dbcs=1, heap_failure=3) + japanese
    yield "no-truetype", job() + answer(0, b"Courier", MODERN, RASTER)


# Installed fonts of the test set-up (scripts/setup.sh), cut down to a few glyphs with all
# their names, OS/2, post and cmap headers; a missing one is left out.
REAL_FONTS = [
    ("ipag", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "Aあ"),
    ("ipamp", "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf", "Aア"),
    ("dejavu-mono-oblique", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf", "A"),
    ("liberation-serif",
     "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "A"),
    # A roman face that holds the Latin letters: its cmap is read for them.
    ("liberation-serif-letters",
     "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
]


def font_bytes(font):
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def sfnt_seeds():
    """Font files: the enumeration tests' generated fonts, each with the rule it exercises,
    the damaged ones, a collection, and real faces cut down to a few glyphs."""
    import logging

    from fontTools import subset
    from fontTools.ttLib import TTCollection, TTFont

    sys.path.insert(0, str(ROOT / "tests" / "fontenum"))
    import make_test_fonts as generated

    for file, names, style, code_pages, panose, fixed, outlines, extra in generated.FONTS:
        yield file, font_bytes(generated.build(names, style, code_pages, panose, fixed,
                                               outlines, extra))
    collection = TTCollection()
    collection.fonts = [generated.build(names, generated.REGULAR, bits, panose, 0, "glyf", {})
                        for names, bits, panose in generated.COLLECTION]
    out = io.BytesIO()
    collection.save(out)
    yield "collection.ttc", out.getvalue()
    good = font_bytes(generated.build({generated.ENGLISH: "Tavik Damaged"}, generated.REGULAR,
                                      generated.LATIN1, (2, 11, 3), 0, "glyf", {}))
    for file, damage in generated.DAMAGES.items():
        data = bytearray(good)
        damage(data)
        yield "damaged-" + file, bytes(data)

    logging.getLogger("fontTools").setLevel(logging.ERROR)  # the tables it drops
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.prune_unicode_ranges = False
    options.notdef_outline = True
    for name, path, text in REAL_FONTS:
        if not pathlib.Path(path).exists():
            continue
        font = TTFont(path)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=text)
        subsetter.subset(font)
        yield "real-" + name + ".ttf", font_bytes(font)


def cache_record(path, index, name=b"", inode=1):
    """One face cache record: the file's stamp, the face (zero when not reported), the name
    and the path."""
    reported = 1 if name else 0
    face = (0x80000001, 4, 300, 0x31, 3) if name else (0, 0, 0, 0, 0)
    return (struct.pack("<QQQqqiIIHBBBBH", 0x801, inode, 4096, 1700000000000000000, 5, index,
                        *face, reported, len(name), len(path) + 1) + name + path + b"\0")


def face_cache_seeds():
    """Face caches as their records, behind the number of records: none, one of each kind,
    a collection's faces in order."""
    yield "empty", struct.pack("<H", 0)
    yield "one", struct.pack("<H", 1) + cache_record(b"/f/a.ttf", 0, b"Tavik")
    yield "kinds", (struct.pack("<H", 4) + cache_record(b"/f/a.ttc", 0, b"\x82\x6c\x82\x72")
                    + cache_record(b"/f/a.ttc", 1, b"x" * 31) + cache_record(b"/f/b.ttf", 0)
                    + cache_record(b"/f/c.ttf", 0, b"C", 2))


# The harnesses' seed folders, named as their programs without "fuzz_".
HARNESSES = {
    "store": store_seeds,
    "dialog_fields": dialog_seeds,
    "sfnt": sfnt_seeds,
    "face_cache": face_cache_seeds,
    "catalog": catalog_seeds,
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py OUT")
    out = pathlib.Path(sys.argv[1])
    for harness, seeds in HARNESSES.items():
        folder = out / harness
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            old.unlink()
        for name, data in seeds():
            (folder / name).write_bytes(data)
    print(f"make_seeds: {sum(1 for _ in out.rglob('*') if _.is_file())} seeds in {out}")


if __name__ == "__main__":
    main()
