#!/usr/bin/env python3
"""Draws icon 111 (tavik.ico): a sheet of paper with a folded corner, a large "T" and two
lines of text, once at 32 x 32 and once at 16 x 16, 16 colours each.

Run it from anywhere: python3 resources/draw_icon.py. The .ico is kept in the repository,
so the build needs no Python.
"""
import os
import struct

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


if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tavik.ico")
    with open(path, "wb") as f:
        f.write(ico([large(), small()]))
