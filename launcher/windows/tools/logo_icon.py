#!/usr/bin/env python3
"""The round logo and the launcher's icon, with the standard library only.

  logo_icon.py draw <logo.png>            draws the logo (a white K on a red disc) at 512 x 512
  logo_icon.py icon <logo.png> <out.ico>  scales the logo to the seven icon sizes
"""
import math
import struct
import sys
import zlib

LOGO_SIZE = 512
ACCENT = (0xE8, 0x12, 0x35)
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def write_png(path, width, height, rgba):
    """rgba: bytes, rows top to bottom, 4 bytes a pixel."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, bytes(raw)))


def png_bytes(width, height, filtered_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(filtered_rows, 9))
            + chunk(b"IEND", b""))


def read_png(path):
    """Reads an 8-bit RGBA or RGB PNG without interlacing; returns (width, height, rgba bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos = 8
    idat = bytearray()
    width = height = channels = None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB/RGBA without interlacing is supported")
            channels = 4 if color == 6 else 3
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    out = bytearray(width * height * 4)
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                row[i] = (row[i] + predictor) & 0xFF
        for x in range(width):
            src = row[x * channels:(x + 1) * channels]
            out[(y * width + x) * 4:(y * width + x) * 4 + 4] = src if channels == 4 else src + b"\xff"
        previous = row
    return width, height, bytes(out)


def draw_logo():
    """A red disc with a white K, anti-aliased through signed distances (in pixels, negative inside)."""
    size = LOGO_SIZE
    c = size / 2
    # The letter's box spans x 170..410 as drawn; the shift centres it on the disc.
    shift = -34
    top, bottom, stem_left, stem_right = 132, 380, 170 + shift, 232 + shift

    def line_planes(p0, p1, half_width):
        dx, dy = p1[0] - p0[0], p1[1] - p0[1]
        length = math.hypot(dx, dy)
        ux, uy = dx / length, dy / length
        return p0, (ux, uy), (-uy, ux), half_width

    upper = line_planes((201 + shift, 290), (372 + shift, 112), 36)
    lower = line_planes((262 + shift, 244), (380 + shift, 400), 37)

    def arm_distance(x, y, arm, with_start):
        (ox, oy), (ux, uy), (nx, ny), w = arm
        px, py = x - ox, y - oy
        d = abs(px * nx + py * ny) - w
        if with_start:
            d = max(d, -(px * ux + py * uy))
        return max(d, top - y, y - bottom, stem_left - x)

    def k_distance(x, y):
        stem = max(stem_left - x, x - stem_right, top - y, y - bottom)
        return min(stem, arm_distance(x, y, upper, False), arm_distance(x, y, lower, True))

    rgba = bytearray(size * size * 4)
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            disc = min(1.0, max(0.0, 0.5 + (c - math.hypot(px - c, py - c))))
            if disc <= 0:
                continue
            k = min(1.0, max(0.0, 0.5 - k_distance(px, py)))
            i = (y * size + x) * 4
            for ch in range(3):
                rgba[i + ch] = round(ACCENT[ch] * (1 - k) + 255 * k)
            rgba[i + 3] = round(255 * disc)
    return size, size, bytes(rgba)


def scale_down(width, height, rgba, target):
    """Box filter in premultiplied alpha, so the disc's edge does not darken."""
    acc = [[0.0] * 5 for _ in range(target * target)]
    for y in range(height):
        ty = y * target // height
        for x in range(width):
            tx = x * target // width
            i = (y * width + x) * 4
            a = rgba[i + 3] / 255
            cell = acc[ty * target + tx]
            cell[0] += rgba[i] * a
            cell[1] += rgba[i + 1] * a
            cell[2] += rgba[i + 2] * a
            cell[3] += a
            cell[4] += 1
    out = bytearray(target * target * 4)
    for j, (r, g, b, a, n) in enumerate(acc):
        if a > 0:
            out[j * 4:j * 4 + 3] = bytes(min(255, round(v / a)) for v in (r, g, b))
        out[j * 4 + 3] = min(255, round(255 * a / n))
    return bytes(out)


def dib_entry(size, rgba):
    """A 32-bit BGRA device-independent bitmap with its (unused) AND mask, as icon directories hold them."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    return header + bytes(pixels) + bytes(mask_stride * size)


def png_entry(size, rgba):
    stride = size * 4
    raw = b"".join(b"\x00" + rgba[y * stride:(y + 1) * stride] for y in range(size))
    return png_bytes(size, size, raw)


def write_icon(logo_path, icon_path):
    width, height, rgba = read_png(logo_path)
    images = []
    for size in ICON_SIZES:
        scaled = scale_down(width, height, rgba, size)
        # The largest entry is stored compressed, as the shell expects; the small ones as bitmaps.
        images.append((size, png_entry(size, scaled) if size == 256 else dib_entry(size, scaled)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(icon_path, "wb") as f:
        f.write(directory + entries + b"".join(data for _, data in images))


def main(argv):
    if len(argv) == 3 and argv[1] == "draw":
        write_png(argv[2], *draw_logo())
    elif len(argv) == 4 and argv[1] == "icon":
        write_icon(argv[2], argv[3])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
