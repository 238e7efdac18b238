#pragma once

// The application mix's integer transform: a number-theoretic transform,
// forward (natural order in, bit-reversed out) and back (with the 1/n),
// with Montgomery multiplication: modulo 998244353 on 32-bit lanes by
// 32 x 32 -> 64 multiplies (scalar, AVX2, AVX-512), and modulo a 50-bit
// prime on 64-bit lanes by IFMA's VPMADD52LUQ and VPMADD52HUQ. Portable
// but for the files of each set.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace load::mix::ntt {

inline constexpr std::size_t kLongest = 4096;

// Montgomery's constants of a prime p: -1/p and R^2 modulo p (R = 2^32, or
// 2^52 for the wide prime), and the twiddles of each stage: for a stage of
// butterflies `half` apart, entry half + j is the 2 half-th root's j-th
// power in Montgomery form (times R), forward and back.
struct Field32 {
  std::uint32_t p = 0;
  std::uint32_t negInverse = 0;
  std::vector<std::uint32_t> forward, inverse;
  // 1/n times R, for n = 2^k at entry k.
  std::vector<std::uint32_t> scale;
};
struct Field52 {
  std::uint64_t p = 0;
  std::uint64_t negInverse = 0;
  std::vector<std::uint64_t> forward, inverse, scale;
};
const Field32& TheField32();
const Field52& TheField52();

// In place, values below p; n a power of two up to kLongest.
using Transform32 = void (*)(std::uint32_t* a, std::size_t n, const Field32& field);
using Transform52 = void (*)(std::uint64_t* a, std::size_t n, const Field52& field);
void ForwardScalar(std::uint32_t* a, std::size_t n, const Field32& field);
void InverseScalar(std::uint32_t* a, std::size_t n, const Field32& field);
void ForwardAvx2(std::uint32_t* a, std::size_t n, const Field32& field);
void InverseAvx2(std::uint32_t* a, std::size_t n, const Field32& field);
void ForwardAvx512(std::uint32_t* a, std::size_t n, const Field32& field);
void InverseAvx512(std::uint32_t* a, std::size_t n, const Field32& field);
void ForwardWideScalar(std::uint64_t* a, std::size_t n, const Field52& field);
void InverseWideScalar(std::uint64_t* a, std::size_t n, const Field52& field);
void ForwardIfma(std::uint64_t* a, std::size_t n, const Field52& field);
void InverseIfma(std::uint64_t* a, std::size_t n, const Field52& field);

// The stages of butterflies closer than `below` apart, in scalar code (the
// vector ways do the wider ones).
void ForwardStagesBelow(std::uint32_t* a, std::size_t n, const Field32& field, std::size_t below);
void InverseStagesBelow(std::uint32_t* a, std::size_t n, const Field32& field, std::size_t below);
void ForwardWideStagesBelow(std::uint64_t* a, std::size_t n, const Field52& field,
                            std::size_t below);
void InverseWideStagesBelow(std::uint64_t* a, std::size_t n, const Field52& field,
                            std::size_t below);

// A plain scalar transform: each product taken modulo p by division, no
// Montgomery; the benchmark's yardstick.
void ForwardPlain(std::uint32_t* a, std::size_t n, std::uint32_t p, std::uint32_t root);

}  // namespace load::mix::ntt
