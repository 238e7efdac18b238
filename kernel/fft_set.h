#pragma once

// The FFT load's work on its data, written once for every vector set and
// compiled into each set's file with that set's instructions. Included only
// by those files: the anonymous namespace gives each file its own copy, so
// the linker can never hand one set's code to another.
//
// `V` is the set's vector of doubles: its type T, its lanes K, and Load,
// Store (aligned), LoadU, StoreU, LoadI32 (K 32-bit integers as doubles),
// Set1, Zero, Add, Sub, Mul, Fma (a*b+c), Fms (a*b-c), Fnma (c-a*b), Round
// (to nearest), Floor, Abs, Max, SelectLess (b where a < 0, else 0),
// SelectAtLeast (c where a >= b, else 0), HMax, HSum, Transpose (K vectors as
// a K x K matrix).
//
// The transform: a complex FFT of m points, decimation in frequency from
// the top in memory, radix 4 (and one radix-2 stage where the levels are
// odd), down to blocks of K points; each K x K tile of those blocks is
// transposed so that the last levels run across the vectors, each point
// squared, and back; then the inverse, decimation in time. The points stay
// in the order the forward transform leaves them: squaring them one by one
// needs no order.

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

template <typename V>
void ForwardStage(double* re, double* im, std::size_t half, const FftStage& stage) {
  const std::size_t span = stage.span;
  const double* w = stage.twiddles;
  if (stage.radix == 4) {
    for (std::size_t block = 0; block < half; block += 4 * span) {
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
  for (std::size_t block = 0; block < half; block += 2 * span) {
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
void InverseStage(double* re, double* im, std::size_t half, const FftStage& stage) {
  const std::size_t span = stage.span;
  const double* w = stage.twiddles;
  if (stage.radix == 4) {
    for (std::size_t block = 0; block < half; block += 4 * span) {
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
  for (std::size_t block = 0; block < half; block += 2 * span) {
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

// x mod kFftPrime, in [0, kFftPrime), for an integer |x| < 2^52: the
// quotient's floor is off by one at most, and the product and the rest are
// exact in doubles.
template <typename V>
typename V::T ModPrime(typename V::T x) {
  const auto prime = V::Set1(static_cast<double>(kFftPrime));
  const auto inverse = V::Set1(1.0 / static_cast<double>(kFftPrime));
  auto rest = V::Fnma(V::Floor(V::Mul(x, inverse)), prime, x);
  rest = V::Add(rest, V::SelectLess(rest, prime));
  return V::Sub(rest, V::SelectAtLeast(rest, prime, prime));
}

template <typename V>
std::uint64_t Forward(const FftPlanView& plan, double* re, double* im) {
  const std::size_t half = plan.half;
  const auto prime = V::Set1(static_cast<double>(kFftPrime));
  auto sum = V::Zero();
  for (std::size_t j = 0; j < half; j += V::K) {
    const auto digitRe = V::Load(re + j);
    const auto digitIm = V::Load(im + j);
    // The digits as residues (they are small), times r^j and r^(j+m).
    const auto residueRe = V::Add(digitRe, V::SelectLess(digitRe, prime));
    const auto residueIm = V::Add(digitIm, V::SelectLess(digitIm, prime));
    sum = V::Add(sum, ModPrime<V>(V::Mul(residueRe, V::LoadI32(plan.powers + j))));
    sum = V::Add(sum, ModPrime<V>(V::Mul(residueIm, V::LoadI32(plan.powers + half + j))));
    StoreComplex<V>(
        re, im, j,
        Times<V>({digitRe, digitIm}, V::Load(plan.weightRe + j), V::Load(plan.weightIm + j)));
  }
  for (std::size_t s = 0; s < plan.stageCount; ++s) ForwardStage<V>(re, im, half, plan.stages[s]);
  return static_cast<std::uint64_t>(std::fmod(V::HSum(sum), static_cast<double>(kFftPrime)));
}

template <typename V>
void Middle(const FftPlanView& plan, double* re, double* im) {
  constexpr std::size_t K = V::K;
  for (std::size_t tile = 0; tile < plan.half; tile += K * K) {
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

template <typename V>
void Inverse(const FftPlanView& plan, double* re, double* im) {
  for (std::size_t s = plan.stageCount; s > 0; --s) {
    InverseStage<V>(re, im, plan.half, plan.stages[s - 1]);
  }
}

template <typename V>
FftSums Finish(const FftPlanView& plan, double* re, double* im, double* carries) {
  const std::size_t half = plan.half;
  const auto radix = V::Set1(std::ldexp(1.0, plan.bits));
  const auto toCarry = V::Set1(std::ldexp(1.0, -plan.bits));
  // Two buffers of the carries out of each digit, one ahead: carry[k + 1]
  // is the carry out of digit k, carry[0] the one that wraps round into
  // digit 0, negated (2^(n bits) = -1).
  double* carry = carries;
  double* next = carries + 2 * half + 16;
  auto worst = V::Zero();
  auto sum = V::Zero();
  for (std::size_t j = 0; j < half; j += V::K) {
    const auto z = Times<V>(LoadComplex<V>(re, im, j), V::Load(plan.unweightRe + j),
                            V::Load(plan.unweightIm + j));
    const auto outRe = V::Round(z.re);
    const auto outIm = V::Round(z.im);
    worst = V::Max(worst, V::Max(V::Abs(V::Sub(z.re, outRe)), V::Abs(V::Sub(z.im, outIm))));
    sum = V::Add(sum, ModPrime<V>(V::Mul(ModPrime<V>(outRe), V::LoadI32(plan.powers + j))));
    sum = V::Add(sum, ModPrime<V>(V::Mul(ModPrime<V>(outIm), V::LoadI32(plan.powers + half + j))));
    const auto carryRe = V::Round(V::Mul(outRe, toCarry));
    const auto carryIm = V::Round(V::Mul(outIm, toCarry));
    StoreComplex<V>(re, im, j, {V::Fnma(carryRe, radix, outRe), V::Fnma(carryIm, radix, outIm)});
    V::StoreU(carry + 1 + j, carryRe);
    V::StoreU(carry + 1 + half + j, carryIm);
  }
  // Each digit takes the carry of the one below and gives its own on:
  // the carries shrink by the digit's bits each round, to a few units.
  for (int round = 0; round < 3; ++round) {
    carry[0] = -carry[2 * half];
    const bool last = round == 2;
    for (std::size_t j = 0; j < half; j += V::K) {
      const auto digitRe = V::Add(V::Load(re + j), V::LoadU(carry + j));
      const auto digitIm = V::Add(V::Load(im + j), V::LoadU(carry + half + j));
      if (last) {
        StoreComplex<V>(re, im, j, {digitRe, digitIm});
        continue;
      }
      const auto carryRe = V::Round(V::Mul(digitRe, toCarry));
      const auto carryIm = V::Round(V::Mul(digitIm, toCarry));
      StoreComplex<V>(re, im, j,
                      {V::Fnma(carryRe, radix, digitRe), V::Fnma(carryIm, radix, digitIm)});
      V::StoreU(next + 1 + j, carryRe);
      V::StoreU(next + 1 + half + j, carryIm);
    }
    double* const used = carry;
    carry = next;
    next = used;
  }
  const double prime = static_cast<double>(kFftPrime);
  return {V::HMax(worst), 0, static_cast<std::uint64_t>(std::fmod(V::HSum(sum), prime))};
}

template <typename V>
constexpr FftOps kFftOps{&Forward<V>, &Middle<V>, &Inverse<V>, &Finish<V>};

}  // namespace
}  // namespace load
