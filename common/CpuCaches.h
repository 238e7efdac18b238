#pragma once

// The data caches of a logical CPU as CPUID describes them, level by level,
// and what of them a kernel may count on. Windows' cache records say more
// (which CPUs share each cache); CPUID is what a program reads where they
// say nothing. Portable: no platform headers.

#include <array>
#include <cstdint>

namespace cpucaches {

// A level's data (or unified) cache: its size, and how many logical CPUs
// share one (at most; CPUID gives the room for them, not the count).
struct Level {
  std::uint64_t bytes = 0;
  std::uint32_t sharedBy = 0;
};

// Levels 1 to 4, by their number less one; a level CPUID does not name is
// empty.
using Levels = std::array<Level, 4>;

// What a kernel may count on of the first three levels: its share of each
// cache, in bytes, the cache's size divided among the kernels it serves; 0
// where nothing is known.
using Shares = std::array<std::uint64_t, 3>;

// The caches CPUID describes, from leaf 4 (Intel) or leaf 0x8000001D (AMD,
// Hygon); where AMD's leaf names none (some virtual machines), from its
// older leaves 0x80000005 and 0x80000006, which give the sizes alone.
// `cpuid(leaf, subleaf)` gives EAX, EBX, ECX, EDX.
template <typename Cpuid>
Levels FromCpuid(Cpuid cpuid) {
  Levels levels{};
  const auto vendor = cpuid(0, 0);
  // "AuthenticAMD", "HygonGenuine": the same leaves under the extended range.
  const bool amd = vendor[1] == 0x68747541 || vendor[1] == 0x6F677948;
  const std::uint32_t leaf = amd ? 0x8000001D : 4;
  const std::uint32_t highestExtended = cpuid(0x80000000, 0)[0];
  const std::uint32_t highest = amd ? highestExtended : vendor[0];
  bool found = false;
  for (std::uint32_t subleaf = 0; highest >= leaf && subleaf < 16; ++subleaf) {
    const auto r = cpuid(leaf, subleaf);
    const std::uint32_t type = r[0] & 0x1F;  // 0: no more caches; 2: instructions only
    if (type == 0) break;
    if (type == 2) continue;
    const std::uint32_t level = (r[0] >> 5) & 0x7;
    if (level < 1 || level > levels.size()) continue;
    // Ways × partitions × line size × sets, each given less one.
    levels[level - 1] = {std::uint64_t{((r[1] >> 22) & 0x3FF) + 1} * (((r[1] >> 12) & 0x3FF) + 1) *
                             ((r[1] & 0xFFF) + 1) * (std::uint64_t{r[2]} + 1),
                         ((r[0] >> 14) & 0xFFF) + 1};
    found = true;
  }
  if (found) return levels;
  if (amd && highestExtended >= 0x80000006) {
    levels[0].bytes = std::uint64_t{cpuid(0x80000005, 0)[2] >> 24} << 10;
    const auto l2l3 = cpuid(0x80000006, 0);
    levels[1].bytes = std::uint64_t{l2l3[2] >> 16} << 10;
    levels[2].bytes = std::uint64_t{l2l3[3] >> 18} << 19;
  }
  return levels;
}

}  // namespace cpucaches
