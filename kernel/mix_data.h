#pragma once

// The application mix's data and its fingerprints: the generator every part
// makes its data with (SplitMix64), the states that name a part's fixed
// starts, and the digest its known answers are taken of. make_mix_table.py
// works with the same. Portable: no platform headers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "mix_table.h"

namespace load::mix {

// SplitMix64: each step a new 64-bit word.
class Rng {
 public:
  explicit Rng(std::uint64_t state) : state_(state) {}
  std::uint64_t Next() {
    state_ += mix_table::kGolden;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * mix_table::kMixFirst;
    z = (z ^ (z >> 27)) * mix_table::kMixSecond;
    return z ^ (z >> 31);
  }
  // A whole number below `bound` (a little biased where `bound` is no power
  // of two, as the table's script has it too).
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }
  void Fill(std::span<std::uint64_t> words) {
    for (auto& word : words) word = Next();
  }

 private:
  std::uint64_t state_;
};

// The generator of a part's data at one of its sizes from one of its fixed
// starts: `part` as the table numbers it (mix_table's order).
inline Rng StartRng(std::uint32_t part, std::uint32_t size, std::uint32_t start) {
  return Rng((std::uint64_t{part + 1} << 16 | std::uint64_t{size} << 8 | (start + 1)) *
             mix_table::kSeedStep);
}

// The table's numbers of the parts' data.
enum class Data : std::uint32_t { Carry, Aes, Crc, Sha, Lz, Gather, Ntt, NttWide };
inline Rng StartRng(Data part, std::uint32_t size, std::uint32_t start) {
  return StartRng(static_cast<std::uint32_t>(part), size, start);
}

// FNV-1a over 64-bit words in interleaved lanes, then over the lanes.
inline std::uint64_t Digest(std::span<const std::uint64_t> words) {
  std::uint64_t lanes[mix_table::kDigestLanes];
  for (auto& lane : lanes) lane = mix_table::kFnvOffset;
  for (std::size_t k = 0; k < words.size(); ++k) {
    auto& lane = lanes[k % mix_table::kDigestLanes];
    lane = (lane ^ words[k]) * mix_table::kFnvPrime;
  }
  std::uint64_t h = mix_table::kFnvOffset;
  for (const std::uint64_t lane : lanes) h = (h ^ lane) * mix_table::kFnvPrime;
  return h;
}

// The digest of bytes, read as little-endian words (a whole number of them).
inline std::uint64_t DigestOfBytes(std::span<const std::uint8_t> bytes) {
  std::uint64_t lanes[mix_table::kDigestLanes];
  for (auto& lane : lanes) lane = mix_table::kFnvOffset;
  for (std::size_t k = 0; k < bytes.size() / 8; ++k) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + 8 * k, 8);
    auto& lane = lanes[k % mix_table::kDigestLanes];
    lane = (lane ^ word) * mix_table::kFnvPrime;
  }
  std::uint64_t h = mix_table::kFnvOffset;
  for (const std::uint64_t lane : lanes) h = (h ^ lane) * mix_table::kFnvPrime;
  return h;
}

}  // namespace load::mix
