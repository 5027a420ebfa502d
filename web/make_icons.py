#!/usr/bin/env python3
"""Draws the home-screen icons from the game's own look: the white ball over three lane
tiles on the sky colour, all read from the scene file. Standard library only.

    make_icons.py SCENE_JSON OUT_DIR
"""
import json
import math
import struct
import sys
import zlib
from pathlib import Path


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4))


def png(path, size, pixels):
    rows = b"".join(b"\0" + bytes(pixels[y * size * 3:(y + 1) * size * 3]) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                     chunk(b"IEND", b""))


def draw(size, sky, tile, ball, safe):
    """`safe` is the share of the icon that must hold the picture (maskable icons get cut)."""
    out = bytearray(size * size * 3)
    r_ball = 0.17 * safe
    cx, cy = 0.5, 0.5 - 0.10 * safe
    lanes = [(-0.3, tile[0]), (0.0, tile[1]), (0.3, tile[2])]
    for y in range(size):
        v = (y + 0.5) / size
        for x in range(size):
            u = (x + 0.5) / size
            c = sky
            # Three tiles in a row, seen from behind the ball.
            top, bottom = 0.5 + 0.12 * safe, 0.5 + 0.30 * safe
            for dx, colour in lanes:
                left, right = 0.5 + (dx - 0.13) * safe, 0.5 + (dx + 0.13) * safe
                if top <= v <= bottom and left <= u <= right:
                    shade = 0.85 + 0.15 * (bottom - v) / (bottom - top)
                    c = tuple(ch * shade for ch in colour)
            # The ball, lit from the upper left.
            d = math.hypot(u - cx, v - cy)
            if d <= r_ball:
                nz = math.sqrt(max(0.0, 1 - (d / r_ball) ** 2))
                light = 0.55 + 0.45 * max(0.0, (-(u - cx) - (v - cy)) / r_ball * 0.6 + nz * 0.7)
                c = tuple(min(1.0, ch * light) for ch in ball)
            i = (y * size + x) * 3
            out[i:i + 3] = bytes(int(round(ch * 255)) for ch in c)
    return out


def main():
    scene = json.loads(Path(sys.argv[1]).read_text())
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    sky = rgb(scene["ui"]["currentcolor"])
    ball = rgb(scene["ball"]["ballcolors"][0])
    looks = {t["name"]: rgb(t["color"]) for t in scene["mapgenerator"]["platformobjects"]}
    tile = [looks.get(name, ball) for name in ("Normal", "Perfect", "Normal")]
    for name, size, safe in (("icon-192", 192, 1.0), ("icon-512", 512, 1.0), ("icon-maskable-512", 512, 0.8)):
        png(out / f"{name}.png", size, draw(size, sky, tile, ball, safe))


if __name__ == "__main__":
    main()
