#!/usr/bin/env python3
"""The launcher's small pictures, drawn here at build time (no artwork of
another program is used): the controller picture, the brand mark, the four
verdict badges and the memory card, as 32-bit TGA files with alpha.

Usage: launcher_pictures.py OUT_FOLDER
"""
import math
import os
import struct
import sys


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [(0, 0, 0, 0)] * (width * height)

    def blend(self, x, y, colour, coverage):
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        r, g, b, a = colour
        a = a * min(coverage, 1.0)
        br, bg, bb, ba = self.pixels[y * self.width + x]
        out_a = a + ba * (1 - a / 255)
        if out_a <= 0:
            return
        mix = lambda c, d: int(round((c * a + d * ba * (1 - a / 255)) / out_a))
        self.pixels[y * self.width + x] = (mix(r, br), mix(g, bg), mix(b, bb), int(round(out_a)))

    def shape(self, inside, colour, samples=3):
        """Fills the points for which inside(x, y) holds, antialiased."""
        step = 1.0 / samples
        for y in range(self.height):
            for x in range(self.width):
                hits = sum(inside(x + (i + 0.5) * step, y + (j + 0.5) * step)
                           for i in range(samples) for j in range(samples))
                self.blend(x, y, colour, hits / (samples * samples))

    def tga(self, path):
        header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, self.width, self.height, 32, 0x28)
        body = bytearray()
        for r, g, b, a in self.pixels:
            body += bytes((b, g, r, a))
        with open(path, "wb") as f:
            f.write(header + bytes(body))


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= (width / 2) ** 2
    return inside


def badge(colour, marks):
    c = Canvas(48, 48)
    c.shape(circle(24, 24, 22), colour)
    for mark in marks:
        c.shape(mark, (255, 255, 255, 255))
    return c


def pad_picture():
    c = Canvas(320, 140)
    c.shape(rounded_rect(4, 8, 316, 132, 18), (200, 200, 204, 255))
    c.shape(rounded_rect(12, 16, 308, 124, 12), (52, 52, 56, 255))
    c.shape(rounded_rect(48, 52, 108, 72, 3), (20, 20, 22, 255))   # cross, across
    c.shape(rounded_rect(68, 32, 88, 92, 3), (20, 20, 22, 255))    # cross, down
    c.shape(rounded_rect(126, 66, 150, 76, 5), (20, 20, 22, 255))  # Select
    c.shape(rounded_rect(160, 66, 184, 76, 5), (20, 20, 22, 255))  # Start
    c.shape(circle(226, 72, 15), (196, 36, 36, 255))                # B
    c.shape(circle(270, 72, 15), (196, 36, 36, 255))                # A
    return c


def brand_mark():
    c = Canvas(88, 66)
    c.shape(rounded_rect(2, 2, 86, 64, 10), (229, 50, 39, 255))
    c.shape(segment(22, 48, 44, 16, 9), (255, 255, 255, 255))  # a stick
    c.shape(segment(44, 16, 64, 48, 9), (255, 255, 255, 255))
    c.shape(circle(62, 52, 6), (255, 255, 255, 255))           # and a puck
    return c


def memory_card():
    c = Canvas(64, 80)
    c.shape(rounded_rect(6, 4, 58, 76, 6), (90, 96, 110, 255))
    c.shape(rounded_rect(14, 12, 50, 40, 3), (160, 168, 184, 255))
    for i in range(5):
        c.shape(rounded_rect(14 + i * 8, 60, 18 + i * 8, 72, 1), (212, 176, 72, 255))
    return c


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    ok = (70, 227, 155, 255)
    warn = (245, 178, 60, 255)
    bad = (229, 60, 52, 255)
    none = (120, 126, 138, 255)
    pictures = {
        "pad_nes.tga": pad_picture(),
        "brand_mark.tga": brand_mark(),
        "verdict_ok.tga": badge(ok, [segment(13, 25, 21, 33, 5), segment(21, 33, 35, 16, 5)]),
        "verdict_warn.tga": badge(warn, [segment(24, 11, 24, 28, 5), circle(24, 36, 3)]),
        "verdict_bad.tga": badge(bad, [segment(15, 15, 33, 33, 5), segment(33, 15, 15, 33, 5)]),
        "verdict_none.tga": badge(none, [segment(14, 24, 34, 24, 5)]),
        "memcard.tga": memory_card(),
    }
    for name, canvas in pictures.items():
        canvas.tga(os.path.join(out, name))


if __name__ == "__main__":
    main()
