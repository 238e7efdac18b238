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
  // The weight of each z_j, zeta^j s with zeta^m = i and s^3 = 1/m: the
  // forward transform takes it on, the finish its conjugate off, so that
  // one table serves both and the inverse needs no scaling of its own.
  const double* weightRe = nullptr;
  const double* weightIm = nullptr;
  // The stages in memory, in the order the forward transform takes them.
  // The first `topStages` sweep the whole data; the others, and the levels
  // across the vectors, run block by block, each block whole while it is in
  // the first-level cache.
  const FftStage* stages = nullptr;
  std::size_t stageCount = 0;
  std::size_t topStages = 1;
  // The sum check: r^j mod `prime` for j < m, from -prime/2 to prime/2,
  // where r^n = -1; the digits j + m take r^j too, and the sums of the two
  // halves are put together as low + r^m high. Each sum is brought back
  // below the prime every `inputChunk` (forward) or `outputChunk` (finish)
  // steps of a vector, so that every product and sum stays exact.
  const std::int32_t* powers = nullptr;
  double prime = 0;
  double primeInverse = 0;
  std::size_t inputChunk = 1;
  std::size_t outputChunk = 1;
  // The value check: 2^bits + 1 (a digit's weight 2^(bits k) is then
  // (-1)^k: `alternating`) or 2^bits - 1 (it is 1).
  double valueModulus = 0;
  double valueInverse = 0;
  bool alternating = true;
};

// What the forward transform saw of its input, the digits as they were
// loaded: their sums at r (low half, high half; each below the prime in
// size), and the sum of the digits with the value check's signs, exact.
struct FftInput {
  double sumLow = 0;
  double sumHigh = 0;
  double value = 0;
};

// What the finish saw and did: the largest distance of an output from its
// integer; the rounded outputs' sums at r (low and high half, each below
// the prime in size); their signed sum modulo the value check's modulus
// (from -modulus/2 to modulus/2) and the new digits' signed sum, exact; and
// the carries it could not yet place: out of digit m - 1 into digit m, and
// out of digit n - 1, which wraps round into digit 0 with its sign turned.
// A NaN or an infinity among the outputs leaves the sums not finite.
struct FftOutput {
  double worstError = 0;
  double sumLow = 0;
  double sumHigh = 0;
  double valueOut = 0;
  double valueNew = 0;
  double carryHigh = 0;
  double carryWrap = 0;
};

struct FftOps {
  // The weights, the input's sums and the first stages, in place.
  FftInput (*forward)(const FftPlanView& plan, double* re, double* im);
  // Block by block: the other stages, the levels across the vectors, each
  // point squared, and back to the first stages.
  void (*middle)(const FftPlanView& plan, double* re, double* im);
  // The first stages' inverse, in place.
  void (*inverse)(const FftPlanView& plan, double* re, double* im);
  // The weights taken off, every output rounded and checked, its sums
  // taken, and carried into digits of `bits` bits again, in place.
  FftOutput (*finish)(const FftPlanView& plan, double* re, double* im);
};

// The same transform without its checks or carries, for the benchmark that
// weighs it against another library's: the first stages out of a copy of
// the digits that stays as it is, so that every turn works on the same
// data; the rest as the load does it; the weights taken off at the end.
struct FftTransformOps {
  void (*forward)(const FftPlanView& plan, const double* fromRe, const double* fromIm, double* re,
                  double* im);
  void (*middle)(const FftPlanView& plan, double* re, double* im);
  void (*inverse)(const FftPlanView& plan, double* re, double* im);
  void (*unweight)(const FftPlanView& plan, double* re, double* im);
};

const FftOps& FftOpsSse2();
const FftOps& FftOpsAvx2();
const FftOps& FftOpsAvx512();

}  // namespace load
