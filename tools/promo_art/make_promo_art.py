#!/usr/bin/env python3
"""Draws the pictures of the bundled cross-promotion feed and writes the feed itself.

    python3 tools/promo_art/make_promo_art.py [OUTPUT_DIR]     (default: assets/promo)

Standard library only: the PNG and baseline JPEG writers are below. The output is committed, so
the game and its tests never run this; run it again after changing a game here. The games are
made up, all ours; half the pictures are PNG and half JPEG so the game's two decoders both ship.
"""

import json
import math
import os
import random
import struct
import sys
import zlib

W, H = 640, 360

# --- a 5x7 pixel font -------------------------------------------------------------------------

FONT = {
    'A': "01110 10001 10001 11111 10001 10001 10001", 'B': "11110 10001 10001 11110 10001 10001 11110",
    'C': "01111 10000 10000 10000 10000 10000 01111", 'D': "11110 10001 10001 10001 10001 10001 11110",
    'E': "11111 10000 10000 11110 10000 10000 11111", 'F': "11111 10000 10000 11110 10000 10000 10000",
    'G': "01111 10000 10000 10011 10001 10001 01111", 'H': "10001 10001 10001 11111 10001 10001 10001",
    'I': "11111 00100 00100 00100 00100 00100 11111", 'J': "00111 00010 00010 00010 00010 10010 01100",
    'K': "10001 10010 10100 11000 10100 10010 10001", 'L': "10000 10000 10000 10000 10000 10000 11111",
    'M': "10001 11011 10101 10101 10001 10001 10001", 'N': "10001 11001 10101 10011 10001 10001 10001",
    'O': "01110 10001 10001 10001 10001 10001 01110", 'P': "11110 10001 10001 11110 10000 10000 10000",
    'Q': "01110 10001 10001 10001 10101 10010 01101", 'R': "11110 10001 10001 11110 10100 10010 10001",
    'S': "01111 10000 10000 01110 00001 00001 11110", 'T': "11111 00100 00100 00100 00100 00100 00100",
    'U': "10001 10001 10001 10001 10001 10001 01110", 'V': "10001 10001 10001 10001 10001 01010 00100",
    'W': "10001 10001 10001 10101 10101 10101 01010", 'X': "10001 10001 01010 00100 01010 10001 10001",
    'Y': "10001 10001 01010 00100 00100 00100 00100", 'Z': "11111 00001 00010 00100 01000 10000 11111",
    ' ': "00000 00000 00000 00000 00000 00000 00000", '!': "00100 00100 00100 00100 00100 00000 00100",
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0)] * w for _ in range(h)]

    def set(self, x, y, c, a=1.0):
        if 0 <= x < self.w and 0 <= y < self.h:
            if a >= 1.0:
                self.px[y][x] = c
            else:
                o = self.px[y][x]
                self.px[y][x] = tuple(int(o[i] + (c[i] - o[i]) * a) for i in range(3))

    def gradient(self, top, bottom, y0=0, y1=None):
        y1 = self.h if y1 is None else y1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
            self.px[y] = [c] * self.w

    def disc(self, cx, cy, r, c, a=1.0):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.set(x, y, c, a * min(1.0, r - d + 0.5))

    def rect(self, x0, y0, x1, y1, c, a=1.0):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                self.set(x, y, c, a)

    def ridge(self, f, c):
        """Fills below the curve y = f(x)."""
        for x in range(self.w):
            top = int(f(x))
            for y in range(max(0, top), self.h):
                self.set(x, y, c)

    def text(self, s, x, y, scale, c, shadow=(0, 0, 0)):
        for dx, dy, col in ((scale // 2, scale // 2, shadow), (0, 0, c)):
            cx = x + dx
            for ch in s.upper():
                rows = FONT.get(ch, FONT[' ']).split()
                for j, row in enumerate(rows):
                    for i, bit in enumerate(row):
                        if bit == '1':
                            self.rect(cx + i * scale, y + dy + j * scale, cx + (i + 1) * scale,
                                      y + dy + (j + 1) * scale, col)
                cx += 6 * scale

    def text_width(self, s, scale):
        return len(s) * 6 * scale - scale

    def rgb_bytes(self):
        return b''.join(bytes(v for p in row for v in p) for row in self.px)


# --- writers ------------------------------------------------------------------------------------

def write_png(path, canvas):
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in canvas.px)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,
          7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
          39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22,
          29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87,
          103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66,
            99, 99, 99, 99, 99, 99] + [99] * 32
# The standard Huffman tables (bits per length 1..16, then the values).
DC_L = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_C = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_L = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435"
    "363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798"
    "999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4"
    "f5f6f7f8f9fa"))
AC_C = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a"
    "35363738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a9293949596"
    "9798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4"
    "f5f6f7f8f9fa"))


def huffman_codes(table):
    bits, values = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def write(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xff:
                    self.out.append(0)
                self.acc = 0
                self.n = 0

    def flush(self):
        while self.n:
            self.write(1, 1)


def write_jpeg(path, canvas, quality=88):
    scale = 5000 / quality if quality < 50 else 200 - quality * 2
    qt = [[max(1, min(255, (q * scale + 50) // 100)) for q in t] for t in (LUMA_Q, CHROMA_Q)]
    cos = [[(math.sqrt(0.5) if u == 0 else 1.0) * math.cos((2 * x + 1) * u * math.pi / 16) / 2 for x in range(8)]
           for u in range(8)]
    tables = [(huffman_codes(DC_L), huffman_codes(AC_L)), (huffman_codes(DC_C), huffman_codes(AC_C))]
    w, h = canvas.w, canvas.h
    ycc = []
    for row in canvas.px:
        ycc.append([(0.299 * r + 0.587 * g + 0.114 * b - 128, -0.168736 * r - 0.331264 * g + 0.5 * b,
                     0.5 * r - 0.418688 * g - 0.081312 * b) for (r, g, b) in row])
    bw = BitWriter()
    prev = [0, 0, 0]

    def encode_value(v):
        a = abs(v)
        size = a.bit_length()
        return size, (v if v >= 0 else v + (1 << size) - 1)

    for by in range(0, h, 8):
        for bx in range(0, w, 8):
            for comp in range(3):
                block = [[ycc[min(h - 1, by + y)][min(w - 1, bx + x)][comp] for x in range(8)] for y in range(8)]
                rows = [[sum(cos[u][x] * block[y][x] for x in range(8)) for u in range(8)] for y in range(8)]
                coef = [0] * 64
                q = qt[0 if comp == 0 else 1]
                for v in range(8):
                    for u in range(8):
                        s = sum(cos[v][y] * rows[y][u] for y in range(8))
                        coef[v * 8 + u] = int(round(s / q[v * 8 + u]))
                dc_codes, ac_codes = tables[0 if comp == 0 else 1]
                diff = coef[0] - prev[comp]
                prev[comp] = coef[0]
                size, bits = encode_value(diff)
                bw.write(*dc_codes[size])
                if size:
                    bw.write(bits, size)
                run = 0
                for k in range(1, 64):
                    c = coef[ZIGZAG[k]]
                    if c == 0:
                        run += 1
                        continue
                    while run > 15:
                        bw.write(*ac_codes[0xf0])
                        run -= 16
                    size, bits = encode_value(c)
                    bw.write(*ac_codes[(run << 4) | size])
                    bw.write(bits, size)
                    run = 0
                if run:
                    bw.write(*ac_codes[0x00])
    bw.flush()

    def segment(marker, data):
        return bytes([0xff, marker]) + struct.pack('>H', len(data) + 2) + data

    out = bytearray(b'\xff\xd8')
    out += segment(0xe0, b'JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00')
    for i, t in enumerate(qt):
        out += segment(0xdb, bytes([i]) + bytes(t[ZIGZAG[k]] for k in range(64)))
    out += segment(0xc0, struct.pack('>BHHB', 8, h, w, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls_id, table in ((0x00, DC_L), (0x10, AC_L), (0x01, DC_C), (0x11, AC_C)):
        out += segment(0xc4, bytes([cls_id]) + bytes(table[0]) + bytes(table[1]))
    out += segment(0xda, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += bw.out + b'\xff\xd9'
    with open(path, 'wb') as f:
        f.write(out)


# --- the games --------------------------------------------------------------------------------

def sea(c, rng):
    c.gradient((255, 150, 80), (255, 220, 160), 0, 200)
    c.disc(470, 150, 46, (255, 245, 200))
    c.gradient((20, 90, 160), (10, 40, 90), 200, H)
    for i in range(120):
        x, y = rng.randrange(W), rng.randrange(205, H)
        c.rect(x, y, x + rng.randrange(12, 40), y + 2, (140, 200, 240), 0.6)
    c.rect(150, 230, 300, 262, (240, 240, 250))
    c.rect(190, 212, 260, 232, (220, 60, 50))
    for i in range(30):
        c.disc(140 - i * 3, 250 + math.sin(i) * 4, 6 - i * 0.15, (230, 245, 255), 0.7)


def peaks(c, rng):
    c.gradient((90, 150, 230), (200, 230, 255), 0, H)
    c.ridge(lambda x: 150 + 60 * math.sin(x / 70.0) + 30 * math.sin(x / 23.0), (90, 100, 130))
    c.ridge(lambda x: 230 + 40 * math.sin(x / 55.0 + 1), (60, 70, 90))
    for x in range(W):
        top = 150 + 60 * math.sin(x / 70.0) + 30 * math.sin(x / 23.0)
        if top < 150:
            c.rect(x, top, x + 1, top + (150 - top) * 0.5 + 6, (245, 248, 255))
    c.ridge(lambda x: 300 + 12 * math.sin(x / 30.0), (40, 110, 60))


def neon(c, rng):
    c.gradient((10, 5, 30), (60, 10, 70), 0, 220)
    c.gradient((20, 5, 40), (5, 0, 15), 220, H)
    for i in range(60):
        x = rng.randrange(W)
        c.set(x, rng.randrange(0, 120), (255, 255, 255))
    x = 0
    while x < W:
        bw = rng.randrange(30, 70)
        bh = rng.randrange(60, 170)
        c.rect(x, 220 - bh, x + bw - 4, 220, (25, 15, 50))
        for wy in range(220 - bh + 8, 214, 12):
            for wx in range(x + 5, x + bw - 10, 10):
                if rng.random() < 0.4:
                    c.rect(wx, wy, wx + 4, wy + 5, (255, 80, 220) if rng.random() < 0.5 else (80, 240, 255))
        x += bw
    for i in range(12):
        y = 222 + i * i * 1.0
        c.rect(0, y, W, y + 2, (255, 60, 200), 0.8)
    for k in range(-10, 11):
        for y in range(222, H):
            x = int(W / 2 + k * 10 * (y - 200) / 20)
            c.set(x, y, (80, 240, 255), 0.7)


def sky(c, rng):
    c.gradient((40, 120, 220), (170, 215, 255), 0, H)
    for i in range(7):
        cx, cy = rng.randrange(W), rng.randrange(60, H - 40)
        for j in range(6):
            c.disc(cx + j * 22 - 55, cy + rng.randrange(-8, 8), rng.randrange(18, 32), (255, 255, 255), 0.9)
    c.rect(300, 150, 470, 172, (250, 250, 250))
    c.rect(360, 120, 400, 200, (230, 230, 235))
    c.rect(300, 135, 318, 160, (220, 60, 50))
    c.disc(470, 161, 11, (250, 250, 250))


def dunes(c, rng):
    c.gradient((255, 200, 120), (255, 240, 200), 0, 200)
    c.disc(140, 110, 40, (255, 250, 230))
    c.ridge(lambda x: 190 + 25 * math.sin(x / 90.0 + 2), (220, 150, 80))
    c.ridge(lambda x: 250 + 30 * math.sin(x / 60.0), (200, 120, 60))
    c.ridge(lambda x: 310 + 15 * math.sin(x / 40.0 + 1), (170, 95, 45))
    c.rect(380, 232, 500, 262, (30, 110, 200))
    c.rect(400, 214, 470, 234, (30, 80, 160))
    c.disc(405, 264, 13, (30, 30, 30))
    c.disc(478, 264, 13, (30, 30, 30))
    for i in range(40):
        c.disc(370 - i * 4, 258 - i * 0.8, 4 + i * 0.3, (230, 190, 140), 0.35)


def harbour(c, rng):
    c.gradient((120, 170, 210), (210, 225, 235), 0, 230)
    c.gradient((40, 80, 110), (20, 45, 70), 230, H)
    colours = [(200, 60, 50), (40, 120, 190), (230, 170, 40), (60, 150, 90)]
    for row in range(3):
        for i in range(7):
            c.rect(60 + i * 62, 200 - row * 26, 116 + i * 62, 224 - row * 26, rng.choice(colours))
    c.rect(500, 40, 512, 230, (230, 120, 30))
    c.rect(420, 40, 600, 52, (230, 120, 30))
    c.rect(440, 52, 444, 120, (60, 60, 60))
    c.rect(425, 120, 460, 140, (40, 120, 190))


def sirens(c, rng):
    c.gradient((20, 25, 45), (60, 70, 100), 0, H)
    c.disc(230, 140, 70, (255, 40, 50), 0.6)
    c.disc(410, 140, 70, (40, 90, 255), 0.6)
    c.rect(0, 260, W, H, (35, 35, 40))


GAMES = [
    # key, name, picture, draw, package id, colour, price, id
    ("newGame", "Turbo Tides", "turbo_tides.jpg", sea, "com.sirenstunts.turbotides", "1CF3FF", "FREE", 1),
    ("game0", "Pixel Peaks", "pixel_peaks.png", peaks, "com.sirenstunts.pixelpeaks", "7BD65A", "$0.99", 2),
    ("game1", "Neon Drift", "neon_drift.jpg", neon, "com.sirenstunts.neondrift", "FF3FD2", "FREE", 3),
    ("game2", "Sky Courier", "sky_courier.png", sky, "com.sirenstunts.skycourier", "3F8CFF", "$1.99", 4),
    ("game3", "Rally Rumble", "rally_rumble.jpg", dunes, "com.sirenstunts.rallyrumble", "FFA21C", "FREE", 5),
    ("game4", "Harbour Hero", "harbour_hero.png", harbour, "com.sirenstunts.harbourhero", "F2D03B", "$2.99", 6),
    # The game itself: listed in the shared feed, never shown by its own popup (gameID 7).
    ("game5", "Siren Stunts", "siren_stunts.png", sirens, "com.sirenstunts.game", "E8283C", "FREE", 7),
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets", "promo")
    os.makedirs(out, exist_ok=True)
    feed = {}
    for key, name, picture, draw, package, colour, price, game_id in GAMES:
        rng = random.Random(game_id)
        c = Canvas(W, H)
        draw(c, rng)
        scale = 7 if len(name) <= 11 else 6
        c.text(name, (W - c.text_width(name, scale)) // 2, 28, scale, (255, 255, 255), (20, 20, 30))
        path = os.path.join(out, picture)
        (write_jpeg if picture.endswith(".jpg") else write_png)(path, c)
        feed[key] = {"name": name, "image": picture, "playStoreID": package, "appStoreID": str(1600000000 + game_id),
                     "hexColor": colour, "price": price, "id": game_id}
    with open(os.path.join(out, "feed.json"), "w") as f:
        json.dump(feed, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
