#pragma once

// The FFT load's work on its data, written once for every vector set and
// compiled into each set's file with that set's instructions. Included only
// by those files (and by a test that plants faults in one of its
// operations): the anonymous namespace gives each file its own copy, so the
// linker can never hand one set's code to another.
//
// `V` is the set's vector of doubles: its type T, its lanes K, and Load,
// Store (aligned), LoadI32 (K 32-bit integers as doubles), Set1, Zero, Add,
// Sub, Mul, Fma (a*b+c), Fms (a*b-c), Fnma (c-a*b), Round (to nearest),
// Abs, Max, HMax, ShiftIn (a lane up: the last of `previous`, then all but the
// last of `x`), HSum, Transpose (K vectors as a K x K matrix).
//
// The transform: a complex FFT of m points, decimation in frequency from
// the top in memory, radix 4 (and one radix-2 stage where the levels are
// odd), down to blocks of K points; each K x K tile of those blocks is
// transposed so that the last levels run across the vectors, each point
// squared, and back; then the inverse, decimation in time. The points stay
// in the order the forward transform leaves them: squaring them one by one
// needs no order. The first stages sweep the whole data; below them the
// data fall apart into blocks that the first-level cache holds, each taken
// forward, squared and back before the next. The weights and the input's
// sums ride on the first stage; the finish is one sweep that takes the
// weights off, rounds, checks, sums and carries.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fft_ops.h"

namespace load {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): each set's file keeps its own copy

template <typename V>
struct Complex {
  typename V::T re;
  typename V::T im;
};

template <typename V>
Complex<V> Times(Complex<V> a, typename V::T bRe, typename V::T bIm) {
  return {V::Fms(a.re, bRe, V::Mul(a.im, bIm)), V::Fma(a.re, bIm, V::Mul(a.im, bRe))};
}

template <typename V>
Complex<V> TimesConjugate(Complex<V> a, typename V::T bRe, typename V::T bIm) {
  return {V::Fma(a.re, bRe, V::Mul(a.im, bIm)), V::Fms(a.im, bRe, V::Mul(a.re, bIm))};
}

template <typename V>
Complex<V> Squared(Complex<V> z) {
  return {V::Fms(z.re, z.re, V::Mul(z.im, z.im)), V::Mul(V::Add(z.re, z.re), z.im)};
}

// A radix-4 butterfly of decimation in frequency, before its twiddles:
// (a, b, c, d) become (a+b+c+d, (a-c) - i(b-d), (a+c) - (b+d), (a-c) + i(b-d)).
template <typename V>
void Forward4(Complex<V>& a, Complex<V>& b, Complex<V>& c, Complex<V>& d) {
  const auto sumRe = V::Add(a.re, c.re);
  const auto sumIm = V::Add(a.im, c.im);
  const auto diffRe = V::Sub(a.re, c.re);
  const auto diffIm = V::Sub(a.im, c.im);
  const auto oddSumRe = V::Add(b.re, d.re);
  const auto oddSumIm = V::Add(b.im, d.im);
  const auto oddDiffRe = V::Sub(b.re, d.re);
  const auto oddDiffIm = V::Sub(b.im, d.im);
  a = {V::Add(sumRe, oddSumRe), V::Add(sumIm, oddSumIm)};
  c = {V::Sub(sumRe, oddSumRe), V::Sub(sumIm, oddSumIm)};
  b = {V::Add(diffRe, oddDiffIm), V::Sub(diffIm, oddDiffRe)};
  d = {V::Sub(diffRe, oddDiffIm), V::Add(diffIm, oddDiffRe)};
}

// Its inverse, after the twiddles are taken off: four times (a, b, c, d).
template <typename V>
void Inverse4(Complex<V>& y0, Complex<V>& y1, Complex<V>& y2, Complex<V>& y3) {
  const auto sumRe = V::Add(y0.re, y2.re);  // 2(a+c)
  const auto sumIm = V::Add(y0.im, y2.im);
  const auto oddSumRe = V::Sub(y0.re, y2.re);  // 2(b+d)
  const auto oddSumIm = V::Sub(y0.im, y2.im);
  const auto diffRe = V::Add(y1.re, y3.re);  // 2(a-c)
  const auto diffIm = V::Add(y1.im, y3.im);
  // (y3 - y1) times -i: 2(b-d)
  const auto oddDiffRe = V::Sub(y3.im, y1.im);
  const auto oddDiffIm = V::Sub(y1.re, y3.re);
  y0 = {V::Add(sumRe, diffRe), V::Add(sumIm, diffIm)};
  y2 = {V::Sub(sumRe, diffRe), V::Sub(sumIm, diffIm)};
  y1 = {V::Add(oddSumRe, oddDiffRe), V::Add(oddSumIm, oddDiffIm)};
  y3 = {V::Sub(oddSumRe, oddDiffRe), V::Sub(oddSumIm, oddDiffIm)};
}

template <typename V>
Complex<V> LoadComplex(const double* re, const double* im, std::size_t at) {
  return {V::Load(re + at), V::Load(im + at)};
}

template <typename V>
void StoreComplex(double* re, double* im, std::size_t at, Complex<V> z) {
  V::Store(re + at, z.re);
  V::Store(im + at, z.im);
}

// x less its nearest multiple of `modulus`: from -modulus/2 to modulus/2
// (one more at a tie), exactly, for an integer x below 2^51 in size. The
// quotient may be one off where x lies near a half: the rest is then just
// past the half, still exact.
template <typename V>
typename V::T Reduced(typename V::T x, typename V::T modulus, typename V::T inverse) {
  return V::Fnma(V::Round(V::Mul(x, inverse)), modulus, x);
}

// The lanes of a signed sum added up, the odd lanes' turned where
// `alternating`: with K even and every vector starting at an even digit, a
// lane's parity is its digit's.
template <typename V>
double SignedLanes(typename V::T x, bool alternating) {
  alignas(64) double lanes[V::K];
  V::Store(lanes, x);
  double sum = 0;
  for (std::size_t l = 0; l < V::K; ++l) sum += alternating && (l % 2 == 1) ? -lanes[l] : lanes[l];
  return sum;
}

template <typename V>
double LastLane(typename V::T x) {
  alignas(64) double lanes[V::K];
  V::Store(lanes, x);
  return lanes[V::K - 1];
}

template <typename V>
void ForwardStage(double* re, double* im, std::size_t region, const FftStage& stage) {
  const std::size_t span = stage.span;
  const double* w = stage.twiddles;
  if (stage.radix == 4) {
    for (std::size_t block = 0; block < region; block += 4 * span) {
      double* r = re + block;
      double* m = im + block;
      for (std::size_t i = 0; i < span; i += V::K) {
        auto a = LoadComplex<V>(r, m, i);
        auto b = LoadComplex<V>(r, m, i + span);
        auto c = LoadComplex<V>(r, m, i + 2 * span);
        auto d = LoadComplex<V>(r, m, i + 3 * span);
        Forward4<V>(a, b, c, d);
        StoreComplex<V>(r, m, i, a);
        StoreComplex<V>(r, m, i + span, Times<V>(b, V::Load(w + i), V::Load(w + span + i)));
        StoreComplex<V>(r, m, i + 2 * span,
                        Times<V>(c, V::Load(w + 2 * span + i), V::Load(w + 3 * span + i)));
        StoreComplex<V>(r, m, i + 3 * span,
                        Times<V>(d, V::Load(w + 4 * span + i), V::Load(w + 5 * span + i)));
      }
    }
    return;
  }
  for (std::size_t block = 0; block < region; block += 2 * span) {
    double* r = re + block;
    double* m = im + block;
    for (std::size_t i = 0; i < span; i += V::K) {
      const auto a = LoadComplex<V>(r, m, i);
      const auto b = LoadComplex<V>(r, m, i + span);
      StoreComplex<V>(r, m, i, {V::Add(a.re, b.re), V::Add(a.im, b.im)});
      StoreComplex<V>(r, m, i + span,
                      Times<V>({V::Sub(a.re, b.re), V::Sub(a.im, b.im)}, V::Load(w + i),
                               V::Load(w + span + i)));
    }
  }
}

template <typename V>
void InverseStage(double* re, double* im, std::size_t region, const FftStage& stage) {
  const std::size_t span = stage.span;
  const double* w = stage.twiddles;
  if (stage.radix == 4) {
    for (std::size_t block = 0; block < region; block += 4 * span) {
      double* r = re + block;
      double* m = im + block;
      for (std::size_t i = 0; i < span; i += V::K) {
        auto a = LoadComplex<V>(r, m, i);
        auto b = TimesConjugate<V>(LoadComplex<V>(r, m, i + span), V::Load(w + i),
                                   V::Load(w + span + i));
        auto c = TimesConjugate<V>(LoadComplex<V>(r, m, i + 2 * span), V::Load(w + 2 * span + i),
                                   V::Load(w + 3 * span + i));
        auto d = TimesConjugate<V>(LoadComplex<V>(r, m, i + 3 * span), V::Load(w + 4 * span + i),
                                   V::Load(w + 5 * span + i));
        Inverse4<V>(a, b, c, d);
        StoreComplex<V>(r, m, i, a);
        StoreComplex<V>(r, m, i + span, b);
        StoreComplex<V>(r, m, i + 2 * span, c);
        StoreComplex<V>(r, m, i + 3 * span, d);
      }
    }
    return;
  }
  for (std::size_t block = 0; block < region; block += 2 * span) {
    double* r = re + block;
    double* m = im + block;
    for (std::size_t i = 0; i < span; i += V::K) {
      const auto a = LoadComplex<V>(r, m, i);
      const auto b =
          TimesConjugate<V>(LoadComplex<V>(r, m, i + span), V::Load(w + i), V::Load(w + span + i));
      StoreComplex<V>(r, m, i, {V::Add(a.re, b.re), V::Add(a.im, b.im)});
      StoreComplex<V>(r, m, i + span, {V::Sub(a.re, b.re), V::Sub(a.im, b.im)});
    }
  }
}

// The K-point transforms of a tile, one point of each in each vector: the
// last levels of decimation in frequency, each point squared, and back.
template <typename V>
void SquareAcross(Complex<V>* x) {
  if constexpr (V::K == 2) {
    const Complex<V> sum{V::Add(x[0].re, x[1].re), V::Add(x[0].im, x[1].im)};
    const Complex<V> diff{V::Sub(x[0].re, x[1].re), V::Sub(x[0].im, x[1].im)};
    const auto s = Squared<V>(sum);
    const auto d = Squared<V>(diff);
    x[0] = {V::Add(s.re, d.re), V::Add(s.im, d.im)};
    x[1] = {V::Sub(s.re, d.re), V::Sub(s.im, d.im)};
  } else if constexpr (V::K == 4) {
    Forward4<V>(x[0], x[1], x[2], x[3]);
    for (int t = 0; t < 4; ++t) x[t] = Squared<V>(x[t]);
    Inverse4<V>(x[0], x[1], x[2], x[3]);
  } else {
    static_assert(V::K == 8);
    // A radix-2 level with the eighth roots as twiddles, then radix 4.
    constexpr double kHalfRoot = 0.70710678118654752440;
    constexpr double kTwiddleRe[4] = {1, kHalfRoot, 0, -kHalfRoot};
    constexpr double kTwiddleIm[4] = {0, -kHalfRoot, -1, -kHalfRoot};
    for (int t = 0; t < 4; ++t) {
      const Complex<V> a = x[t];
      const Complex<V> b = x[t + 4];
      x[t] = {V::Add(a.re, b.re), V::Add(a.im, b.im)};
      x[t + 4] = Times<V>({V::Sub(a.re, b.re), V::Sub(a.im, b.im)}, V::Set1(kTwiddleRe[t]),
                          V::Set1(kTwiddleIm[t]));
    }
    Forward4<V>(x[0], x[1], x[2], x[3]);
    Forward4<V>(x[4], x[5], x[6], x[7]);
    for (int t = 0; t < 8; ++t) x[t] = Squared<V>(x[t]);
    Inverse4<V>(x[0], x[1], x[2], x[3]);
    Inverse4<V>(x[4], x[5], x[6], x[7]);
    for (int t = 0; t < 4; ++t) {
      const Complex<V> a = x[t];
      const Complex<V> b =
          TimesConjugate<V>(x[t + 4], V::Set1(kTwiddleRe[t]), V::Set1(kTwiddleIm[t]));
      x[t] = {V::Add(a.re, b.re), V::Add(a.im, b.im)};
      x[t + 4] = {V::Sub(a.re, b.re), V::Sub(a.im, b.im)};
    }
  }
}

template <typename V>
void SquareTiles(double* re, double* im, std::size_t region) {
  constexpr std::size_t K = V::K;
  for (std::size_t tile = 0; tile < region; tile += K * K) {
    typename V::T tileRe[K];
    typename V::T tileIm[K];
    for (std::size_t k = 0; k < K; ++k) {
      tileRe[k] = V::Load(re + tile + k * K);
      tileIm[k] = V::Load(im + tile + k * K);
    }
    V::Transpose(tileRe);
    V::Transpose(tileIm);
    Complex<V> points[K];
    for (std::size_t k = 0; k < K; ++k) points[k] = {tileRe[k], tileIm[k]};
    SquareAcross<V>(points);
    for (std::size_t k = 0; k < K; ++k) {
      tileRe[k] = points[k].re;
      tileIm[k] = points[k].im;
    }
    V::Transpose(tileRe);
    V::Transpose(tileIm);
    for (std::size_t k = 0; k < K; ++k) {
      V::Store(re + tile + k * K, tileRe[k]);
      V::Store(im + tile + k * K, tileIm[k]);
    }
  }
}

// The first stage (radix 4 over the whole data) with what rides on it: each
// digit, as it is loaded, into the input's sums, then weighted; the other
// first stages after it. Checked, in place; without the checks (the
// benchmark's transform alone), from a copy of the digits that stays as it
// is, so that every turn transforms the same data.
template <typename V, bool kChecked>
FftInput FirstStages(const FftPlanView& plan, const double* fromRe, const double* fromIm,
                     double* re, double* im) {
  const FftStage& first = plan.stages[0];
  const std::size_t span = first.span;
  const double* w = first.twiddles;
  const auto prime = V::Set1(plan.prime);
  const auto primeInverse = V::Set1(plan.primeInverse);
  auto sumLow = V::Zero();
  auto sumHigh = V::Zero();
  auto value = V::Zero();
  std::size_t steps = 0;
  for (std::size_t i = 0; i < span; i += V::K) {
    Complex<V> x[4];
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = i + k * span;
      const Complex<V> digits = LoadComplex<V>(fromRe, fromIm, at);
      if constexpr (kChecked) {
        const auto power = V::LoadI32(plan.powers + at);
        sumLow = V::Fma(digits.re, power, sumLow);
        sumHigh = V::Fma(digits.im, power, sumHigh);
        value = V::Add(value, V::Add(digits.re, digits.im));
      }
      x[k] = Times<V>(digits, V::Load(plan.weightRe + at), V::Load(plan.weightIm + at));
    }
    Forward4<V>(x[0], x[1], x[2], x[3]);
    StoreComplex<V>(re, im, i, x[0]);
    StoreComplex<V>(re, im, i + span, Times<V>(x[1], V::Load(w + i), V::Load(w + span + i)));
    StoreComplex<V>(re, im, i + 2 * span,
                    Times<V>(x[2], V::Load(w + 2 * span + i), V::Load(w + 3 * span + i)));
    StoreComplex<V>(re, im, i + 3 * span,
                    Times<V>(x[3], V::Load(w + 4 * span + i), V::Load(w + 5 * span + i)));
    if constexpr (kChecked) {
      if (++steps == plan.inputChunk) {
        steps = 0;
        sumLow = Reduced<V>(sumLow, prime, primeInverse);
        sumHigh = Reduced<V>(sumHigh, prime, primeInverse);
      }
    }
  }
  for (std::size_t s = 1; s < plan.topStages; ++s) {
    ForwardStage<V>(re, im, plan.half, plan.stages[s]);
  }
  return {V::HSum(Reduced<V>(sumLow, prime, primeInverse)),
          V::HSum(Reduced<V>(sumHigh, prime, primeInverse)),
          SignedLanes<V>(value, plan.alternating)};
}

template <typename V>
FftInput Forward(const FftPlanView& plan, double* re, double* im) {
  return FirstStages<V, true>(plan, re, im, re, im);
}

// Below the first stages the data are blocks of `span` points, each a
// transform of its own; a region of at least one tile is taken whole.
template <typename V>
void Middle(const FftPlanView& plan, double* re, double* im) {
  const std::size_t block = plan.stages[plan.topStages - 1].span;
  const std::size_t region = block < V::K * V::K ? V::K * V::K : block;
  for (std::size_t at = 0; at < plan.half; at += region) {
    double* r = re + at;
    double* m = im + at;
    for (std::size_t s = plan.topStages; s < plan.stageCount; ++s) {
      ForwardStage<V>(r, m, region, plan.stages[s]);
    }
    SquareTiles<V>(r, m, region);
    for (std::size_t s = plan.stageCount; s > plan.topStages; --s) {
      InverseStage<V>(r, m, region, plan.stages[s - 1]);
    }
  }
}

template <typename V>
void Inverse(const FftPlanView& plan, double* re, double* im) {
  for (std::size_t s = plan.topStages; s > 0; --s) {
    InverseStage<V>(re, im, plan.half, plan.stages[s - 1]);
  }
}

// A vector of outputs carried twice: each digit keeps `bits` bits of its
// own and takes the carries out of the one below (the vector before's last
// lane for the first). The first carry can be large; the second is small,
// and what it leaves in a digit is within a few units of the bits.
template <typename V>
typename V::T Carried(typename V::T out, typename V::T& before1, typename V::T& before2,
                      typename V::T radix, typename V::T toCarry) {
  const auto carry1 = V::Round(V::Mul(out, toCarry));
  auto digit = V::Add(V::Fnma(carry1, radix, out), V::ShiftIn(before1, carry1));
  before1 = carry1;
  const auto carry2 = V::Round(V::Mul(digit, toCarry));
  digit = V::Add(V::Fnma(carry2, radix, digit), V::ShiftIn(before2, carry2));
  before2 = carry2;
  return digit;
}

template <typename V>
FftOutput Finish(const FftPlanView& plan, double* re, double* im) {
  const auto radix = V::Set1(std::ldexp(1.0, plan.bits));
  const auto toCarry = V::Set1(std::ldexp(1.0, -plan.bits));
  const auto prime = V::Set1(plan.prime);
  const auto primeInverse = V::Set1(plan.primeInverse);
  const auto modulus = V::Set1(plan.valueModulus);
  const auto modulusInverse = V::Set1(plan.valueInverse);
  auto worst = V::Zero();
  auto sumLow = V::Zero();
  auto sumHigh = V::Zero();
  auto valueOut = V::Zero();
  auto valueNew = V::Zero();
  auto carryRe1 = V::Zero();
  auto carryRe2 = V::Zero();
  auto carryIm1 = V::Zero();
  auto carryIm2 = V::Zero();
  std::size_t steps = 0;
  for (std::size_t j = 0; j < plan.half; j += V::K) {
    const auto z = TimesConjugate<V>(LoadComplex<V>(re, im, j), V::Load(plan.weightRe + j),
                                     V::Load(plan.weightIm + j));
    const auto outRe = V::Round(z.re);
    const auto outIm = V::Round(z.im);
    worst = V::Max(worst, V::Max(V::Abs(V::Sub(z.re, outRe)), V::Abs(V::Sub(z.im, outIm))));
    const auto power = V::LoadI32(plan.powers + j);
    sumLow = V::Fma(Reduced<V>(outRe, prime, primeInverse), power, sumLow);
    sumHigh = V::Fma(Reduced<V>(outIm, prime, primeInverse), power, sumHigh);
    valueOut = V::Add(valueOut, V::Add(Reduced<V>(outRe, modulus, modulusInverse),
                                       Reduced<V>(outIm, modulus, modulusInverse)));
    const auto digitRe = Carried<V>(outRe, carryRe1, carryRe2, radix, toCarry);
    const auto digitIm = Carried<V>(outIm, carryIm1, carryIm2, radix, toCarry);
    StoreComplex<V>(re, im, j, {digitRe, digitIm});
    valueNew = V::Add(valueNew, V::Add(digitRe, digitIm));
    if (++steps == plan.outputChunk) {
      steps = 0;
      sumLow = Reduced<V>(sumLow, prime, primeInverse);
      sumHigh = Reduced<V>(sumHigh, prime, primeInverse);
    }
  }
  return {V::HMax(worst),
          V::HSum(Reduced<V>(sumLow, prime, primeInverse)),
          V::HSum(Reduced<V>(sumHigh, prime, primeInverse)),
          SignedLanes<V>(Reduced<V>(valueOut, modulus, modulusInverse), plan.alternating),
          SignedLanes<V>(valueNew, plan.alternating),
          LastLane<V>(V::Add(carryRe1, carryRe2)),
          LastLane<V>(V::Add(carryIm1, carryIm2))};
}

template <typename V>
constexpr FftOps kFftOps{&Forward<V>, &Middle<V>, &Inverse<V>, &Finish<V>};

// The weights taken off, and nothing else: the end of the transform alone.
template <typename V>
void Unweight(const FftPlanView& plan, double* re, double* im) {
  for (std::size_t j = 0; j < plan.half; j += V::K) {
    StoreComplex<V>(re, im, j,
                    TimesConjugate<V>(LoadComplex<V>(re, im, j), V::Load(plan.weightRe + j),
                                      V::Load(plan.weightIm + j)));
  }
}

template <typename V>
void ForwardAlone(const FftPlanView& plan, const double* fromRe, const double* fromIm, double* re,
                  double* im) {
  FirstStages<V, false>(plan, fromRe, fromIm, re, im);
}

template <typename V>
constexpr FftTransformOps kFftTransformOps{&ForwardAlone<V>, &Middle<V>, &Inverse<V>, &Unweight<V>};

}  // namespace
}  // namespace load
