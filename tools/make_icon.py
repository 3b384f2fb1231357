#!/usr/bin/env python3
"""Draws the game's icon: a police car seen from the front on a night-blue tile, its light bar
lit red and blue, over a ramp. Pure Python (zlib), no image library; anti-aliased by drawing at
4x and averaging. With no argument it writes the desktop's whole set, committed under
packaging/icons/hicolor/: a PNG at every size of SIZES (NxN/apps/siren-stunts.png) and the
scalable SVG of the same shapes (scalable/apps/siren-stunts.svg). Rerun it after changing the
drawing; shade() and svg() draw the same shapes and must change together.

Usage: tools/make_icon.py                    the whole set
       tools/make_icon.py OUTPUT --size N    one PNG
"""

import argparse
import math
import os
import struct
import zlib

SS = 4  # supersampling factor
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)  # the hicolor theme's application sizes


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


def svg():
    """The shapes of shade() as SVG, in the unit square scaled to 256 (y down)."""
    def rgb(c):
        return "#%02x%02x%02x" % c

    def poly(points):
        return " ".join("%g,%g" % p for p in points)

    def rounded(x0, y0, x1, y1, r, fill):
        return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>'
                % (x0, y0, x1 - x0, y1 - y0, r, fill))

    # The glow of each lamp fades as (1 - d / 0.42)^2 * 0.85, sampled at a few stops.
    def glow(name, colour):
        stops = "".join('<stop offset="%g" stop-color="%s" stop-opacity="%.4f"/>'
                        % (t, rgb(colour), 0.85 * (1 - t) ** 2) for t in (0, 0.2, 0.4, 0.6, 0.8, 1))
        return '<radialGradient id="%s" r="0.42" cx="%s" cy="0.36" gradientUnits="userSpaceOnUse">%s</radialGradient>' % (
            name, "0.30" if name == "red" else "0.70", stops)

    tile = (0.02, 0.02, 0.98, 0.98, 0.18)
    body = (0.16, 0.50, 0.84, 0.76, 0.07)
    screen = [(0.31, 0.50), (0.37, 0.39), (0.63, 0.39), (0.69, 0.50)]
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 1 1">',
        "<title>Siren Stunts</title>",
        "<defs>",
        '<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1" gradientUnits="userSpaceOnUse">'
        '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
        % (rgb((12, 20, 58)), rgb((44, 22, 86))),
        glow("red", (230, 30, 40)),
        glow("blue", (30, 90, 240)),
        '<clipPath id="tile">%s</clipPath>' % rounded(*tile, "#000"),
        '<clipPath id="upper"><rect x="0" y="0" width="1" height="0.63"/></clipPath>',
        '<clipPath id="shine"><polygon points="%s"/></clipPath>' % poly([(0.36, 0), (1, 0), (1, 0.64)]),
        "</defs>",
        '<g clip-path="url(#tile)">',
        rounded(*tile, "url(#sky)"),
        '<rect width="1" height="1" fill="url(#red)"/>',
        '<rect width="1" height="1" fill="url(#blue)"/>',
        '<polygon points="%s" fill="%s"/>' % (poly([(0.0, 0.98), (0.0, 0.86), (1.0, 0.70), (1.0, 0.98)]), rgb((58, 62, 74))),
        '<polygon points="%s" fill="%s"/>' % (poly([(0.0, 0.86), (1.0, 0.70), (1.0, 0.725), (0.0, 0.885)]), rgb((246, 190, 40))),
        rounded(*body, rgb((26, 30, 40))),
        '<g clip-path="url(#upper)">%s</g>' % rounded(*body, rgb((236, 240, 246))),
    ]
    for cx in (0.27, 0.73):
        parts.append('<ellipse cx="%g" cy="0.58" rx="%.4f" ry="%.4f" fill="%s"/>'
                     % (cx, math.sqrt(0.0045), math.sqrt(0.0012), rgb((255, 246, 196))))
    parts += [
        '<rect x="0.40" y="0.66" width="0.20" height="0.05" fill="%s"/>' % rgb((90, 96, 110)),
        '<polygon points="%s" fill="%s"/>' % (poly([(0.27, 0.51), (0.34, 0.36), (0.66, 0.36), (0.73, 0.51)]), rgb((236, 240, 246))),
        '<polygon points="%s" fill="%s"/>' % (poly(screen), rgb((70, 110, 160))),
        '<polygon points="%s" fill="%s" clip-path="url(#shine)"/>' % (poly(screen), rgb((150, 190, 230))),
        rounded(0.33, 0.29, 0.50, 0.36, 0.025, rgb((255, 48, 56))),
        rounded(0.50, 0.29, 0.67, 0.36, 0.025, rgb((48, 120, 255))),
    ]
    for cx in (0.24, 0.76):
        parts.append('<rect x="%g" y="0.74" width="0.12" height="0.10" fill="%s"/>' % (cx - 0.06, rgb((14, 14, 18))))
    parts += ["</g>", "</svg>"]
    return "\n".join(parts) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Draws the game's icon.")
    parser.add_argument("output", nargs="?", help="one PNG to write (default: the whole set)")
    parser.add_argument("--size", type=int, default=256)
    args = parser.parse_args()
    if args.output:
        write_png(args.output, args.size, draw(args.size))
        print(f"make_icon: wrote {os.path.normpath(args.output)} ({args.size}x{args.size})")
        return
    theme = os.path.join(here, "..", "packaging", "icons", "hicolor")
    for size in SIZES:
        folder = os.path.join(theme, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "siren-stunts.png"), size, draw(size))
    folder = os.path.join(theme, "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "siren-stunts.svg"), "w") as f:
        f.write(svg())
    print(f"make_icon: wrote {len(SIZES)} PNGs and the SVG under {os.path.normpath(theme)}")


if __name__ == "__main__":
    main()
