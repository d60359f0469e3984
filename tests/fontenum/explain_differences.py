#!/usr/bin/python3
"""Reads answers (dump lines) that only one side gave and prints those that no known
difference explains; exits 1 when a line is left unexplained.

usage: explain_differences.py native-only|wine-only <ANSWERS

native-only: Wine lists no face whose OS/2 table has no code page bit, where the native side
takes the sets from the cmaps.
wine-only: Wine answers a face without outlines (color bitmaps alone, as Noto Color Emoji
has) as a raster face, type 1; the native side answers nothing for it. Neither is a TrueType
face, so neither side's catalogue lists it.
"""

import subprocess
import sys

from fontTools.ttLib import TTFont

RASTER_FONTTYPE = "1"
OUTLINES = ("glyf", "CFF ", "CFF2")


def installed_faces():
    """(families as fontconfig reads them, the face's font) of every installed sfnt face."""
    listing = subprocess.run(["fc-list", "-f", "%{file}\t%{index}\t%{family}\n"],
                             check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        file, index, families = line.split("\t", 2)
        try:
            font = TTFont(file, fontNumber=int(index) & 0xFFFF, lazy=True)
        except Exception:  # not an sfnt file: never one of the answers compared
            continue
        yield families.split(","), font


def zero_code_page_families():
    names = set()
    for families, font in installed_faces():
        os2 = font["OS/2"] if "OS/2" in font else None
        if os2 is not None and os2.version >= 1 and os2.ulCodePageRange1 == 0:
            names.update(families)
    return names


def families_without_outlines():
    names = set()
    for families, font in installed_faces():
        if not any(tag in font for tag in OUTLINES):
            names.update(families)
    return names


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("native-only", "wine-only"):
        sys.exit(__doc__)
    lines = [line.rstrip("\n") for line in sys.stdin if line.strip()]
    if not lines:
        return 0
    native_only = sys.argv[1] == "native-only"
    families = zero_code_page_families() if native_only else families_without_outlines()
    unexplained = []
    for line in lines:
        char_set, font_type, _, _, name = line.split(" ", 4)
        if native_only and char_set in ("0", "2") and name.lstrip("@") in families:
            continue
        if not native_only and font_type == RASTER_FONTTYPE and name.lstrip("@") in families:
            continue
        unexplained.append(line)
    for line in unexplained:
        print(line)
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
