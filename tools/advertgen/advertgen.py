#!/usr/bin/env python3
"""Draws the house advert: the ball over three lanes of tiles, the game's name and a line
of text, as a portrait PNG. Standard library only; the output is the same on every run.

    python3 tools/advertgen/advertgen.py assets/adverts/house.png
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 540, 960
HORIZON = 400

# 5x7 letters, one string per row, '#' set.
GLYPHS = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    " ": ["     "] * 7,
}


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def background(y):
    return mix((46, 20, 92), (18, 150, 160), y / (HEIGHT - 1))


def tile_colour(x, y):
    """The tile under a pixel below the horizon, or None where the track has a gap."""
    depth = y - HORIZON
    if depth <= 0:
        return None
    half_width = depth * 0.9
    lane_x = (x - WIDTH / 2) / half_width  # -1.5 .. 1.5 across the three lanes
    if abs(lane_x) > 1.5:
        return None
    row = 1500.0 / depth  # distance along the track, rows of unit length
    if row % 1.0 > 0.7 or (lane_x + 1.5) % 1.0 > 0.9:
        return None
    shade = min(1.0, depth / (HEIGHT - HORIZON))
    return mix((150, 140, 170), (246, 242, 234), shade)


def ball_colour(x, y, cx=WIDTH / 2, cy=610.0, r=58.0):
    dx, dy = x - cx, y - cy
    if dx * dx + dy * dy > r * r:
        return None
    light = max(0.0, 1.0 - ((dx + r * 0.35) ** 2 + (dy + r * 0.35) ** 2) ** 0.5 / (r * 1.6))
    return mix((214, 74, 26), (255, 214, 120), light)


def shadow(x, y, cx=WIDTH / 2, cy=700.0):
    return ((x - cx) / 60.0) ** 2 + ((y - cy) / 14.0) ** 2 <= 1.0


def text_pixels(text, top, scale):
    """The set of pixels that the centred text covers."""
    pixels = set()
    advance = 6 * scale
    left = (WIDTH - advance * len(text) + scale) // 2
    for i, letter in enumerate(text):
        for row, bits in enumerate(GLYPHS[letter]):
            for col, bit in enumerate(bits):
                if bit != "#":
                    continue
                x0, y0 = left + i * advance + col * scale, top + row * scale
                pixels.update((x, y) for x in range(x0, x0 + scale) for y in range(y0, y0 + scale))
    return pixels


def draw():
    title = text_pixels("VORLA", 110, 16)
    title_shadow = {(x + 6, y + 6) for x, y in title}
    line = text_pixels("BEAT YOUR BEST", 290, 6)
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])  # filter type: none
        for x in range(WIDTH):
            colour = ball_colour(x, y)
            if colour is None:
                colour = tile_colour(x, y) or background(y)
                if shadow(x, y):
                    colour = mix(colour, (0, 0, 0), 0.35)
            if (x, y) in title:
                colour = (255, 236, 92)
            elif (x, y) in title_shadow:
                colour = mix(colour, (0, 0, 0), 0.5)
            elif (x, y) in line:
                colour = (255, 255, 255)
            row += bytes(colour) + b"\xff"
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: advertgen.py OUTPUT.png")
    with open(sys.argv[1], "wb") as out:
        out.write(png(draw()))


if __name__ == "__main__":
    main()
