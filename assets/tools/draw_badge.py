#!/usr/bin/env python3
"""The WhatsApp channel's badge, with the standard library only: a white speech bubble holding three dots on a
green disc, of our own drawing.

  draw_badge.py <out.png> <size>
"""
import math
import struct
import sys
import zlib

GREEN = (0x2B, 0xAA, 0x5E)
WHITE = (0xFF, 0xFF, 0xFF)


def write_png(path, size, rgba):
    raw = bytearray()
    stride = size * 4
    for y in range(size):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def rounded_box(x, y, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    qx = abs(x - cx) - hw + r
    qy = abs(y - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def triangle(x, y, a, b, c):
    """Signed distance to a triangle given clockwise or counter-clockwise."""
    def edge(p, q):
        ex, ey = q[0] - p[0], q[1] - p[1]
        wx, wy = x - p[0], y - p[1]
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        dx, dy = wx - ex * t, wy - ey * t
        return dx * dx + dy * dy, ex * wy - ey * wx

    d0, s0 = edge(a, b)
    d1, s1 = edge(b, c)
    d2, s2 = edge(c, a)
    inside = (s0 >= 0 and s1 >= 0 and s2 >= 0) or (s0 <= 0 and s1 <= 0 and s2 <= 0)
    d = math.sqrt(min(d0, d1, d2))
    return -d if inside else d


def draw(size):
    # Shapes are laid out on a 100-unit square; one pixel is size / 100 units.
    unit = size / 100.0
    px = bytearray(size * size * 4)
    for j in range(size):
        y = (j + 0.5) / unit
        for i in range(size):
            x = (i + 0.5) / unit
            disc = math.hypot(x - 50, y - 50) - 48
            cover_disc = max(0.0, min(1.0, 0.5 - disc * unit))
            if cover_disc <= 0:
                continue
            bubble = min(rounded_box(x, y, 50, 46, 27, 19, 11),
                         triangle(x, y, (31, 58), (27, 75), (45, 63)))
            dots = min(math.hypot(x - cx, y - 46) - 4.6 for cx in (38, 50, 62))
            shape = max(bubble, -dots)
            cover_white = max(0.0, min(1.0, 0.5 - shape * unit))
            colour = [round(GREEN[k] + (WHITE[k] - GREEN[k]) * cover_white) for k in range(3)]
            o = (j * size + i) * 4
            px[o:o + 4] = bytes(colour + [round(255 * cover_disc)])
    return bytes(px)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    size = int(argv[2])
    write_png(argv[1], size, draw(size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
