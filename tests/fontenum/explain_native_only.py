#!/usr/bin/python3
"""Reads answers that only the native side gave (dump lines) and prints those that the known
difference does not explain: Wine lists no face whose OS/2 table has no code page bit, where
the native side takes the sets from the cmaps. Exits 1 when a line is left unexplained."""

import subprocess
import sys

from fontTools.ttLib import TTFont


def zero_code_page_families():
    """The family names (as fontconfig reads them) of the faces without a code page bit."""
    listing = subprocess.run(["fc-list", "-f", "%{file}\t%{index}\t%{family}\n"],
                             check=True, capture_output=True, text=True).stdout
    names = set()
    for line in listing.splitlines():
        file, index, families = line.split("\t", 2)
        try:
            font = TTFont(file, fontNumber=int(index), lazy=True)
            os2 = font["OS/2"] if "OS/2" in font else None
        except Exception:  # not an sfnt file: never one of the native answers
            continue
        if os2 is not None and os2.version >= 1 and os2.ulCodePageRange1 == 0:
            names.update(families.split(","))
    return names


def main():
    lines = [line.rstrip("\n") for line in sys.stdin if line.strip()]
    if not lines:
        return 0
    families = zero_code_page_families()
    unexplained = []
    for line in lines:
        char_set, _, _, name = line.split(" ", 3)
        if char_set in ("0", "2") and name.lstrip("@") in families:
            continue
        unexplained.append(line)
    for line in unexplained:
        print(line)
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
