#!/usr/bin/env python3
"""Draws the program's icon and writes it as a multi-size .ico file.

The picture: a rising price line with three candles on a dark blue tile, over
a downward arrow into a tray (market data coming down to the user's folder).
Every size is drawn from the same shapes in unit coordinates with 8x8
supersampling; the line and arrow get thicker at small sizes so that they stay
readable at 16x16. Sizes up to 64 are stored as 32-bit bitmaps (read by every
Windows version and by Tk), 256 as PNG, as Windows itself stores them.

Usage: draw_icon.py OUT.ico [PREVIEW_DIR]   (PREVIEW_DIR gets one PNG per size)
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
SAMPLES = 8

TILE = (0x1B, 0x36, 0x5D)      # dark blue
LINE = (0x3D, 0xDC, 0x84)      # green: the rising price
CANDLE = (0x9F, 0xC5, 0xE8)    # pale blue candles behind the line
ARROW = (0xFF, 0xB3, 0x00)     # amber: the download
TRAY = (0xFF, 0xFF, 0xFF)


def rounded_square(x, y, radius):
    dx = max(abs(x - 0.5) - (0.5 - radius), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - radius), 0.0)
    return dx * dx + dy * dy <= radius * radius


def near_polyline(x, y, points, half_width):
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        vx, vy = bx - ax, by - ay
        t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)
        t = min(max(t, 0.0), 1.0)
        px, py = ax + t * vx - x, ay + t * vy - y
        if px * px + py * py <= half_width * half_width:
            return True
    return False


def in_polygon(x, y, points):
    inside = False
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return inside


def in_box(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def shapes(size):
    """The shapes, back to front, as (colour, test) pairs in unit coordinates."""
    px = 1.0 / size
    stroke = max(0.045, 1.1 * px)           # about 2 px at 16, 12 px at 256
    line = [(0.14, 0.44), (0.36, 0.30), (0.54, 0.37), (0.86, 0.12)]
    candles = [(0.25, 0.34, 0.48), (0.50, 0.26, 0.46), (0.75, 0.14, 0.40)]
    candle_half = max(0.055, 0.9 * px)
    arrow = [(0.40, 0.50), (0.60, 0.50), (0.60, 0.63), (0.74, 0.63),
             (0.50, 0.81), (0.26, 0.63), (0.40, 0.63)]
    tray_top = math.floor(0.84 * size) * px       # on a pixel edge: crisp at 16
    tray_bottom = tray_top + max(0.04, 1.0 * px)
    out = [(TILE, lambda x, y: rounded_square(x, y, 0.18))]
    if size >= 32:   # candles only where they don't blur into the line
        for cx, top, bottom in candles:
            out.append((CANDLE, lambda x, y, cx=cx, t=top, b=bottom:
                        in_box(x, y, cx - candle_half, t, cx + candle_half, b)))
    out.append((LINE, lambda x, y: near_polyline(x, y, line, stroke)))
    out.append((ARROW, lambda x, y: in_polygon(x, y, arrow)))
    out.append((TRAY, lambda x, y: in_box(x, y, 0.22, tray_top, 0.78, tray_bottom)))
    return out


def render(size):
    """Rows top to bottom of (r, g, b, a) with straight (not premultiplied) alpha."""
    layers = shapes(size)
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            r = g = b = a = 0.0
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    x = (i + (si + 0.5) / SAMPLES) / size
                    y = (j + (sj + 0.5) / SAMPLES) / size
                    colour = None
                    for c, test in layers:
                        if test(x, y):
                            colour = c
                    if colour is not None:
                        r += colour[0]; g += colour[1]; b += colour[2]; a += 1.0
            n = SAMPLES * SAMPLES
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp_bytes(rows):
    """An icon bitmap: header with doubled height, BGRA rows bottom-up, AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for i, p in enumerate(row):
            if p[3] == 0:
                line[i // 8] |= 0x80 >> (i % 8)
        mask += line
    return header + pixels + bytes(mask)


def ico_bytes(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for size, blob in images:
        dim = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    return out + b"".join(blobs)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png_bytes(rows) if size == 256 else bmp_bytes(rows)))
        if len(sys.argv) == 3:
            os.makedirs(sys.argv[2], exist_ok=True)
            with open(os.path.join(sys.argv[2], f"icon-{size}.png"), "wb") as f:
                f.write(png_bytes(rows))
    with open(sys.argv[1], "wb") as f:
        f.write(ico_bytes(images))


if __name__ == "__main__":
    main()
