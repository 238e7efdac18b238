#!/usr/bin/env python3
"""Works out, by exact big-integer arithmetic, where the FFT load's
squarings must end for each length and each of its starts, and writes them
as kernel/fft_table.h.

At length n the kernel squares a number of n digits of `bits` bits modulo
2^(n*bits) + 1 again and again, from one of SEEDS starts it makes of its
digits (the same formula here), and after `squarings` squarings compares a
hash of the result with the one written here; then it takes the next start.
The result here is start^(2^squarings) modulo 2^(n*bits) + 1, squared and
reduced with plain integers: nothing of the kernel's FFT, its digits or its
carries is used. With gmpy2 (Debian's python3-gmpy2, for /usr/bin/python3)
the longest lengths take seconds each; with Python's own integers, minutes.

Usage: make_fft_table.py > kernel/fft_table.h
"""
import sys

try:
    import gmpy2

    def integer(value):
        return gmpy2.mpz(value)
except ImportError:
    def integer(value):
        return value

# length (digits), bits a digit, squarings before the check. The bits keep
# the worst rounding error well below the 0.40 the check allows, and make
# 2^bits + 1 or 2^bits - 1 a prime, the modulus of the check that the
# carries keep the number's value; the squarings keep a round a fraction
# of a second long.
SIZES = [
    (256, 17, 512),
    (512, 17, 512),
    (1024, 17, 256),
    (2048, 17, 256),
    (4096, 17, 256),
    (8192, 17, 128),
    (16384, 17, 128),
    (32768, 16, 64),
    (65536, 16, 32),
    (131072, 16, 16),
    (262144, 16, 16),
    (524288, 16, 16),
    (1048576, 16, 16),
    (2097152, 16, 16),
]
SEEDS = 8
HASH_LANES = 8

MASK64 = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15
SEED_STEP = 0xD1B54A32D192ED03
MIX_FIRST = 0xBF58476D1CE4E5B9
MIX_SECOND = 0x94D049BB133111EB
FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3


def mixed(x):
    """SplitMix64's finish: every bit of x spread over all of the result."""
    x = ((x ^ (x >> 30)) * MIX_FIRST) & MASK64
    x = ((x ^ (x >> 27)) * MIX_SECOND) & MASK64
    return x ^ (x >> 31)


def start_digit(k, length, bits, seed):
    """The start's digit k, as the kernel makes it: the top bits of a Weyl
    sequence's step, mixed, so that the start is as random as the numbers
    its squarings give (a plain Weyl sequence squares to outputs hundreds
    of times larger)."""
    return mixed((k * GOLDEN + (seed + 1) * SEED_STEP + length) & MASK64) >> (64 - bits)


def start_value(length, bits, seed):
    """The start as one integer: its digits, lowest first."""
    text = "".join(format(start_digit(k, length, bits, seed), f"0{bits}b")
                   for k in range(length - 1, -1, -1))
    return integer(int(text, 2))


def digits_of(value, length, bits):
    """The value's n digits, lowest first, and its top bit (2^(n*bits) itself)."""
    total = length * bits
    text = format(int(value), "b").zfill(total + 1)
    top = int(text[0])
    body = text[1:]
    return [int(body[total - (k + 1) * bits:total - k * bits], 2) for k in range(length)], top


def digits_hash(value, length, bits):
    """FNV-1a over the value's digits in HASH_LANES interleaved lanes (digit k
    in lane k mod HASH_LANES), then over the lanes' hashes, then its top bit."""
    digits, top = digits_of(value, length, bits)
    lanes = [FNV_OFFSET] * HASH_LANES
    for k, digit in enumerate(digits):
        lane = k % HASH_LANES
        lanes[lane] = ((lanes[lane] ^ digit) * FNV_PRIME) & MASK64
    h = FNV_OFFSET
    for lane in lanes:
        h = ((h ^ lane) * FNV_PRIME) & MASK64
    return ((h ^ top) * FNV_PRIME) & MASK64


def squared(value, squarings, bits_total):
    """value^(2^squarings) modulo 2^bits_total + 1: 2^bits_total is -1."""
    modulus = integer((1 << bits_total) + 1)
    mask = integer((1 << bits_total) - 1)
    for _ in range(squarings):
        value = value * value
        value = (value & mask) - (value >> bits_total)
        if value < 0:
            value += modulus
    return value


def main():
    out = sys.stdout
    out.write("#pragma once\n\n")
    out.write("// Made by make_fft_table.py: where the FFT load's squarings must end at\n")
    out.write("// each length from each of its starts, worked out by exact big-integer\n")
    out.write("// arithmetic. Do not edit.\n\n")
    out.write("#include <cstdint>\n\n")
    out.write("namespace load::fft_table {\n\n")
    out.write(f"inline constexpr int kSeeds = {SEEDS};\n")
    out.write(f"inline constexpr int kHashLanes = {HASH_LANES};\n")
    out.write(f"inline constexpr std::uint64_t kGolden = 0x{GOLDEN:016X}ULL;\n")
    out.write(f"inline constexpr std::uint64_t kSeedStep = 0x{SEED_STEP:016X}ULL;\n")
    out.write(f"inline constexpr std::uint64_t kMixFirst = 0x{MIX_FIRST:016X}ULL;\n")
    out.write(f"inline constexpr std::uint64_t kMixSecond = 0x{MIX_SECOND:016X}ULL;\n\n")
    out.write("struct Size {\n")
    out.write("  std::uint32_t length;            // digits\n")
    out.write("  int bits;                        // a digit\n")
    out.write("  int squarings;                   // from a start to the check\n")
    out.write("  std::uint64_t hashes[kSeeds];    // of the result's digits, from each start\n")
    out.write("};\n\n")
    out.write("inline constexpr Size kSizes[] = {\n")
    for length, bits, squarings in SIZES:
        hashes = []
        for seed in range(SEEDS):
            result = squared(start_value(length, bits, seed), squarings, length * bits)
            hashes.append(f"0x{digits_hash(result, length, bits):016X}ULL")
        out.write(f"    {{{length}, {bits}, {squarings},\n")
        for row in range(0, SEEDS, 4):
            out.write(("     {" if row == 0 else "      ") + ", ".join(hashes[row:row + 4])
                      + ("}},\n" if row + 4 >= SEEDS else ",\n"))
        out.flush()
    out.write("};\n\n")
    out.write("}  // namespace load::fft_table\n")


if __name__ == "__main__":
    main()
