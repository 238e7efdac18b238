#!/usr/bin/env python3
"""Writes a 16-colour (4 bits a pixel) Windows icon from raw RGBA pixels.

Usage: rgba-to-ico4.py WIDTH HEIGHT IN.rgba OUT.ico
Each pixel takes the nearest colour of the standard 16-colour palette;
pixels less than half opaque become transparent through the AND mask.
"""
import struct
import sys

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def nearest(r, g, b):
    return min(range(16), key=lambda i: sum((c - p) ** 2 for c, p in zip((r, g, b), PALETTE[i])))


def main(width, height, source, target):
    width, height = int(width), int(height)
    with open(source, "rb") as f:
        pixels = f.read()
    assert len(pixels) == width * height * 4, "size does not match the pixels"

    xor_stride = ((width * 4 + 31) // 32) * 4
    and_stride = ((width + 31) // 32) * 4
    xor_rows, and_rows = [], []
    for y in reversed(range(height)):  # DIB rows go bottom-up
        xor_row, and_row = bytearray(xor_stride), bytearray(and_stride)
        for x in range(width):
            r, g, b, a = pixels[(y * width + x) * 4:(y * width + x) * 4 + 4]
            index = nearest(r, g, b) if a >= 128 else 0
            xor_row[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if a < 128:
                and_row[x // 8] |= 0x80 >> (x % 8)
        xor_rows.append(bytes(xor_row))
        and_rows.append(bytes(and_row))

    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0,
                         len(xor_rows) * xor_stride + len(and_rows) * and_stride, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 6 + 16)
    with open(target, "wb") as f:
        f.write(directory + image)


if __name__ == "__main__":
    main(*sys.argv[1:])
