#!/usr/bin/env python3
"""Draws the game's icon, packaging/siren-stunts.png: a police car seen from the front-left on a
night-blue tile, its light bar lit red and blue, over a ramp. Pure Python (zlib), no image
library; anti-aliased by drawing at 4x and averaging. The output is committed: rerun this after
changing it.

Usage: tools/make_icon.py [OUTPUT] [--size N]
"""

import argparse
import math
import os
import struct
import zlib

SS = 4  # supersampling factor


def inside_rounded_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_polygon(x, y, points):
    hit = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def shade(u, v):
    """Colour (r, g, b, a) at a point of the unit square, y down."""
    if not inside_rounded_rect(u, v, 0.02, 0.02, 0.98, 0.98, 0.18):
        return (0, 0, 0, 0)
    # Night sky: deep blue to violet, with the glow of the lights behind the car.
    top, bottom = (12, 20, 58), (44, 22, 86)
    t = v
    sky = [top[k] * (1 - t) + bottom[k] * t for k in range(3)]
    for cx, colour in ((0.30, (230, 30, 40)), (0.70, (30, 90, 240))):
        d = math.hypot(u - cx, v - 0.36)
        glow = max(0.0, 1.0 - d / 0.42) ** 2 * 0.85
        sky = [sky[k] * (1 - glow) + colour[k] * glow for k in range(3)]
    colour = sky
    # The ramp: a wedge rising to the right, with a yellow edge.
    ramp = [(0.0, 0.98), (0.0, 0.86), (1.0, 0.70), (1.0, 0.98)]
    if inside_polygon(u, v, ramp):
        edge_y = 0.86 - 0.16 * u
        colour = (246, 190, 40) if v - edge_y < 0.025 else (58, 62, 74)
    # The car body: white upper, dark lower, seen from the front.
    if inside_rounded_rect(u, v, 0.16, 0.50, 0.84, 0.76, 0.07):
        colour = (236, 240, 246) if v < 0.63 else (26, 30, 40)
        # headlights
        for cx in (0.27, 0.73):
            if (u - cx) ** 2 / 0.0045 + (v - 0.58) ** 2 / 0.0012 <= 1.0:
                colour = (255, 246, 196)
        # grille
        if 0.40 < u < 0.60 and 0.66 < v < 0.71:
            colour = (90, 96, 110)
    # Cabin with its windscreen.
    cabin = [(0.27, 0.51), (0.34, 0.36), (0.66, 0.36), (0.73, 0.51)]
    if inside_polygon(u, v, cabin):
        colour = (236, 240, 246)
        screen = [(0.31, 0.50), (0.37, 0.39), (0.63, 0.39), (0.69, 0.50)]
        if inside_polygon(u, v, screen):
            colour = (70, 110, 160) if u + (0.5 - v) < 0.86 else (150, 190, 230)
    # Light bar: red left, blue right.
    if inside_rounded_rect(u, v, 0.33, 0.29, 0.50, 0.36, 0.025):
        colour = (255, 48, 56)
    if inside_rounded_rect(u, v, 0.50, 0.29, 0.67, 0.36, 0.025):
        colour = (48, 120, 255)
    # Wheels under the body.
    for cx in (0.24, 0.76):
        if 0.74 < v < 0.84 and abs(u - cx) < 0.06:
            colour = (14, 14, 18)
    return (colour[0], colour[1], colour[2], 255)


def draw(size):
    rows = []
    n = size * SS
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    r, g, b, a = shade((x * SS + sx + 0.5) / n, (y * SS + sy + 0.5) / n)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (SS * SS)
            if acc[3] > 0:
                row += bytes(int(round(acc[k] / acc[3])) for k in range(3))
            else:
                row += b"\0\0\0"
            row.append(int(round(alpha)))
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Draws the game's icon.")
    parser.add_argument("output", nargs="?", default=os.path.join(here, "..", "packaging", "siren-stunts.png"))
    parser.add_argument("--size", type=int, default=256)
    args = parser.parse_args()
    write_png(args.output, args.size, draw(args.size))
    print(f"make_icon: wrote {os.path.normpath(args.output)} ({args.size}x{args.size})")


if __name__ == "__main__":
    main()
