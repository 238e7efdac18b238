#pragma once

// The application mix's gathers and permutes: words gathered from a table
// of 256 KB by random indices, each made unique by its place, permuted as
// dwords and shuffled as bytes within each 16-byte lane (or in one VPERMB),
// and summed and folded by place; checked against the same done element by
// element in scalar code. Portable but for the files of each set.

#include <cstddef>
#include <cstdint>

namespace load::mix::gather {

inline constexpr std::size_t kTable = 65536;  // words
inline constexpr std::size_t kIndices = 16384;

// What a run over groups of eight indices gives: each place's sum and
// fold.
struct Sums {
  std::uint32_t sums[8];
  std::uint32_t folds[8];
};

// The permutation of a round: each group's dwords by `dwords` (out[j] =
// in[dwords[j]]), then each 16-byte lane's bytes by `bytes` (out[b] =
// in[bytes[b]]).
struct Permutation {
  std::uint32_t dwords[8];
  std::uint8_t bytes[16];
};

// `groups` groups of eight words (an even number of them): word j of group
// g is table[indices[8 g + j]] ^ (8 g + j); permuted; summed by place, and
// folded by place, each word turned left by g mod 32 first.
using Run = Sums (*)(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
                     const Permutation& permutation);
Sums RunScalar(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
               const Permutation& permutation);
// The same by one byte permutation a group, composed of the two.
Sums RunComposed(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
                 const Permutation& permutation);
Sums RunAvx2(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
             const Permutation& permutation);
Sums RunAvx512(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
               const Permutation& permutation);
Sums RunVbmi(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
             const Permutation& permutation);

// The byte that the composed permutation takes for output byte `b` of a
// group (0 to 31).
std::uint8_t ComposedByte(const Permutation& permutation, unsigned b);

}  // namespace load::mix::gather
