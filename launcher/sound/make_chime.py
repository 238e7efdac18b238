#!/usr/bin/env python3
"""Writes the launcher's completion sound: a soft two-note chime.

The format is fixed by the program's resource: PCM, mono, 8 bits a sample,
11 025 samples a second, 32 768 bytes of samples (about 3 seconds). The sound
is computed, not recorded, so every build makes the same bytes.

Usage: make_chime.py OUTPUT.wav
"""
import math
import struct
import sys

RATE = 11025
SAMPLES = 32768

# Two bell strikes a major third apart (G5, then E5 a quarter second later),
# each with a few inharmonic partials as a small bell has, decaying away.
STRIKES = [(0.00, 783.99), (0.25, 659.26)]
PARTIALS = [(1.0, 1.00, 1.6), (2.0, 0.35, 2.6), (3.01, 0.14, 3.8), (4.17, 0.06, 5.0)]
VOLUME = 0.42  # peak share of full scale, leaving headroom for the sum


def sample(t):
    value = 0.0
    for start, frequency in STRIKES:
        age = t - start
        if age < 0:
            continue
        attack = min(1.0, age / 0.004)  # a few milliseconds, so it does not click
        for ratio, level, decay in PARTIALS:
            value += attack * level * math.exp(-decay * age) * math.sin(
                2 * math.pi * frequency * ratio * age)
    # Fade the tail to silence over the last 0.2 s.
    remaining = SAMPLES / RATE - t
    return value * min(1.0, remaining / 0.2)


def main(path):
    data = bytes(
        max(0, min(255, 128 + round(127 * VOLUME * sample(n / RATE))))
        for n in range(SAMPLES))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)  # PCM, mono, 8-bit
    riff = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt \
        + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(riff)) + riff)


if __name__ == "__main__":
    main(sys.argv[1])
