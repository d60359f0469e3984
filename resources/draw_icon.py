#!/usr/bin/env python3
"""Draws the program's icon: a sheet of paper with a folded corner, a large "T" on a red base
line and two lines of text.

The small sizes are drawn pixel by pixel (16, 24 and 32 pixels, each its own drawing); from
48 pixels up the same picture is drawn from its shapes at each size, edges on whole pixels
and the fold's diagonal smoothed. It writes

  tavik.ico    icon 111: the 32 and 16 pixel drawings in 16 colours, then 16, 24, 32 and 48
               pixels in 32-bit colour and 256 pixels as PNG, as Windows' own icons hold them
  icons/       the icon theme's PNGs (16 and 32 drawn by pixel; 48, 64, 128 and 256 from the
               shapes) and the shapes as SVG for the theme's scalable size

Run it from anywhere: python3 resources/draw_icon.py. The files are kept in the repository, so
the build needs no Python; the same script writes the same bytes every time, and with --check
(a test) it writes nothing and fails if the kept files are not what it draws.
"""
import math
import os
import struct
import sys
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


# The pixel drawings: a palette index (or CLEAR) per pixel.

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


def medium():
    img = blank(24)
    page(img, 4, 1, 19, 22, 4)
    fill(img, 7, 6, 16, 8, NAVY)
    fill(img, 10, 9, 13, 15, NAVY)
    fill(img, 7, 16, 16, 16, RED)
    fill(img, 7, 18, 16, 18, GREY)
    fill(img, 7, 20, 13, 20, GREY)
    return img


def small():
    img = blank(16)
    page(img, 2, 0, 13, 15, 3)
    fill(img, 4, 4, 11, 5, NAVY)
    fill(img, 7, 6, 8, 10, NAVY)
    fill(img, 4, 12, 11, 12, GREY)
    return img


def rgba_of_drawing(img):
    """A pixel drawing as rows of (red, green, blue, alpha)."""
    return [[(0, 0, 0, 0) if c is CLEAR else PALETTE[c] + (255,) for c in row] for row in img]


# The shapes: the large drawing's picture as convex polygons in its 32-unit square, painted in
# order. At a size in pixels the straight edges fall on whole pixels and the lines keep at
# least one pixel, so that each size is sharp; the SVG takes them unrounded.

def shapes(size, snapped=True):
    scale = size / 32.0
    if snapped:
        def at(units):
            return math.floor(units * scale + 0.5)

        def thick(units):
            return max(1, math.floor(units * scale + 0.5))
    else:
        def at(units):
            return units * scale

        def thick(units):
            return units * scale

    def rect(x, y, width, height, colour):
        x0, y0 = at(x), at(y)
        x1, y1 = x0 + thick(width), y0 + thick(height)
        return colour, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]

    left, top, right, bottom = at(5), at(1), at(27), at(31)
    corner = at(20)
    fold = right - corner
    line = thick(0.75)  # the outline: a pixel at 32, thinner than the drawing's from 64 up
    root2 = math.sqrt(2.0)
    drawn = [
        # The sheet: its outline, then its paper inside it.
        (BLACK, [(left, top), (corner, top), (right, top + fold), (right, bottom),
                 (left, bottom)]),
        (WHITE, [(left + line, top + line), (corner + line - line * root2, top + line),
                 (right - line, top + fold - line + line * root2), (right - line, bottom - line),
                 (left + line, bottom - line)]),
        # The folded corner: its edges (the diagonal is the outline's), then its grey inside.
        (BLACK, [(corner, top + line / root2), (corner, top + fold),
                 (right - line / root2, top + fold)]),
        (SILVER, [(corner + line, top + line + line * root2), (corner + line, top + fold - line),
                  (right - line - line * root2, top + fold - line)]),
        rect(9, 9, 14, 3, NAVY),    # the bar of the T
        rect(14, 12, 4, 10, NAVY),  # its stem
        rect(9, 22, 14, 1, RED),    # a base line under it
        rect(9, 25, 14, 1, GREY),   # two lines of text
        rect(9, 27, 10, 1, GREY),
    ]
    return drawn


def clip(polygon, inside, cross):
    """The part of a convex polygon on the inner side of one straight edge."""
    out = []
    for i, point in enumerate(polygon):
        previous = polygon[i - 1]
        if inside(point):
            if not inside(previous):
                out.append(cross(previous, point))
            out.append(point)
        elif inside(previous):
            out.append(cross(previous, point))
    return out


def area(polygon):
    total = 0.0
    for i, (x1, y1) in enumerate(polygon):
        x0, y0 = polygon[i - 1]
        total += x0 * y1 - x1 * y0
    return abs(total) / 2.0


def coverage(polygon, x, y):
    """How much of the pixel square at (x, y) the convex polygon covers, 0 to 1."""
    def at_x(edge):
        def cross(a, b):
            t = (edge - a[0]) / (b[0] - a[0])
            return (edge, a[1] + t * (b[1] - a[1]))
        return cross

    def at_y(edge):
        def cross(a, b):
            t = (edge - a[1]) / (b[1] - a[1])
            return (a[0] + t * (b[0] - a[0]), edge)
        return cross

    part = clip(polygon, lambda p: p[0] >= x, at_x(x))
    part = clip(part, lambda p: p[0] <= x + 1, at_x(x + 1))
    part = clip(part, lambda p: p[1] >= y, at_y(y))
    part = clip(part, lambda p: p[1] <= y + 1, at_y(y + 1))
    return area(part) if len(part) >= 3 else 0.0


def contains(polygon, x, y):
    """Whether the point lies in the convex polygon (its edges counted in)."""
    sign = 0
    for i, (x1, y1) in enumerate(polygon):
        x0, y0 = polygon[i - 1]
        side = (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)
        if side != 0:
            if sign == 0:
                sign = 1 if side > 0 else -1
            elif (side > 0) != (sign > 0):
                return False
    return True


def render(size):
    """The shapes painted at size pixels: rows of (red, green, blue, alpha)."""
    # Straight colour and coverage per pixel, each shape laid over what is below it.
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    for colour, polygon in shapes(size):
        red, green, blue = (c / 255.0 for c in PALETTE[colour])
        xs = [p[0] for p in polygon]
        ys = [p[1] for p in polygon]
        for y in range(max(0, math.floor(min(ys))), min(size, math.ceil(max(ys)))):
            for x in range(max(0, math.floor(min(xs))), min(size, math.ceil(max(xs)))):
                corners = [(x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1)]
                if all(contains(polygon, cx, cy) for cx, cy in corners):
                    cover = 1.0
                else:
                    cover = coverage(polygon, x, y)
                if cover <= 0.0:
                    continue
                r, g, b, a = pixels[y][x]
                alpha = cover + a * (1.0 - cover)
                mix = lambda top, under: (top * cover + under * a * (1.0 - cover)) / alpha
                pixels[y][x] = (mix(red, r), mix(green, g), mix(blue, b), alpha)
    byte = lambda value: max(0, min(255, math.floor(value * 255.0 + 0.5)))
    return [[(byte(r), byte(g), byte(b), byte(a)) if byte(a) > 0 else (0, 0, 0, 0)
             for r, g, b, a in row] for row in pixels]


# The files.

def dib16(img):
    """A pixel drawing as an icon's DIB: header, palette, 4-bit colours, 1-bit mask, bottom up."""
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


def dib32(rows):
    """RGBA rows as an icon's DIB: header, blue-green-red-alpha pixels and the 1-bit mask
    (set where the pixel is clear, for systems that draw without alpha), bottom up."""
    size = len(rows)
    and_row = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(and_row)
        for x, (r, g, b, a) in enumerate(row):
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def png(rows):
    """RGBA rows as a PNG."""
    size = len(rows)
    data = bytearray()
    for row in rows:
        data.append(0)  # filter type: none
        for pixel in row:
            data += bytes(pixel)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(data), 9)) + chunk(b"IEND", b""))


def ico(images):
    """images: (size, colours, bits per pixel, image bytes); a size of 256 is written as 0."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, colours, bits, blob in images:
        side = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", side, side, colours, 0, 1, bits, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blob for _, _, _, blob in images)


def svg():
    """The shapes unrounded, in the large drawing's 32-unit square."""
    def number(value):
        text = "%.3f" % value
        return text.rstrip("0").rstrip(".")

    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
             'viewBox="0 0 32 32">']
    for colour, polygon in shapes(32, snapped=False):
        points = " ".join("%s,%s" % (number(x), number(y)) for x, y in polygon)
        parts.append('<polygon points="%s" fill="#%02x%02x%02x"/>' % ((points,) + PALETTE[colour]))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def drawn_files():
    """Each file's path below this folder and its bytes."""
    drawn = {16: rgba_of_drawing(small()), 24: rgba_of_drawing(medium()),
             32: rgba_of_drawing(large())}
    for size in (48, 64, 128, 256):
        drawn[size] = render(size)
    files = {"tavik.ico": ico(
        [(32, 16, 4, dib16(large())), (16, 16, 4, dib16(small()))] +
        [(size, 0, 32, dib32(drawn[size])) for size in (16, 24, 32, 48)] +
        [(256, 0, 32, png(drawn[256]))])}
    for size in (16, 32, 48, 64, 128, 256):
        files["icons/tavik-%d.png" % size] = png(drawn[size])
    files["icons/tavik.svg"] = svg().encode("ascii")
    return files


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    # --check: write nothing; fail, naming them, if the kept files differ from the drawing.
    check = sys.argv[1:] == ["--check"]
    stale = []
    for name, data in drawn_files().items():
        path = os.path.join(here, name)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if stale:
        sys.exit("draw_icon.py: not what the drawing gives (run it again): " + ", ".join(stale))
