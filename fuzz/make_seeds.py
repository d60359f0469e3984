#!/usr/bin/env python3
"""Writes the fuzz harnesses' seed inputs: make_seeds.py OUT makes OUT/<harness>/ with a
few inputs each that reach the paths worth mutating. The same inputs on every run."""

import io
import pathlib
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


# Installed fonts of the test set-up (scripts/setup.sh), cut down to a few glyphs with all
# their names, OS/2, post and cmap headers; a missing one is left out.
REAL_FONTS = [
    ("ipag", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "Aあ"),
    ("ipamp", "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf", "Aア"),
    ("dejavu-mono-oblique", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf", "A"),
    ("liberation-serif",
     "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "A"),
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


# The four harnesses' seed folders, named as their programs without "fuzz_".
HARNESSES = {
    "store": store_seeds,
    "dialog_fields": dialog_seeds,
    "sfnt": sfnt_seeds,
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
