#!/usr/bin/env python3
"""Draws the programs' icon, a closed cardboard box with an arrow going into it, and writes it as
an .ico file with 16, 32, 48 and 256 pixel images (each a PNG, as Windows Vista and later read).

    make_icon.py OUT.ico

Only the standard library: the shapes are polygons filled with 8x8 samples per pixel.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)
SAMPLES = 8

# Colours (r, g, b).
OUTLINE = (0x5a, 0x3a, 0x1c)
TOP = (0xf0, 0xcf, 0x8c)
LEFT = (0xd6, 0xa2, 0x5a)
RIGHT = (0xb9, 0x82, 0x3e)
TAPE = (0xe2, 0xb8, 0x6e)
ARROW = (0x2b, 0x6c, 0xd9)
ARROW_EDGE = (0x16, 0x3c, 0x84)


def offset(poly, d):
    """The polygon grown by d (mitred corners); the points go clockwise on screen."""
    n = len(poly)
    out = []
    for i in range(n):
        p0, p1, p2 = poly[i - 1], poly[i], poly[(i + 1) % n]
        normals = []
        for a, b in ((p0, p1), (p1, p2)):
            ex, ey = b[0] - a[0], b[1] - a[1]
            length = math.hypot(ex, ey)
            normals.append((-ey / length, ex / length))
        (ax, ay), (bx, by) = normals
        k = 1 + ax * bx + ay * by
        out.append((p1[0] - d * (ax + bx) / k, p1[1] - d * (ay + by) / k))
    return out


def coverage(poly, size):
    """The share of each pixel that the polygon covers (even-odd rule), row by row."""
    cov = [[0.0] * size for _ in range(size)]
    pts = [(x * size, y * size) for x, y in poly]
    step = 1.0 / SAMPLES
    weight = 1.0 / SAMPLES
    for row in range(size * SAMPLES):
        y = (row + 0.5) * step
        xs = []
        for i in range(len(pts)):
            (x0, y0), (x1, y1) = pts[i - 1], pts[i]
            if (y0 <= y < y1) or (y1 <= y < y0):
                xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        line = cov[int(y)]
        for a, b in zip(xs[0::2], xs[1::2]):
            a, b = max(a, 0.0), min(b, float(size))
            if b <= a:
                continue
            ia, ib = int(a), int(b)
            if ia == ib:
                line[ia] += (b - a) * weight
                continue
            line[ia] += (ia + 1 - a) * weight
            for x in range(ia + 1, min(ib, size)):
                line[x] += weight
            if ib < size:
                line[ib] += (b - ib) * weight
    return cov


def draw(size):
    # Outlines are at least a pixel wide at every size.
    edge = max(1.0, size / 32.0) / size
    top = [(0.50, 0.30), (0.92, 0.47), (0.50, 0.64), (0.08, 0.47)]
    left = [(0.08, 0.47), (0.50, 0.64), (0.50, 0.96), (0.08, 0.79)]
    right = [(0.50, 0.64), (0.92, 0.47), (0.92, 0.79), (0.50, 0.96)]
    box = [(0.50, 0.30), (0.92, 0.47), (0.92, 0.79), (0.50, 0.96), (0.08, 0.79), (0.08, 0.47)]
    # The tape along the top's seam, from the back left edge to the front right one.
    tape = [(0.27, 0.3765), (0.31, 0.3605), (0.73, 0.5305), (0.69, 0.5465)]
    arrow = [(0.41, 0.04), (0.59, 0.04), (0.59, 0.24), (0.72, 0.24), (0.50, 0.47), (0.28, 0.24),
             (0.41, 0.24)]
    layers = [
        (offset(box, edge), OUTLINE),
        (top, TOP),
        (left, LEFT),
        (right, RIGHT),
        (tape, TAPE),
        (offset(arrow, edge), ARROW_EDGE),
        (arrow, ARROW),
    ]
    if size <= 16:
        layers.remove((tape, TAPE))  # too fine to read at this size
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    for poly, (r, g, b) in layers:
        cov = coverage(poly, size)
        for y in range(size):
            for x in range(size):
                a = min(cov[y][x], 1.0)
                if a <= 0:
                    continue
                pr, pg, pb, pa = pixels[y][x]
                # Straight alpha, "over".
                na = a + pa * (1 - a)
                pixels[y][x] = (
                    (r * a + pr * pa * (1 - a)) / na,
                    (g * a + pg * pa * (1 - a)) / na,
                    (b * a + pb * pa * (1 - a)) / na,
                    na,
                )
    return pixels


def png(pixels):
    size = len(pixels)
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            if a <= 0:
                raw += b"\0\0\0\0"
            else:
                raw += bytes((round(r), round(g), round(b), round(a * 255)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    images = [png(draw(size)) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset_ = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset_)
        offset_ += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
