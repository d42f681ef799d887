#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Purpose: draws enlazio.exe's icons (the program, the OK and the close glyphs) as 32-bit ICO files.
#
# python3 app/win32/icons/make_icons.py   (rewrites the .ico files beside this script)
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # per axis, for smooth edges


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def render(size, shade):
    """shade(x, y) in unit coordinates gives (r, g, b, a) or None; averaged over sub-samples."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    u = (x + (sx + 0.5) / SAMPLES) / size
                    v = (y + (sy + 0.5) / SAMPLES) / size
                    colour = shade(u, v)
                    if colour:
                        r, g, b, a = colour
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                row.append((acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], alpha))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def ok_glyph(u, v):
    # A green tick.
    d = min(segment_distance(u, v, 0.15, 0.55, 0.40, 0.80), segment_distance(u, v, 0.40, 0.80, 0.88, 0.22))
    return (0x1E, 0x9E, 0x3A, 1.0) if d < 0.10 else None


def close_glyph(u, v):
    # A door ajar with an arrow leaving it: dark frame, red arrow.
    if 0.12 <= u <= 0.58 and 0.08 <= v <= 0.92 and (u < 0.20 or u > 0.50 or v < 0.16 or v > 0.84):
        return (0x40, 0x40, 0x40, 1.0)
    if 0.20 <= u <= 0.50 and 0.16 <= v <= 0.84:
        return (0xC8, 0xA0, 0x60, 1.0)
    d = min(segment_distance(u, v, 0.50, 0.50, 0.92, 0.50), segment_distance(u, v, 0.92, 0.50, 0.76, 0.34),
            segment_distance(u, v, 0.92, 0.50, 0.76, 0.66))
    return (0xD0, 0x20, 0x20, 1.0) if d < 0.07 else None


def program_icon(u, v):
    # Two linked rings, the school's blue and the timetable's orange.
    for cx, colour in ((0.38, (0x2A, 0x5C, 0xAA)), (0.62, (0xF0, 0x90, 0x20))):
        r = math.hypot(u - cx, v - 0.5)
        if abs(r - 0.26) < 0.075:
            return colour + (1.0,)
    return None


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    data = b""
    offset = 6 + 16 * len(images)
    for size, rows in images:
        pixels = b""
        for row in reversed(rows):  # bottom-up
            for r, g, b, a in row:
                pixels += struct.pack("<BBBB", round(b), round(g), round(r), round(a * 255))
        mask_row = ((size + 31) // 32) * 4
        mask = b"\0" * (mask_row * size)
        bitmap = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
        image = bitmap + pixels + mask
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        data += image
        offset += len(image)
    return header + entries + data


for name, shade, sizes in (("ok", ok_glyph, (16, 20, 24, 32)), ("close", close_glyph, (16, 20, 24, 32)),
                           ("enlazio", program_icon, (16, 32, 48))):
    with open(os.path.join(HERE, name + ".ico"), "wb") as out:
        out.write(ico([(size, render(size, shade)) for size in sizes]))
