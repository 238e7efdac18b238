#!/usr/bin/env python3
"""Writes a Windows icon file holding several images of the program's icon.

Usage: make-ico.py OUT.ico IMAGE...
Each IMAGE is one of
  4:SIZE:IN.rgba    SIZE x SIZE in the standard 16 colours (4 bits a pixel)
  32:SIZE:IN.rgba   SIZE x SIZE in true colour with alpha (32 bits a pixel)
  png:SIZE:IN.png   SIZE x SIZE stored as PNG (the usual form for 256 x 256)
where IN.rgba holds raw RGBA pixels, row by row from the top. In the
16-colour image each pixel takes the nearest colour of the palette, and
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


def read_rgba(path, size):
    with open(path, "rb") as f:
        pixels = f.read()
    assert len(pixels) == size * size * 4, f"{path}: size does not match the pixels"
    return pixels


def and_mask(pixels, size):
    """The AND mask's rows, bottom-up: a set bit is a transparent pixel."""
    stride = ((size + 31) // 32) * 4
    rows = []
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            if pixels[(y * size + x) * 4 + 3] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    return b"".join(rows)


def dib(size, bits, palette, xor, mask):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(xor) + len(mask),
                         0, 0, len(palette) // 4, 0)
    return header + palette + xor + mask


def sixteen_colours(pixels, size):
    stride = ((size * 4 + 31) // 32) * 4
    rows = []
    for y in reversed(range(size)):  # DIB rows go bottom-up
        row = bytearray(stride)
        for x in range(size):
            r, g, b, a = pixels[(y * size + x) * 4:(y * size + x) * 4 + 4]
            index = nearest(r, g, b) if a >= 128 else 0
            row[x // 2] |= index << (4 if x % 2 == 0 else 0)
        rows.append(bytes(row))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return dib(size, 4, palette, b"".join(rows), and_mask(pixels, size)), 16, 4


def true_colour(pixels, size):
    rows = []
    for y in reversed(range(size)):
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixels[(y * size + x) * 4:(y * size + x) * 4 + 4]
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    return dib(size, 32, b"", b"".join(rows), and_mask(pixels, size)), 0, 32


def main(target, *specs):
    images = []
    for spec in specs:
        kind, size, path = spec.split(":", 2)
        size = int(size)
        if kind == "png":
            with open(path, "rb") as f:
                images.append((size, f.read(), 0, 32))
        elif kind == "4":
            images.append((size,) + sixteen_colours(read_rgba(path, size), size))
        else:
            images.append((size,) + true_colour(read_rgba(path, size), size))

    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data, colours, bits in images:
        # A size of 256 is written as 0.
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits,
                                 len(data), offset)
        offset += len(data)
    with open(target, "wb") as f:
        f.write(directory + b"".join(data for _, data, _, _ in images))


if __name__ == "__main__":
    main(*sys.argv[1:])
