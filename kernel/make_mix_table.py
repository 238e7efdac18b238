#!/usr/bin/env python3
"""Works out, with code of its own, what each part of the application mix
must give from each of its fixed starts, and writes it as
kernel/mix_table.h.

Each part makes its data from a start as the kernel does (SplitMix64 from a
state named by the part, the size and the start), and the answer here is
worked out by plain Python: big integers for the carry chains, an AES
written out from its definition (the S-box from the inverse in GF(2^8)),
CRC32C bit by bit, hashlib's SHA-256, the decompressor's data as its
generators make them, the gathers and permutes element by element, and the
number-theoretic transform by recursion from its definition. Nothing of the
kernel's code is used.

Usage: make_mix_table.py > kernel/mix_table.h
"""
import hashlib
import struct
import sys

MASK32 = (1 << 32) - 1
MASK64 = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15
SEED_STEP = 0xD1B54A32D192ED03
MIX_FIRST = 0xBF58476D1CE4E5B9
MIX_SECOND = 0x94D049BB133111EB
FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3
DIGEST_LANES = 8
STARTS = 8

# The parts in the kernel's order, each with its sizes (what a size is
# differs by part).
CARRY_WORDS = [256, 1024, 2048]
AES_BYTES = [4096]
CRC_BYTES = [4096, 65536]
SHA_BYTES = [1024, 4096]
LZ_KINDS = ["text", "binary", "runs"]
LZ_BYTES = 16384
GATHER_TABLE = 65536
GATHER_INDICES = 16384
NTT_LENGTHS = [1024, 4096]
NTT_PRIME = 998244353  # 119 * 2^23 + 1
NTT_ROOT = 3
NTT_WIDE_PRIME = 0  # found below: the largest k * 2^32 + 1 under 2^50 that is a prime
NTT_WIDE_ROOT = 0

# A short dictionary for the text-like data.
WORDS = [
    b"der", b"die", b"und", b"in", b"den", b"von", b"zu", b"das", b"mit", b"sich", b"des",
    b"auf", b"nicht", b"eine", b"als", b"auch", b"es", b"an", b"werden", b"aus", b"er",
    b"hat", b"dass", b"sie", b"nach", b"wird", b"bei", b"einer", b"um", b"am", b"sind",
    b"noch", b"wie", b"einem", b"core", b"clock", b"load", b"voltage", b"thread", b"cache",
    b"memory", b"stable", b"offset", b"curve", b"boost", b"fan", b"heat", b"power", b"test",
    b"pass", b"fail", b"error", b"kernel", b"window", b"minute", b"second", b"state",
    b"Takt", b"Kern", b"Fehler", b"Lauf", b"Last", b"Speicher", b"Bericht",
]
assert len(WORDS) == 64


class Rng:
    """SplitMix64, as the kernel steps it."""

    def __init__(self, state):
        self.state = state & MASK64

    def next(self):
        self.state = (self.state + GOLDEN) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * MIX_FIRST) & MASK64
        z = ((z ^ (z >> 27)) * MIX_SECOND) & MASK64
        return z ^ (z >> 31)


def start_rng(part, size, start):
    """The generator of a part's data at a size from one of its starts."""
    return Rng((((part + 1) << 16) | (size << 8) | (start + 1)) * SEED_STEP)


def digest(words):
    """FNV-1a over 64-bit words in DIGEST_LANES interleaved lanes, then over
    the lanes."""
    lanes = [FNV_OFFSET] * DIGEST_LANES
    for k, word in enumerate(words):
        lane = k % DIGEST_LANES
        lanes[lane] = ((lanes[lane] ^ word) * FNV_PRIME) & MASK64
    h = FNV_OFFSET
    for lane in lanes:
        h = ((h ^ lane) * FNV_PRIME) & MASK64
    return h


def words_of(data):
    assert len(data) % 8 == 0
    return list(struct.unpack(f"<{len(data) // 8}Q", data))


def bytes_of(words):
    return struct.pack(f"<{len(words)}Q", *words)


# --- carry chains: big integers ---------------------------------------------

def carry_answer(size, start):
    words = CARRY_WORDS[size]
    rng = start_rng(0, size, start)
    a = [rng.next() for _ in range(words)]
    b = [rng.next() for _ in range(words)]
    product = int.from_bytes(bytes_of(a), "little") * int.from_bytes(bytes_of(b), "little")
    return digest(words_of(product.to_bytes(16 * words, "little")))


# --- AES-128 from its definition ----------------------------------------------

def gf_mul(a, b):
    result = 0
    while b:
        if b & 1:
            result ^= a
        a = (a << 1) ^ (0x11B if a & 0x80 else 0)
        b >>= 1
    return result


def make_sbox():
    sbox = []
    for x in range(256):
        inverse = next((y for y in range(1, 256) if gf_mul(x, y) == 1), 0) if x else 0
        s = inverse
        for shift in range(1, 5):
            s ^= ((inverse << shift) | (inverse >> (8 - shift))) & 0xFF
        sbox.append(s ^ 0x63)
    return sbox


SBOX = make_sbox()


def expand_key(key):
    rounds = [list(key[i:i + 4]) for i in range(0, 16, 4)]
    rcon = 1
    for i in range(4, 44):
        word = list(rounds[i - 1])
        if i % 4 == 0:
            word = word[1:] + word[:1]
            word = [SBOX[b] for b in word]
            word[0] ^= rcon
            rcon = gf_mul(rcon, 2)
        rounds.append([x ^ y for x, y in zip(word, rounds[i - 4])])
    return [sum(rounds[4 * r:4 * r + 4], []) for r in range(11)]


def aes_block(keys, block):
    state = [b ^ k for b, k in zip(block, keys[0])]
    for r in range(1, 11):
        state = [SBOX[b] for b in state]
        # Column-major state: byte 4*c + row; rows shift left by their number.
        state = [state[4 * ((c + row) % 4) + row] for c in range(4) for row in range(4)]
        if r < 10:
            mixed = []
            for c in range(4):
                a = state[4 * c:4 * c + 4]
                mixed += [
                    gf_mul(a[0], 2) ^ gf_mul(a[1], 3) ^ a[2] ^ a[3],
                    a[0] ^ gf_mul(a[1], 2) ^ gf_mul(a[2], 3) ^ a[3],
                    a[0] ^ a[1] ^ gf_mul(a[2], 2) ^ gf_mul(a[3], 3),
                    gf_mul(a[0], 3) ^ a[1] ^ a[2] ^ gf_mul(a[3], 2),
                ]
            state = mixed
        state = [b ^ k for b, k in zip(state, keys[r])]
    return bytes(state)


# FIPS 197's example of AES-128.
assert aes_block(expand_key(bytes.fromhex("000102030405060708090a0b0c0d0e0f")),
                 bytes.fromhex("00112233445566778899aabbccddeeff")).hex() == \
    "69c4e0d86a7b0430d8cdb78070b4c55a"


def aes_answer(size, start):
    length = AES_BYTES[size]
    rng = start_rng(1, size, start)
    key = bytes_of([rng.next(), rng.next()])
    nonce = rng.next()
    plain = bytes_of([rng.next() for _ in range(length // 8)])
    keys = expand_key(key)
    cipher = bytearray()
    for i in range(length // 16):
        stream = aes_block(keys, struct.pack("<QQ", nonce, i))
        cipher += bytes(p ^ s for p, s in zip(plain[16 * i:16 * i + 16], stream))
    return digest(words_of(bytes(cipher)))


# --- CRC32C bit by bit --------------------------------------------------------

def crc32c(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


assert crc32c(b"123456789") == 0xE3069283


def crc_answer(size, start):
    rng = start_rng(2, size, start)
    return crc32c(bytes_of([rng.next() for _ in range(CRC_BYTES[size] // 8)]))


# --- SHA-256 by hashlib -------------------------------------------------------

def sha_answer(size, start):
    rng = start_rng(3, size, start)
    message = bytes_of([rng.next() for _ in range(SHA_BYTES[size] // 8)])
    return digest(words_of(hashlib.sha256(message).digest()))


# --- the decompressor's data --------------------------------------------------

def lz_text(rng):
    out = bytearray()
    while len(out) < LZ_BYTES:
        r = rng.next()
        out += WORDS[r & 63]
        separator = (r >> 10) & 31
        out += b".\n" if separator == 0 else b", " if separator == 1 else b" "
    return bytes(out[:LZ_BYTES])


def lz_binary(rng):
    out = bytearray()
    record = 0
    while len(out) < LZ_BYTES:
        r = rng.next()
        out += struct.pack("<IHHII", record, r & 7, ((r >> 3) & 3) << 4, (r >> 8) % 1000,
                           (0x5F000000 + record * 7 + (r >> 20) % 3) & MASK32)
        record += 1
    return bytes(out[:LZ_BYTES])


def lz_runs(rng):
    out = bytearray()
    while len(out) < LZ_BYTES:
        r = rng.next()
        if r & 7 == 0:
            out += bytes_of([rng.next(), rng.next()])
        else:
            value = [0x00, 0xFF, 0x20, (r >> 8) & 0xFF][(r >> 3) & 3]
            out += bytes([value]) * ((r >> 16) % 200 + 1)
    return bytes(out[:LZ_BYTES])


def lz_data(kind, start):
    rng = start_rng(4, kind, start)
    return [lz_text, lz_binary, lz_runs][kind](rng)


def lz_answer(kind, start):
    return digest(words_of(lz_data(kind, start)))


# --- gathers and permutes, element by element -----------------------------------

def shuffled(rng, count):
    order = list(range(count))
    for j in range(count - 1, 0, -1):
        k = rng.next() % (j + 1)
        order[j], order[k] = order[k], order[j]
    return order


def gather_answer(size, start):
    rng = start_rng(5, size, start)
    table = []
    for _ in range(GATHER_TABLE // 2):
        r = rng.next()
        table += [r & MASK32, r >> 32]
    indices = []
    for _ in range(GATHER_INDICES // 4):
        r = rng.next()
        indices += [(r >> (16 * k)) & 0xFFFF for k in range(4)]
    dwords = shuffled(rng, 8)
    bytes_in_lane = shuffled(rng, 16)
    sums = [0] * 8
    xors = [0] * 8
    for group in range(GATHER_INDICES // 8):
        gathered = [table[indices[8 * group + j]] ^ (8 * group + j) for j in range(8)]
        permuted = struct.pack("<8I", *[gathered[dwords[j]] for j in range(8)])
        shuffled_bytes = bytes(permuted[16 * (b // 16) + bytes_in_lane[b % 16]] for b in range(32))
        for k, word in enumerate(struct.unpack("<8I", shuffled_bytes)):
            sums[k] = (sums[k] + word) & MASK32
            turn = group & 31
            xors[k] ^= ((word << turn) | (word >> (32 - turn))) & MASK32 if turn else word
    return digest([sums[k] | xors[k] << 32 for k in range(8)])


# --- the number-theoretic transform by recursion ---------------------------------

def is_prime(n):
    if n < 2:
        return False
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    for a in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def primitive_root(p):
    factors, n, f = [], p - 1, 2
    while f * f <= n:
        if n % f == 0:
            factors.append(f)
            while n % f == 0:
                n //= f
        f += 1
    if n > 1:
        factors.append(n)
    return next(g for g in range(2, p) if all(pow(g, (p - 1) // q, p) != 1 for q in factors))


def find_wide_prime():
    k = ((1 << 50) - 1) >> 32
    while not is_prime(k * (1 << 32) + 1):
        k -= 1
    p = k * (1 << 32) + 1
    return p, primitive_root(p)


NTT_WIDE_PRIME, NTT_WIDE_ROOT = find_wide_prime()
assert primitive_root(NTT_PRIME) == NTT_ROOT


def dft(values, root, p):
    """The transform by the even and odd halves' transforms, in natural order."""
    n = len(values)
    if n == 1:
        return list(values)
    even = dft(values[0::2], root * root % p, p)
    odd = dft(values[1::2], root * root % p, p)
    out = [0] * n
    w = 1
    for k in range(n // 2):
        t = w * odd[k] % p
        out[k] = (even[k] + t) % p
        out[k + n // 2] = (even[k] - t) % p
        w = w * root % p
    return out


def bit_reversed(k, bits):
    return int(format(k, f"0{bits}b")[::-1], 2)


def ntt_values(size, start, wide):
    n = NTT_LENGTHS[size]
    p = NTT_WIDE_PRIME if wide else NTT_PRIME
    rng = start_rng(7 if wide else 6, size, start)
    return [rng.next() % p for _ in range(n)], p


def ntt_answer(size, start, wide):
    values, p = ntt_values(size, start, wide)
    n = len(values)
    root = pow(NTT_WIDE_ROOT if wide else NTT_ROOT, (p - 1) // n, p)
    natural = dft(values, root, p)
    bits = n.bit_length() - 1
    out = [0] * n
    for k in range(n):
        out[bit_reversed(k, bits)] = natural[k]
    if wide:
        return digest(out)
    return digest([out[2 * i] | out[2 * i + 1] << 32 for i in range(n // 2)])


def main():
    parts = [
        ("kCarry", "carry chains: the product of two numbers of this many words",
         CARRY_WORDS, carry_answer),
        ("kAes", "AES-128 in CTR mode: this many bytes", AES_BYTES, aes_answer),
        ("kCrc", "CRC32C of this many bytes (the CRC itself)", CRC_BYTES, crc_answer),
        ("kSha", "SHA-256 of a message of this many bytes", SHA_BYTES, sha_answer),
        ("kLz", "the decompressor's data: text, binary records, runs",
         list(range(len(LZ_KINDS))), lz_answer),
        ("kGather", "gathers and permutes over the table", [GATHER_INDICES], gather_answer),
        ("kNtt", "the transform modulo the 32-bit prime: this many points",
         NTT_LENGTHS, lambda size, start: ntt_answer(size, start, False)),
        ("kNttWide", "the transform modulo the 50-bit prime: this many points",
         NTT_LENGTHS, lambda size, start: ntt_answer(size, start, True)),
    ]
    out = sys.stdout
    out.write("#pragma once\n\n")
    out.write("// Made by make_mix_table.py: what each part of the application mix must\n")
    out.write("// give from each of its fixed starts, worked out by plain Python. Do not\n")
    out.write("// edit.\n\n")
    out.write("#include <cstdint>\n\n")
    out.write("namespace load::mix_table {\n\n")
    out.write(f"inline constexpr int kStarts = {STARTS};\n")
    out.write(f"inline constexpr int kDigestLanes = {DIGEST_LANES};\n")
    out.write(f"inline constexpr std::uint64_t kGolden = 0x{GOLDEN:016X}ULL;\n")
    out.write(f"inline constexpr std::uint64_t kSeedStep = 0x{SEED_STEP:016X}ULL;\n")
    out.write(f"inline constexpr std::uint64_t kMixFirst = 0x{MIX_FIRST:016X}ULL;\n")
    out.write(f"inline constexpr std::uint64_t kMixSecond = 0x{MIX_SECOND:016X}ULL;\n")
    out.write(f"inline constexpr std::uint64_t kFnvOffset = 0x{FNV_OFFSET:016X}ULL;\n")
    out.write(f"inline constexpr std::uint64_t kFnvPrime = 0x{FNV_PRIME:016X}ULL;\n")
    out.write(f"inline constexpr std::uint32_t kNttPrime = {NTT_PRIME};\n")
    out.write(f"inline constexpr std::uint32_t kNttRoot = {NTT_ROOT};\n")
    out.write(f"inline constexpr std::uint64_t kNttWidePrime = {NTT_WIDE_PRIME}ULL;\n")
    out.write(f"inline constexpr std::uint64_t kNttWideRoot = {NTT_WIDE_ROOT}ULL;\n\n")
    out.write("// A size of a part and what each start must give there.\n")
    out.write("struct Size {\n")
    out.write("  std::uint32_t size;\n")
    out.write("  std::uint64_t answers[kStarts];\n")
    out.write("};\n\n")
    for name, comment, sizes, answer in parts:
        out.write(f"// {comment[0].upper() + comment[1:]}.\n")
        out.write(f"inline constexpr Size {name}[] = {{\n")
        for index, size in enumerate(sizes):
            answers = [answer(index, start) for start in range(STARTS)]
            out.write(f"    {{{size},\n     {{")
            for i, a in enumerate(answers):
                sep = "" if i == 0 else (",\n      " if i % 4 == 0 else ", ")
                out.write(f"{sep}0x{a:016X}ULL")
            out.write("}},\n")
        out.write("};\n\n")
    out.write("}  // namespace load::mix_table\n")


if __name__ == "__main__":
    main()
