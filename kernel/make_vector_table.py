#!/usr/bin/env python3
"""Writes vector_table.h: the heavy load's chains and the values they end on.

Each element of the load follows x <- x*x + c from its start value, for
STEPS steps: fused (one rounding, as FMA computes it) for the sets with
FMA, or a rounded multiply and then a rounded add for the sets without.
The values are worked out here with exact rational arithmetic and rounded
to the nearest double, ties to even, as IEEE 754 defines both; so they are
known before any run and do not come from the CPU that is checked.

The constants c lie where x*x + c is chaotic and bounded (|x| < 2): a
difference grows at every step, so a wrong bit shows at the end, and the
data keep changing, as a heavy load's should. (Between them lie windows
where the chain settles into a cycle and a wrong bit fades away, -1.75 to
-1.79 the widest; each chain's Lyapunov exponent is checked to be well
above zero.) Every value on the way is checked to be a normal double (no
zero, no denormal: those run many times slower on some CPUs).

Usage: make_vector_table.py > kernel/vector_table.h
"""
from fractions import Fraction
import math
import struct
import sys

ELEMENTS = 128  # 16 chains of 8 doubles, the widest set's
CONSTANTS = 8   # element e adds CONSTANT[e % 8], which repeats every PERIOD
PERIOD = 4      # so that a set's chains need few registers of constants
STEPS = 8192


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def rounded(exact):
    """The double nearest to a rational, ties to even (Python's int division rounds so)."""
    return exact.numerator / exact.denominator


def is_normal(value):
    return value != 0 and abs(value) >= sys.float_info.min and math.isfinite(value)


def start(element):
    # Spread over (-1.5, 1.5) with every mantissa bit in use.
    fraction = (element * 0.6180339887498949 + 0.1234567) % 1.0
    return float.fromhex((3.0 * fraction - 1.5).hex())


# Chaotic for x*x + c, clear of its windows of cycles.
CHAOTIC = [-1.98531, -1.9612, -1.93173, -1.9017]


def constant(index):
    return CHAOTIC[index]


def lyapunov(x, c):
    """How fast two nearby chains part, per step: above zero, they do."""
    total = 0.0
    for _ in range(STEPS):
        x = x * x + c
        total += math.log(abs(2 * x))
    return total / STEPS


def chain(x, c, fused):
    if lyapunov(x, c) < 0.3:
        raise SystemExit(f"the chain of {x!r} with {c!r} settles: a wrong bit would fade")
    for _ in range(STEPS):
        if fused:
            x = rounded(Fraction(x) * Fraction(x) + Fraction(c))
        else:
            x = x * x + c  # each operation rounded by Python's floats, as IEEE 754 says
        if not is_normal(x):
            raise SystemExit(f"a value left the normal range: {x!r}")
    return x


def main():
    starts = [start(e) for e in range(ELEMENTS)]
    constants = [constant(i % PERIOD) for i in range(CONSTANTS)]
    fused = [chain(starts[e], constants[e % CONSTANTS], True) for e in range(ELEMENTS)]
    separate = [chain(starts[e], constants[e % CONSTANTS], False) for e in range(ELEMENTS)]

    def doubles(values):
        return "\n".join(f"    {v.hex()}," for v in values)

    def patterns(values):
        return "\n".join(f"    0x{bits(v):016X}ULL," for v in values)

    sys.stdout.write(f"""#pragma once

// Made by make_vector_table.py; do not edit. The heavy load's chains: each
// element runs x <- x*x + c from its start value for kSteps steps, and must
// end on the value below, bit for bit.

#include <cstdint>

// clang-format off
namespace load::table {{

inline constexpr int kElements = {ELEMENTS};
inline constexpr int kConstants = {CONSTANTS};
inline constexpr int kConstantPeriod = {PERIOD};
inline constexpr int kSteps = {STEPS};

alignas(64) inline constexpr double kStart[kElements] = {{
{doubles(starts)}
}};

// Element e adds kConstant[e % kConstants]; they repeat every kConstantPeriod.
alignas(64) inline constexpr double kConstant[kConstants] = {{
{doubles(constants)}
}};

// Where each element ends, as fused multiply-adds compute it.
inline constexpr std::uint64_t kFusedEnd[kElements] = {{
{patterns(fused)}
}};

// Where each element ends, with the multiply and the add each rounded.
inline constexpr std::uint64_t kSeparateEnd[kElements] = {{
{patterns(separate)}
}};

}}  // namespace load::table
// clang-format on
""")


if __name__ == "__main__":
    main()
