#pragma once

// The words the memory load writes and expects, one definition for the
// portable code and for each vector set's file (memory_sse2.cpp, ...), so
// that what a set writes is what the others would write and what the test
// expects. Header only: the sets' files may include nothing that the linker
// could share between them but these inline functions of plain integer code.

#include <cstddef>
#include <cstdint>

namespace load::words {

// Words worked out and compared at a time (4 KB): small enough for the
// first-level cache.
inline constexpr std::size_t kBlockWords = 512;

// The step from word to word of the random words' counter: odd, so that
// the counter runs through every value, and its bits spread (the golden
// ratio's).
inline constexpr std::uint64_t kStride = 0x9E3779B97F4A7C15ULL;

// The words of a run of the slice, from its first word on. Either a block's
// table turned by a key (the patterns of fixed bits), the run lying within
// one block; or random words, word i of the slice Scramble(key + i * kStride)
// turned by `invert` (0, or every bit).
struct Run {
  enum class Kind : std::uint8_t { Table, Random };
  Kind kind = Kind::Random;
  const std::uint64_t* table = nullptr;  // Table: the table from the run's first word
  std::uint64_t key = 0;
  std::uint64_t invert = 0;
  std::uint64_t index = 0;  // Random: the run's first word's index in the slice
};

// A line is eight words (64 bytes, a cache line of every x86-64 CPU).
inline constexpr std::size_t kLineWords = 8;

// An order of the lines 0 to n - 1 that jumps about the whole slice: a
// bijection of the k-bit numbers (multiplications by odd numbers and shifts
// folded in, each of which maps the k-bit numbers one to one), applied
// again to what falls beyond n until it lands below (fewer than two times
// on average), which keeps it one to one on 0 to n - 1.
struct LineOrder {
  std::uint64_t lines = 0;  // n
  std::uint64_t mask = 0;   // 2^k - 1, the least 2^k at least n
  std::uint64_t a = 1;      // odd
  std::uint64_t b = 0;
  std::uint64_t c = 1;  // odd
  unsigned s1 = 1;
  unsigned s2 = 1;
};

// The lines a run visits in random order, and what it expects and leaves
// there: the random words of `key` turned by `readInvert` are read, turned
// by `writeInvert` written. The lines of the part held aside (the hold) are
// skipped over.
struct LineWalk {
  LineOrder order;
  std::uint64_t holeLine = 0;   // the first line held aside
  std::uint64_t holeLines = 0;  // how many
  std::uint64_t key = 0;
  std::uint64_t readInvert = 0;
  std::uint64_t writeInvert = 0;
};

// The functions have internal linkage: each vector set's file compiles its
// own copy with its own instructions, and the linker can never hand one
// set's copy to the callers of another.
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces)

// A word from a counter: each half of it multiplied by a constant into 64
// bits, which every vector set does in a single instruction (SSE2's
// pmuludq), the products' high bits folded down and carried up. The
// multiplications and the addition carry from bit to bit, so that no two
// counters' words are one exclusive or apart, as they would be with shifts
// and exclusive ors alone.
inline constexpr std::uint64_t kLowFactor = 0xD6E8FEB9;
inline constexpr std::uint64_t kHighFactor = 0x9E3779B1;
constexpr std::uint64_t Scramble(std::uint64_t x) {
  std::uint64_t h = ((x & 0xFFFFFFFFU) * kLowFactor) ^ ((x >> 32) * kHighFactor);
  h ^= h >> 32;
  h += h << 7;
  return h;
}

// A counter-based mix with multiplications, for the keys of a pass and the
// order of its lines: any value from its inputs alone.
constexpr std::uint64_t Mixed(std::uint64_t index, std::uint64_t salt) {
  std::uint64_t z = (index + (salt + 1) * kStride) * 0xBF58476D1CE4E5B9ULL;
  z ^= z >> 29;
  z *= 0x94D049BB133111EBULL;
  return z ^ (z >> 32);
}

// Word `j` of `run`.
constexpr std::uint64_t WordOf(const Run& run, std::size_t j) {
  if (run.kind == Run::Kind::Table) return run.table[j] ^ run.key;
  return Scramble(run.key + (run.index + j) * kStride) ^ run.invert;
}

// The same run, `j` words on.
constexpr Run RunFrom(Run run, std::size_t j) {
  if (run.kind == Run::Kind::Table) {
    run.table += j;
  } else {
    run.index += j;
  }
  return run;
}

// An order of `lines` lines, different for each `salt`.
constexpr LineOrder OrderOf(std::uint64_t lines, std::uint64_t salt) {
  LineOrder order;
  order.lines = lines;
  unsigned bits = 0;
  while (bits < 63 && (std::uint64_t{1} << bits) < lines) ++bits;
  order.mask = (std::uint64_t{1} << bits) - 1;
  order.a = Mixed(1, salt) | 1U;
  order.b = Mixed(2, salt);
  order.c = Mixed(3, salt) | 1U;
  order.s1 = bits / 2 + 1;
  order.s2 = bits / 3 + 1;
  return order;
}

constexpr std::uint64_t OrderStep(const LineOrder& order, std::uint64_t x) {
  x = (x * order.a + order.b) & order.mask;
  x ^= x >> order.s1;
  x = (x * order.c) & order.mask;
  x ^= x >> order.s2;
  return x;
}

// The line `order` visits `i`-th, for i below its lines.
constexpr std::uint64_t LineAt(const LineOrder& order, std::uint64_t i) {
  std::uint64_t x = OrderStep(order, i);
  while (x >= order.lines) x = OrderStep(order, x);
  return x;
}

// Where in the slice the line lies that `walk` visits `i`-th.
constexpr std::uint64_t SliceLineAt(const LineWalk& walk, std::uint64_t i) {
  const std::uint64_t line = LineAt(walk.order, i);
  return line < walk.holeLine ? line : line + walk.holeLines;
}

}  // namespace

}  // namespace load::words
