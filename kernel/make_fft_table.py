#!/usr/bin/env python3
"""Works out, by exact big-integer arithmetic, where the FFT load's
squarings must end for each length, and writes them as kernel/fft_table.h.

At length n the kernel squares a number of n digits of `bits` bits modulo
2^(n*bits) + 1 again and again, from a start it makes of its digits (the
same formula here), and after `squarings` squarings compares a hash of the
result with the one written here; then it starts over. The result here is
pow(start, 2^squarings, 2^(n*bits) + 1): nothing of the kernel's FFT is
used. With gmpy2 (Debian's python3-gmpy2) it takes seconds; with Python's
own integers, the longest lengths take minutes.

Usage: make_fft_table.py > kernel/fft_table.h
"""
import sys

try:
    import gmpy2

    def power(base, exponent, modulus):
        return int(gmpy2.powmod(gmpy2.mpz(base), exponent, gmpy2.mpz(modulus)))
except ImportError:
    def power(base, exponent, modulus):
        return pow(base, exponent, modulus)

# length (digits), bits a digit, squarings before the check. The bits keep
# the worst rounding error below 0.05 at each length (the check allows
# 0.40); the squarings keep a check a fraction of a second apart.
SIZES = [
    (1024, 18, 256),
    (2048, 18, 256),
    (4096, 18, 128),
    (8192, 17, 128),
    (16384, 17, 64),
    (32768, 16, 64),
    (65536, 16, 32),
    (131072, 16, 16),
    (262144, 16, 16),
]

MASK64 = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15
FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3


def start_digit(k, length, bits):
    """The start's digit k, as the kernel makes it."""
    return ((k * GOLDEN + length) & MASK64) >> (64 - bits)


def digits_hash(value, length, bits):
    """FNV-1a over the value's n digits, lowest first, then its top bit."""
    h = FNV_OFFSET
    digit_mask = (1 << bits) - 1
    for k in range(length):
        h = ((h ^ ((value >> (bits * k)) & digit_mask)) * FNV_PRIME) & MASK64
    return ((h ^ (value >> (bits * length))) * FNV_PRIME) & MASK64


def main():
    out = sys.stdout
    out.write("#pragma once\n\n")
    out.write("// Made by make_fft_table.py: where the FFT load's squarings must end at\n")
    out.write("// each length, worked out by exact big-integer arithmetic. Do not edit.\n\n")
    out.write("#include <cstdint>\n\n")
    out.write("namespace load::fft_table {\n\n")
    out.write("struct Size {\n")
    out.write("  std::uint32_t length;  // digits\n")
    out.write("  int bits;              // a digit\n")
    out.write("  int squarings;         // from the start to the check\n")
    out.write("  std::uint64_t hash;    // of the result's digits\n")
    out.write("};\n\n")
    out.write("inline constexpr Size kSizes[] = {\n")
    for length, bits, squarings in SIZES:
        start = 0
        for k in range(length - 1, -1, -1):
            start = (start << bits) | start_digit(k, length, bits)
        modulus = (1 << (length * bits)) + 1
        result = power(start, 1 << squarings, modulus)
        out.write(f"    {{{length}, {bits}, {squarings}, 0x{digits_hash(result, length, bits):016X}ULL}},\n")
        out.flush()
    out.write("};\n\n")
    out.write("}  // namespace load::fft_table\n")


if __name__ == "__main__":
    main()
