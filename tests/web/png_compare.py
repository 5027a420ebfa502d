"""PNG pixels with the standard library (8-bit RGB/RGBA, not interlaced: what Chromium
and our renderer write), and the measures the screen comparisons use."""
import struct
import zlib


def read_png(data):
    """(width, height, rows) where rows[y] is a bytes object of RGB triples."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unsupported PNG (depth {depth}, colour type {colour}, interlace {interlace})")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        rows.append(bytes(line) if channels == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
    return width, height, rows


def block_means(image, blocks_x, blocks_y):
    """Mean colour of each block of a blocks_x x blocks_y grid."""
    width, height, rows = image
    out = []
    for by in range(blocks_y):
        for bx in range(blocks_x):
            x0, x1 = bx * width // blocks_x, (bx + 1) * width // blocks_x
            y0, y1 = by * height // blocks_y, (by + 1) * height // blocks_y
            sums, n = [0, 0, 0], 0
            for y in range(y0, y1):
                row = rows[y]
                for x in range(x0, x1):
                    for c in range(3):
                        sums[c] += row[3 * x + c]
                n += x1 - x0
            out.append(tuple(s / n for s in sums))
    return out


def differing_share(a, b, threshold):
    """Share of pixels whose largest channel difference passes threshold (same sizes)."""
    if a[:2] != b[:2]:
        raise ValueError(f"sizes differ: {a[:2]} and {b[:2]}")
    width, height, rows_a = a
    rows_b = b[2]
    differing = 0
    for ra, rb in zip(rows_a, rows_b):
        for x in range(width):
            i = 3 * x
            if max(abs(ra[i] - rb[i]), abs(ra[i + 1] - rb[i + 1]), abs(ra[i + 2] - rb[i + 2])) > threshold:
                differing += 1
    return differing / (width * height)


def edge_energy(image, blocks_x, blocks_y):
    """How much detail (mean step between neighbouring pixels' brightness) each block of a
    grid holds: where the picture has edges, whatever their colours."""
    width, height, rows = image
    luma = [[(r[3 * x] * 3 + r[3 * x + 1] * 6 + r[3 * x + 2]) // 10 for x in range(width)] for r in rows]
    out = []
    for by in range(blocks_y):
        for bx in range(blocks_x):
            x0, x1 = bx * width // blocks_x, (bx + 1) * width // blocks_x
            y0, y1 = by * height // blocks_y, (by + 1) * height // blocks_y
            total, n = 0, 0
            for y in range(y0, y1 - 1):
                line, below = luma[y], luma[y + 1]
                for x in range(x0, x1 - 1):
                    total += abs(line[x + 1] - line[x]) + abs(below[x] - line[x])
                    n += 1
            out.append(total / max(n, 1))
    return out


def correlation(a, b):
    """Pearson correlation of two equally long lists (0 when either is flat)."""
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    return cov / (va * vb) ** 0.5 if va > 0 and vb > 0 else 0.0
