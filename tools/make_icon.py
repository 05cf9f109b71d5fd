#!/usr/bin/env python3
"""Draws the product icon (a crescent and a star on a green tile) and writes it as a Windows icon
file with the sizes the host's resources carry: 16 to 48 pixels as 32-bit bitmaps, 64 and up as PNG.

Usage: tools/make_icon.py host/windows/tavrin.ico
"""

import math
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]
SAMPLES = 4  # per axis, for smooth edges

TILE_TOP = (21, 112, 78)
TILE_BOTTOM = (9, 66, 47)
MOON = (250, 244, 222)
STAR = (242, 196, 84)


def inside_rounded_square(x, y, radius):
    # Unit square [0,1]^2 with rounded corners.
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_crescent(x, y):
    outer = (x - 0.45) ** 2 + (y - 0.5) ** 2 <= 0.30 ** 2
    inner = (x - 0.56) ** 2 + (y - 0.44) ** 2 <= 0.25 ** 2
    return outer and not inner


def star_polygon(cx, cy, outer, inner, points=5):
    vertices = []
    for k in range(points * 2):
        radius = outer if k % 2 == 0 else inner
        angle = -math.pi / 2 + k * math.pi / points
        vertices.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return vertices


STAR_SHAPE = star_polygon(0.70, 0.42, 0.12, 0.05)


def inside_polygon(x, y, vertices):
    inside = False
    j = len(vertices) - 1
    for i in range(len(vertices)):
        xi, yi = vertices[i]
        xj, yj = vertices[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def render(size):
    """Rows of (r, g, b, a) from top to bottom."""
    rows = []
    corner = 0.2
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if not inside_rounded_square(x, y, corner):
                        continue
                    if inside_polygon(x, y, STAR_SHAPE):
                        colour = STAR
                    elif inside_crescent(x, y):
                        colour = MOON
                    else:
                        colour = tuple(
                            TILE_TOP[c] + (TILE_BOTTOM[c] - TILE_TOP[c]) * y for c in range(3))
                    for c in range(3):
                        acc[c] += colour[c]
                    acc[3] += 1
            n = SAMPLES * SAMPLES
            covered = acc[3]
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(acc[c] / covered)) for c in range(3))
                           + (int(round(255 * covered / n)),))
        rows.append(row)
    return rows


def bitmap_entry(size, rows):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # the alpha channel decides; the mask shows everything
    return header + bytes(pixels) + mask


def png_entry(size, rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    ihdr = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr)
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png_entry(size, rows) if size >= 64 else bitmap_entry(size, rows)))

    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    for size, data in images:
        dimension = 0 if size >= 256 else size
        entries += struct.pack('<BBBBHHII', dimension, dimension, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], 'wb') as out:
        out.write(directory + entries + b''.join(data for _, data in images))


if __name__ == '__main__':
    main()
