#pragma once

// What the FFT load does to its data in each vector set: a file per set
// (fft_sse2.cpp, fft_avx2.cpp, fft_avx512.cpp), each compiled for that set
// alone around one template (fft_set.h), and a table of them chosen once
// the set is known (fft.h). The sets' files see the plan only as plain
// data: an inline function of the library, compiled there with a wider
// set, could be the copy the linker keeps for every caller.

#include <cstddef>
#include <cstdint>

namespace load {

// The prime the sum check works modulo: 7 * 2^20 + 1, so that it has a
// root r of x^n + 1 for every length n up to 2^19 (3 is a generator).
inline constexpr std::uint64_t kFftPrime = 7340033;

// A stage of the transform in memory: radix 2 or 4, its span (the distance
// between the points of a butterfly), and its twiddles (radix 4: w, w^2 and
// w^3 as span real parts then span imaginary parts each; radix 2: w).
struct FftStage {
  int radix = 4;
  std::size_t span = 0;
  const double* twiddles = nullptr;
};

// A length's plan as the sets' code reads it. The data are m = n / 2
// complex numbers, their real parts and their imaginary parts apart:
// z_j = a_j + i a_(j+m) for the n digits a of the number.
struct FftPlanView {
  std::size_t length = 0;  // n, digits
  std::size_t half = 0;    // m
  int bits = 0;            // of a digit
  // The weight of each z_j, zeta^j with zeta^m = i, and its inverse / m.
  const double* weightRe = nullptr;
  const double* weightIm = nullptr;
  const double* unweightRe = nullptr;
  const double* unweightIm = nullptr;
  // The stages in memory, in the order the forward transform takes them.
  const FftStage* stages = nullptr;
  std::size_t stageCount = 0;
  // r^k mod kFftPrime for k < n, where r^n = -1 mod kFftPrime.
  const std::int32_t* powers = nullptr;
};

// The sums the checks compare, as an iteration leaves them.
struct FftSums {
  double worstError = 0;     // the largest distance of an output from its integer
  std::uint64_t input = 0;   // the digits' polynomial at r, mod kFftPrime
  std::uint64_t output = 0;  // the rounded outputs' polynomial at r, mod kFftPrime
};

// The doubles the carries of a length of n digits need.
constexpr std::size_t FftCarryRoom(std::size_t length) { return 2 * length + 32; }

struct FftOps {
  // The input's sum at r, then the weights and the forward transform in
  // memory, in place.
  std::uint64_t (*forward)(const FftPlanView& plan, double* re, double* im);
  // The innermost levels, each point squared, and back.
  void (*middle)(const FftPlanView& plan, double* re, double* im);
  // The inverse transform in memory.
  void (*inverse)(const FftPlanView& plan, double* re, double* im);
  // Unweighted, rounded to integers (their worst distance and their sum at
  // r kept), carried into digits of `bits` bits again; `carries` holds
  // FftCarryRoom(n) doubles for the carries.
  FftSums (*finish)(const FftPlanView& plan, double* re, double* im, double* carries);
};

const FftOps& FftOpsSse2();
const FftOps& FftOpsAvx2();
const FftOps& FftOpsAvx512();

}  // namespace load
