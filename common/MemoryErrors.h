#pragma once

// The wrong words the memory load counts as it goes on: how many in all and
// by pattern, by bit and by byte lane, and how many read right a second
// time, from the RAM past the caches (wrong on the read path: the memory
// controller, a timing) or wrong again (stored wrong: the cells). Kept by
// each kernel, told through its channel, summed by the launcher. Portable:
// no platform headers.

#include <array>
#include <cstdint>

#include "MemoryPattern.h"

namespace memoryerrors {

// How many of a kernel's first wrong words it tells in full.
inline constexpr std::size_t kFirstWords = 16;

struct Tally {
  std::uint64_t words = 0;
  std::array<std::uint64_t, memorypattern::kPatterns> byPattern{};
  // A wrong word counts once for each bit it has wrong, and once for each
  // byte lane (bits 0-7 lane 0, ..., 56-63 lane 7) in which it has any.
  std::array<std::uint64_t, 64> byBit{};
  std::array<std::uint64_t, 8> byLane{};
  std::uint64_t readRightAgain = 0;
  std::uint64_t storedWrong = 0;

  void Add(std::uint64_t expected, std::uint64_t read, std::uint64_t reread,
           memorypattern::Pattern pattern) {
    ++words;
    ++byPattern[static_cast<std::size_t>(pattern) % byPattern.size()];
    const std::uint64_t wrong = expected ^ read;
    for (std::size_t bit = 0; bit < 64; ++bit) {
      if (((wrong >> bit) & 1U) != 0) ++byBit[bit];
    }
    for (std::size_t lane = 0; lane < 8; ++lane) {
      if (((wrong >> (lane * 8)) & 0xFFU) != 0) ++byLane[lane];
    }
    ++(reread == expected ? readRightAgain : storedWrong);
  }

  Tally& operator+=(const Tally& other) {
    words += other.words;
    for (std::size_t i = 0; i < byPattern.size(); ++i) byPattern[i] += other.byPattern[i];
    for (std::size_t i = 0; i < byBit.size(); ++i) byBit[i] += other.byBit[i];
    for (std::size_t i = 0; i < byLane.size(); ++i) byLane[i] += other.byLane[i];
    readRightAgain += other.readRightAgain;
    storedWrong += other.storedWrong;
    return *this;
  }

  bool operator==(const Tally&) const = default;
};

}  // namespace memoryerrors
