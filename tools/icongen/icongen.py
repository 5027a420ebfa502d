#!/usr/bin/env python3
"""Draws the screens' icons and soft images as white shapes on transparent PNGs; the game
tints them. Shapes are signed distance functions, edges anti-aliased over one pixel.
Standard library only; the output is the same on every run.

    python3 tools/icongen/icongen.py assets/images
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, alpha):
    """White pixels with the given alpha values (0..1, rows top first)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            a = max(0.0, min(1.0, alpha[y * width + x]))
            raw += bytes((255, 255, 255, int(round(a * 255))))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# Signed distances in pixels (negative inside).
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(cx, cy, hw, hh, r=0.0):
    def d(x, y):
        qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def segment(ax, ay, bx, by, r):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - r
    return d


def polygon(points):
    """A convex polygon, points clockwise on screen (y down)."""
    def d(x, y):
        worst = -1e9
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            length = math.hypot(ex, ey)
            # Outward normal of a clockwise edge with y down.
            worst = max(worst, ((x - ax) * -ey + (y - ay) * ex) / length * -1)
        return worst
    return d


def arc(cx, cy, r, width, start, end):
    """A ring of the given width between two angles (radians, 0 to the right, y down)."""
    ring = lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2

    def d(x, y):
        a = math.atan2(y - cy, x - cx)
        if start <= a <= end:
            return ring(x, y)
        ends = [(cx + r * math.cos(e), cy + r * math.sin(e)) for e in (start, end)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def cut(shape, knife, gap):
    """The shape with a clear margin of `gap` pixels round `knife`."""
    return lambda x, y: max(shape(x, y), gap - knife(x, y))


def render(shape, size):
    cover = [0.0] * (size * size)
    for y in range(size):
        for x in range(size):
            cover[y * size + x] = 0.5 - shape(x + 0.5, y + 0.5)
    return cover


def crossed(shape, size):
    slash = segment(size * 0.2, size * 0.2, size * 0.8, size * 0.8, size * 0.045)
    return union(cut(shape, slash, size * 0.05), slash)


def speaker(s):
    body = union(box(s * 0.25, s * 0.5, s * 0.09, s * 0.11, s * 0.02),
                 polygon([(s * 0.28, s * 0.39), (s * 0.50, s * 0.20), (s * 0.50, s * 0.80), (s * 0.28, s * 0.61)]))
    waves = union(arc(s * 0.52, s * 0.5, s * 0.14, s * 0.06, -0.9, 0.9), arc(s * 0.52, s * 0.5, s * 0.27, s * 0.06, -0.9, 0.9))
    return body, waves


def note(s):
    heads = union(circle(s * 0.33, s * 0.72, s * 0.11), circle(s * 0.70, s * 0.64, s * 0.11))
    stems = union(box(s * 0.425, s * 0.47, s * 0.03, s * 0.26), box(s * 0.795, s * 0.39, s * 0.03, s * 0.26))
    beam = polygon([(s * 0.395, s * 0.20), (s * 0.825, s * 0.12), (s * 0.825, s * 0.24), (s * 0.395, s * 0.32)])
    return union(heads, stems, beam)


def fell(s):
    # Two tiles with a gap and an arrow dropping through it.
    tiles = union(box(s * 0.15, s * 0.42, s * 0.14, s * 0.06, s * 0.03), box(s * 0.85, s * 0.42, s * 0.14, s * 0.06, s * 0.03))
    shaft = box(s * 0.5, s * 0.40, s * 0.06, s * 0.22, s * 0.02)
    head = polygon([(s * 0.30, s * 0.58), (s * 0.70, s * 0.58), (s * 0.5, s * 0.86)])
    return union(tiles, shaft, head)


def spiked(s):
    base = box(s * 0.5, s * 0.84, s * 0.42, s * 0.06, s * 0.03)
    spikes = [polygon([(s * (0.10 + 0.27 * i), s * 0.80), (s * (0.23 + 0.27 * i), s * 0.18), (s * (0.36 + 0.27 * i), s * 0.80)])
              for i in range(3)]
    return union(base, *spikes)


def timeout(s):
    face = arc(s * 0.5, s * 0.54, s * 0.34, s * 0.08, -math.pi, math.pi)
    hands = union(segment(s * 0.5, s * 0.54, s * 0.5, s * 0.32, s * 0.045), segment(s * 0.5, s * 0.54, s * 0.66, s * 0.62, s * 0.045))
    button = box(s * 0.5, s * 0.12, s * 0.09, s * 0.04, s * 0.02)
    return union(face, hands, button)


def finger(s):
    # A fingertip on the glass: a dot in a ring, the mark a touch leaves.
    return union(circle(s * 0.5, s * 0.5, s * 0.2), arc(s * 0.5, s * 0.5, s * 0.36, s * 0.06, -math.pi, math.pi))


def star(s):
    points = []
    for i in range(10):
        r = s * (0.46 if i % 2 == 0 else 0.20)
        a = -math.pi / 2 + i * math.pi / 5
        points.append((s * 0.5 + r * math.cos(a), s * 0.52 + r * math.sin(a)))
    # A star is not convex: the union of the five triangles of its points and the inner pentagon.
    pentagon = polygon([points[i] for i in range(1, 10, 2)])
    inner = lambda x, y: pentagon(x, y) - 1.0  # overlaps the tips, so no seam shows between them
    tips = [polygon([points[(i - 1) % 10], points[i], points[(i + 1) % 10]]) for i in range(0, 10, 2)]
    return union(inner, *tips)


def glow(width, height, from_left):
    """Opaque at one edge, fading to nothing across: a soft side glow."""
    alpha = []
    for y in range(height):
        for x in range(width):
            t = (x + 0.5) / width
            t = t if from_left else 1 - t
            alpha.append((1 - t) ** 2)
    return alpha


def ring_flash(size):
    """A soft ring: a landing's flash on its tile."""
    alpha = []
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
            alpha.append(max(0.0, 1 - abs(d - 0.8) / 0.2) ** 1.5 if d <= 1 else 0.0)
    return alpha


def main(folder):
    os.makedirs(folder, exist_ok=True)
    s = 128
    body, waves = speaker(s)
    shapes = {
        "speaker": union(body, waves),
        "speaker_off": crossed(body, s),
        "note": note(s),
        "note_off": crossed(note(s), s),
        "fail_fell": fell(s),
        "fail_spiked": spiked(s),
        "fail_timeout": timeout(s),
        "finger": finger(s),
        "star": star(s),
    }
    for name, shape in shapes.items():
        write_png(os.path.join(folder, name + ".png"), s, s, render(shape, s))
    write_png(os.path.join(folder, "glow_left.png"), 64, 4, glow(64, 4, True))
    write_png(os.path.join(folder, "glow_right.png"), 64, 4, glow(64, 4, False))
    write_png(os.path.join(folder, "ring.png"), 128, 128, ring_flash(128))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/images")
