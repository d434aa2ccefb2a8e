#!/usr/bin/env python3
"""Draws the suite's own pictures (simple, clearly distinct shapes) and writes them as PNG
files (and one ICO) beside this script. Run it again after changing a picture; the outputs
are committed so that the build needs no Python."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[bg for _ in range(w)] for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def circle(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def ring(self, cx, cy, r, width, c):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if r - width <= d <= r:
                    self.px[y][x] = c

    def triangle(self, pts, c):
        (ax, ay), (bx, by), (cx, cy) = pts

        def side(px, py, x0, y0, x1, y1):
            return (px - x1) * (y0 - y1) - (x0 - x1) * (py - y1)

        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                d1 = side(px, py, ax, ay, bx, by)
                d2 = side(px, py, bx, by, cx, cy)
                d3 = side(px, py, cx, cy, ax, ay)
                neg = d1 < 0 or d2 < 0 or d3 < 0
                pos = d1 > 0 or d2 > 0 or d3 > 0
                if not (neg and pos):
                    self.px[y][x] = c

    def png(self):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))

    def ico(self):
        # One 32-bit BMP entry: BITMAPINFOHEADER (height doubled for the mask), BGRA rows
        # bottom-up, then the 1-bit AND mask (all zero: the alpha channel decides).
        w, h = self.w, self.h
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        pixels = b"".join(bytes((b, g, r, a)) for row in reversed(self.px) for (r, g, b, a) in row)
        mask_row = ((w + 31) // 32) * 4
        mask = b"\x00" * (mask_row * h)
        image = header + pixels + mask
        directory = struct.pack("<HHH", 0, 1, 1)
        entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(image), 6 + 16)
        return directory + entry + image


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)


def led(fill, rim):
    c = Canvas(20, 20)
    c.circle(10, 10, 9, rim)
    c.circle(10, 10, 7, fill)
    c.circle(7.5, 7.5, 2, (255, 255, 255, 200))
    return c


def arrow(up, colour, size=20):
    c = Canvas(size, size)
    s = size / 20.0
    c.rect(int(7 * s), int((8 if up else 2) * s), int(13 * s), int((18 if up else 12) * s), colour)
    if up:
        c.triangle([(2 * s, 9 * s), (18 * s, 9 * s), (10 * s, 1 * s)], colour)
    else:
        c.triangle([(2 * s, 11 * s), (18 * s, 11 * s), (10 * s, 19 * s)], colour)
    return c


def logo(w, h, stripes):
    c = Canvas(w, h, (255, 255, 255, 0))
    band = w // len(stripes)
    for i, col in enumerate(stripes):
        c.rect(i * band + 1, 2, (i + 1) * band - 1, h - 2, col)
    return c


def main():
    # Toolbar and window pictures.
    icon = Canvas(64, 64)
    icon.rect(6, 14, 58, 54, (30, 90, 160, 255))       # a charger body
    icon.rect(22, 6, 42, 14, (30, 90, 160, 255))       # its terminal
    icon.triangle([(36, 18), (22, 36), (34, 36)], (255, 210, 0, 255))  # a lightning bolt
    icon.triangle([(28, 50), (42, 32), (30, 32)], (255, 210, 0, 255))
    save("icon_linux.png", icon.png())

    new_file = Canvas(16, 16)
    new_file.rect(3, 1, 13, 15, BLACK)
    new_file.rect(4, 2, 12, 14, WHITE)
    new_file.rect(7, 5, 9, 12, (0, 150, 0, 255))       # a green plus on a page
    new_file.rect(5, 7, 11, 9, (0, 150, 0, 255))
    save("new_file.ico", new_file.ico())

    save("LEDoff.png", led((70, 70, 70, 255), (20, 20, 20, 255)).png())
    save("LEDon.png", led((40, 230, 40, 255), (0, 100, 0, 255)).png())
    save("redLEDon.png", led((235, 30, 30, 255), (110, 0, 0, 255)).png())
    save("download.png", arrow(False, (20, 80, 200, 255)).png())
    save("upload.png", arrow(True, (230, 120, 0, 255)).png())
    save("kestrom_logo.png", logo(90, 24, [(200, 30, 40, 255), (40, 40, 40, 255), (200, 30, 40, 255)]).png())
    save("kestrom_logo_screen.png", logo(180, 48, [(40, 40, 40, 255), (200, 30, 40, 255)]).png())

    # Profile row marks.
    green = Canvas(16, 16)
    green.circle(8, 8, 7, (0, 170, 0, 255))
    save("greenlight.PNG", green.png())
    green2 = Canvas(16, 16)
    green2.circle(8, 8, 7, (0, 120, 0, 255))
    green2.circle(8, 8, 4, (120, 255, 120, 255))
    save("greenlight2.PNG", green2.png())
    nolight = Canvas(16, 16)
    nolight.ring(8, 8, 7, 1.5, (150, 150, 150, 255))
    save("nolight.PNG", nolight.png())

    # Larger pictures.
    wizard = Canvas(120, 60, (245, 245, 245, 255))
    arrow_up = arrow(True, (230, 120, 0, 255), 40)
    arrow_down = arrow(False, (20, 80, 200, 255), 40)
    for y in range(40):
        for x in range(40):
            if arrow_up.px[y][x][3]:
                wizard.put(15 + x, 10 + y, arrow_up.px[y][x])
            if arrow_down.px[y][x][3]:
                wizard.put(65 + x, 10 + y, arrow_down.px[y][x])
    save("upload_download.png", wizard.png())

    device = Canvas(80, 120)
    device.rect(5, 5, 75, 115, (50, 50, 55, 255))      # housing
    device.rect(15, 15, 65, 45, (10, 20, 60, 255))     # display
    device.circle(28, 80, 8, (200, 200, 200, 255))     # two buttons
    device.circle(52, 80, 8, (200, 200, 200, 255))
    save("vantorel.png", device.png())

    add = Canvas(32, 32)
    add.circle(16, 16, 15, (0, 140, 0, 255))
    add.rect(14, 7, 18, 25, WHITE)
    add.rect(7, 14, 25, 18, WHITE)
    save("addprofilebutton.PNG", add.png())
    save("arrowUp.png", arrow(True, (90, 90, 90, 255), 16).png())
    save("arrowDown.png", arrow(False, (90, 90, 90, 255), 16).png())

    help1 = Canvas(24, 24)
    help1.circle(12, 12, 11, (30, 120, 220, 255))
    help1.rect(11, 5, 14, 14, WHITE)
    help1.rect(11, 16, 14, 19, WHITE)
    save("help.png", help1.png())
    help2 = Canvas(24, 24)
    help2.rect(1, 1, 23, 23, (120, 60, 180, 255))
    help2.rect(10, 5, 14, 14, WHITE)
    help2.rect(10, 16, 14, 20, WHITE)
    save("help2.png", help2.png())


if __name__ == "__main__":
    main()
