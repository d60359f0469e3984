#!/usr/bin/env python3
"""Draws icon 111 (tavik.ico): a sheet of paper with a folded corner, a large "T" and two
lines of text, once at 32 x 32 and once at 16 x 16, 16 colours each. From the same two
drawings it writes the desktop program's icons (icons/): PNGs for the icon theme at 16, 32,
48 (the small drawing three times), 64, 128 and 256 pixels (the large one two, four and eight
times), and the large drawing as SVG for the theme's scalable size.

Run it from anywhere: python3 resources/draw_icon.py. The files are kept in the repository,
so the build needs no Python.
"""
import os
import struct
import zlib

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, SILVER, GREY, RED, WHITE = 0, 4, 7, 8, 9, 15
CLEAR = None  # transparent: AND mask set, colour 0


def blank(size):
    return [[CLEAR] * size for _ in range(size)]


def fill(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = colour


def page(img, left, top, right, bottom, fold):
    """White sheet with a black outline; its top right corner folded down by fold pixels."""
    fill(img, left, top, right, bottom, WHITE)
    corner = right - fold
    for y in range(top, top + fold + 1):
        for x in range(corner, right + 1):
            step, depth = x - corner, y - top
            if step > depth:
                img[y][x] = CLEAR
            elif step == depth:
                img[y][x] = BLACK
            else:
                img[y][x] = SILVER
    fill(img, left, top, corner, top, BLACK)
    fill(img, left, top, left, bottom, BLACK)
    fill(img, left, bottom, right, bottom, BLACK)
    fill(img, right, top + fold, right, bottom, BLACK)
    fill(img, corner, top, corner, top + fold, BLACK)
    fill(img, corner, top + fold, right, top + fold, BLACK)


def large():
    img = blank(32)
    page(img, 5, 1, 26, 30, 6)
    fill(img, 9, 9, 22, 11, NAVY)   # the bar of the T
    fill(img, 14, 12, 17, 21, NAVY)  # its stem
    fill(img, 9, 22, 22, 22, RED)    # a base line under it
    fill(img, 9, 25, 22, 25, GREY)   # two lines of text
    fill(img, 9, 27, 18, 27, GREY)
    return img


def small():
    img = blank(16)
    page(img, 2, 0, 13, 15, 3)
    fill(img, 4, 4, 11, 5, NAVY)
    fill(img, 7, 6, 8, 10, NAVY)
    fill(img, 4, 12, 11, 12, GREY)
    return img


def dib(img):
    """The image as an icon's DIB: header, palette, 4-bit colours, 1-bit mask, bottom up."""
    size = len(img)
    xor_row = (size // 2 + 3) // 4 * 4
    and_row = (size // 8 + 3) // 4 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(img):
        line = bytearray(xor_row)
        bits = bytearray(and_row)
        for x, colour in enumerate(row):
            index = 0 if colour is CLEAR else colour
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if colour is CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def ico(images):
    data = [dib(img) for img in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, blob in zip(images, data):
        size = len(img)
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    return out + b"".join(data)


def rgba(colour):
    if colour is CLEAR:
        return (0, 0, 0, 0)
    return PALETTE[colour] + (255,)


def png(img, scale):
    """The image as an RGBA PNG, each pixel a square of scale pixels."""
    size = len(img) * scale
    rows = bytearray()
    for row in img:
        line = bytearray([0])  # filter type: none
        for colour in row:
            line += bytes(rgba(colour)) * scale
        rows += bytes(line) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def svg(img):
    """The image as squares of one unit, runs of a colour in a row merged."""
    size = len(img)
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
             'viewBox="0 0 %d %d" shape-rendering="crispEdges">' % (size, size, size, size)]
    for y, row in enumerate(img):
        x = 0
        while x < size:
            colour = row[x]
            end = x
            while end < size and row[end] == colour:
                end += 1
            if colour is not CLEAR:
                parts.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>'
                             % ((x, y, end - x) + PALETTE[colour]))
            x = end
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "tavik.ico"), "wb") as f:
        f.write(ico([large(), small()]))
    icons = os.path.join(here, "icons")
    os.makedirs(icons, exist_ok=True)
    for size, drawing, scale in [(16, small, 1), (32, large, 1), (48, small, 3),
                                 (64, large, 2), (128, large, 4), (256, large, 8)]:
        with open(os.path.join(icons, "tavik-%d.png" % size), "wb") as f:
            f.write(png(drawing(), scale))
    with open(os.path.join(icons, "tavik.svg"), "w") as f:
        f.write(svg(large()))
