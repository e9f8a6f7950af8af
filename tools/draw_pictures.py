#!/usr/bin/env python3
"""Draws vrlite's button bitmaps and icons in the 16-colour palette.

Writes 4-bit BMP files (64 x 64 buttons, a normal and a pressed picture for
each of the six main-window buttons) and 4-bit ICO files (32 x 32, with an AND
mask) into vrlite/resources/bitmaps/. Standard library only; run it again after
changing a picture and commit the files it writes.
"""
import math
import os
import struct
import sys

# The sixteen colours of the standard VGA palette.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
CLEAR = -1  # icon pixels outside the picture


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, both corners included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0, c)
        self.rect(x0, y1, x1, y1, c)
        self.rect(x0, y0, x0, y1, c)
        self.rect(x1, y0, x1, y1, c)

    def polygon(self, points, c, outline=None):
        """Even-odd scan fill over pixel centres."""
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(math.ceil(max(ys))) + 1):
            yc = y + 0.5
            xs = []
            for i in range(len(points)):
                (ax, ay), (bx, by) = points[i], points[(i + 1) % len(points)]
                if (ay <= yc < by) or (by <= yc < ay):
                    xs.append(ax + (yc - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(math.ceil(a - 0.5)), int(math.floor(b - 0.5)) + 1):
                    self.put(x, y, c)
        if outline is not None:
            for i in range(len(points)):
                self.line(points[i], points[(i + 1) % len(points)], outline)

    def line(self, a, b, c):
        (x0, y0), (x1, y1) = a, b
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.put(int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)), c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def arc(self, cx, cy, r, a0, a1, width, c):
        """A thick arc from angle a0 to a1 (degrees, counter-clockwise, y up)."""
        steps = int(abs(a1 - a0) * r / 20) + 8
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            self.disc(cx + r * math.cos(a), cy - r * math.sin(a), width / 2, c)

    def text(self, x, y, s, c):
        for ch in s:
            glyph = FONT[ch]
            for row, bits in enumerate(glyph):
                for col, b in enumerate(bits):
                    if b == '#':
                        self.put(x + col, y + row, c)
            x += len(glyph[0]) + 1

    def shifted(self, dx, dy, fill):
        out = Canvas(self.w, self.h, fill)
        for y in range(self.h):
            for x in range(self.w):
                out.put(x + dx, y + dy, self.px[y][x])
        return out


# A small upper-case font for the button labels, 3 x 5 (M, W: 5 x 5).
FONT = {
    'A': ["###", "#.#", "###", "#.#", "#.#"], 'B': ["##.", "#.#", "##.", "#.#", "##."],
    'C': ["###", "#..", "#..", "#..", "###"], 'E': ["###", "#..", "##.", "#..", "###"],
    'G': ["###", "#..", "#.#", "#.#", "###"], 'H': ["#.#", "#.#", "###", "#.#", "#.#"],
    'I': ["###", ".#.", ".#.", ".#.", "###"], 'K': ["#.#", "#.#", "##.", "#.#", "#.#"],
    'L': ["#..", "#..", "#..", "#..", "###"], 'M': ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    'O': ["###", "#.#", "#.#", "#.#", "###"], 'P': ["###", "#.#", "###", "#..", "#.."],
    'R': ["##.", "#.#", "##.", "#.#", "#.#"], 'S': ["###", "#..", "###", "..#", "###"],
    'T': ["###", ".#.", ".#.", ".#.", ".#."], 'U': ["#.#", "#.#", "#.#", "#.#", "###"],
    'V': ["#.#", "#.#", "#.#", "#.#", ".#."], 'X': ["#.#", "#.#", ".#.", "#.#", "#.#"],
}


def text_width(s):
    return sum(len(FONT[ch][0]) + 1 for ch in s) - 1


# --- pictures, drawn on a 64 x 64 face whose picture area is about 8..48 ---

def diskette(cv, x, y, size, body=NAVY):
    s = size
    cv.polygon([(x, y), (x + s - 4, y), (x + s, y + 4), (x + s, y + s), (x, y + s)], body, BLACK)
    # metal shutter with its slot
    cv.rect(x + s // 4, y + 1, x + s * 3 // 4, y + s * 3 // 8, SILVER)
    cv.frame(x + s // 4, y + 1, x + s * 3 // 4, y + s * 3 // 8, BLACK)
    cv.rect(x + s // 2 + 1, y + 3, x + s // 2 + s // 8 + 1, y + s * 3 // 8 - 2, NAVY)
    # paper label
    cv.rect(x + s // 6, y + s // 2 + 1, x + s - s // 6, y + s - 2, WHITE)
    cv.frame(x + s // 6, y + s // 2 + 1, x + s - s // 6, y + s - 2, BLACK)
    for ly in range(y + s // 2 + 4, y + s - 3, 3):
        cv.rect(x + s // 6 + 3, ly, x + s - s // 6 - 3, ly, GRAY)


def arrow_right(cv, x0, y, x1, thick, head, c):
    pts = [(x0, y - thick / 2), (x1 - head, y - thick / 2), (x1 - head, y - head / 1.2),
           (x1, y), (x1 - head, y + head / 1.2), (x1 - head, y + thick / 2), (x0, y + thick / 2)]
    cv.polygon(pts, c, BLACK)


def draw_backup(cv):
    diskette(cv, 20, 14, 30)
    # a green arrow going into the diskette
    pts = [(8, 12), (17, 12), (17, 6), (27, 16), (17, 26), (17, 20), (8, 20)]
    cv.polygon(pts, LIME, BLACK)


def draw_restore(cv):
    diskette(cv, 10, 22, 24)
    # an arrow coming back out of the diskette, curling to the left
    cv.arc(38, 30, 13, -70, 110, 6, GREEN)
    cv.polygon([(29, 11), (38, 19), (39, 7)], GREEN, GREEN)
    cv.arc(38, 30, 13, -70, 110, 2, LIME)


def folder(cv, x, y, w, h, c=YELLOW):
    cv.polygon([(x, y + 3), (x + 2, y), (x + w // 2 - 2, y), (x + w // 2, y + 3)], c, BLACK)
    cv.rect(x, y + 3, x + w, y + h, c)
    cv.frame(x, y + 3, x + w, y + h, BLACK)
    cv.rect(x + 1, y + 4, x + w - 1, y + 4, WHITE)


def draw_move(cv):
    folder(cv, 6, 26, 18, 15)
    folder(cv, 40, 26, 18, 15)
    arrow_right(cv, 13, 17, 51, 4, 8, RED)
    arrow_right(cv, 24, 35, 38, 3, 6, BLUE)


def draw_purge(cv):
    # a waste bin: tapered can, ribs, lid and handle
    cv.polygon([(18, 19), (46, 19), (43, 46), (21, 46)], SILVER, BLACK)
    for rx in (25, 32, 39):
        cv.line((rx, 23), (rx - (rx - 32) // 6, 43), GRAY)
    cv.rect(15, 14, 49, 18, GRAY)
    cv.frame(15, 14, 49, 18, BLACK)
    cv.rect(27, 10, 37, 13, GRAY)
    cv.frame(27, 10, 37, 13, BLACK)
    cv.rect(16, 15, 48, 15, WHITE)


def draw_exit(cv):
    # a door frame, the dark doorway and the door swung open towards us
    cv.rect(16, 8, 40, 46, BLACK)
    cv.rect(18, 10, 38, 46, NAVY)
    cv.polygon([(18, 10), (30, 6), (30, 50), (18, 46)], OLIVE, BLACK)
    cv.disc(27, 29, 1.6, YELLOW)
    arrow_right(cv, 36, 28, 56, 4, 7, RED)


def draw_help(cv):
    cv.disc(32, 28, 19, BLACK)
    cv.disc(32, 28, 18, YELLOW)
    cv.arc(32, 21, 7, 170, -60, 5, NAVY)
    cv.rect(30, 26, 34, 33, NAVY)
    cv.disc(32, 39, 3, NAVY)


BUTTONS = [
    ("bk", "BACKUP", draw_backup), ("res", "RESTORE", draw_restore),
    ("move", "MOVE", draw_move), ("purge", "PURGE", draw_purge),
    ("exit", "EXIT", draw_exit), ("help", "HELP", draw_help),
]


def button(draw, label, pressed):
    art = Canvas(64, 64, SILVER)
    draw(art)
    art.text((64 - text_width(label)) // 2, 52, label, BLACK)
    if pressed:
        cv = art.shifted(2, 2, SILVER)
        cv.frame(0, 0, 63, 63, BLACK)
        cv.rect(1, 1, 62, 1, GRAY)
        cv.rect(1, 1, 1, 62, GRAY)
        return cv
    cv = art
    cv.frame(0, 0, 63, 63, BLACK)
    cv.rect(1, 1, 61, 2, WHITE)
    cv.rect(1, 1, 2, 61, WHITE)
    cv.rect(1, 61, 62, 62, GRAY)
    cv.rect(61, 1, 62, 62, GRAY)
    return cv


# --- icons (32 x 32) ---

def icon_panel():
    cv = Canvas(32, 32, CLEAR)
    diskette(cv, 3, 3, 26, BLUE)
    cv.rect(8, 17, 24, 27, WHITE)
    cv.frame(7, 16, 25, 28, BLACK)
    cv.polygon([(10, 18), (13, 18), (16, 24), (19, 18), (22, 18), (17, 27), (15, 27)], RED)
    return cv


def icon_program():
    cv = Canvas(32, 32, CLEAR)
    diskette(cv, 1, 6, 24, NAVY)
    pts = [(14, 4), (22, 4), (22, 0), (31, 8), (22, 16), (22, 12), (14, 12)]
    cv.polygon(pts, LIME, BLACK)
    return cv


# --- file writers ---

def packed_rows(cv, colour_of):
    stride = ((cv.w * 4 + 31) // 32) * 4
    rows = b""
    for y in range(cv.h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(cv.w):
            c = colour_of(cv.px[y][x])
            row[x // 2] |= c << (4 if x % 2 == 0 else 0)
        rows += bytes(row)
    return rows


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)


def write_bmp(path, cv):
    pixels = packed_rows(cv, lambda c: c)
    header = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
    offset = 14 + len(header) + 64
    data = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + palette_bytes() + pixels
    with open(path, "wb") as f:
        f.write(data)


def write_ico(path, cv):
    xor = packed_rows(cv, lambda c: 0 if c == CLEAR else c)
    mask_stride = ((cv.w + 31) // 32) * 4
    mask = b""
    for y in range(cv.h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(cv.w):
            if cv.px[y][x] == CLEAR:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    header = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette_bytes() + xor + mask
    data = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", cv.w, cv.h, 16, 0, 1, 4, len(image), 22) + image
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "vrlite", "resources", "bitmaps")
    os.makedirs(out, exist_ok=True)
    for stem, label, draw in BUTTONS:
        write_bmp(os.path.join(out, stem + "_ok.bmp"), button(draw, label, False))
        write_bmp(os.path.join(out, stem + "d_ok.bmp"), button(draw, label, True))
    write_ico(os.path.join(out, "icon1.ico"), icon_panel())
    write_ico(os.path.join(out, "icon2.ico"), icon_program())


if __name__ == "__main__":
    main()
