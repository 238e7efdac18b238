#include "fft_plan.h"

#include <cmath>
#include <new>

namespace load {

namespace {

constexpr std::size_t kLine = 8;  // doubles
constexpr std::align_val_t kAlignment{64};

// The first stages sweep the whole data; below them it is taken block by
// block of at most this many points: 16 KB of data with their twiddles,
// which the first-level cache of any x86-64 CPU holds.
constexpr std::size_t kBlockPoints = 1024;

// The sum check's primes, each p = k 2^e + 1 with 2n dividing p - 1 for
// every length n up to 2^(e-1): 7 2^20 + 1, 11 2^21 + 1, 25 2^22 + 1; the
// smallest that serves a length is taken, so that its products stay small.
constexpr std::uint64_t kSumPrimes[] = {7340033, 23068673, 104857601};

// The largest integer a sum of exact products may reach and stay exact,
// with room for the rounding that brings it back.
constexpr double kExactSums = 4503599627370496.0;  // 2^52

std::uint64_t PowerMod(std::uint64_t base, std::uint64_t exponent, std::uint64_t modulus) {
  std::uint64_t result = 1;
  base %= modulus;
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1U) != 0) result = result * base % modulus;
    base = base * base % modulus;
  }
  return result;
}

bool IsPrime(std::uint64_t value) {
  if (value < 2) return false;
  for (std::uint64_t divisor = 2; divisor * divisor <= value; ++divisor) {
    if (value % divisor == 0) return false;
  }
  return true;
}

struct Shape {
  int radix;
  std::size_t span;
};

// The stages in memory, from the top down to blocks of `lanes` points:
// radix 4, and radix 2 where the levels left are odd.
std::vector<Shape> Shapes(std::size_t half, std::size_t lanes) {
  std::vector<Shape> shapes;
  for (std::size_t span = half; span > lanes;) {
    const int radix = span / 4 >= lanes ? 4 : 2;
    span /= static_cast<std::size_t>(radix);
    shapes.push_back({radix, span});
  }
  return shapes;
}

std::size_t TwiddleDoubles(const std::vector<Shape>& shapes) {
  std::size_t count = 0;
  for (const Shape& shape : shapes)
    count += 2 * static_cast<std::size_t>(shape.radix - 1) * shape.span;
  return count;
}

// Where each table lies in the block, in doubles: each from a cache line
// on, with a line between it and the next, so that tables of a power of two
// in size start at different places in their pages.
struct Layout {
  std::size_t re = 0;
  std::size_t im = 0;
  std::size_t weightRe = 0;
  std::size_t weightIm = 0;
  std::size_t twiddles = 0;
  std::size_t powers = 0;
  std::size_t total = 0;
};

Layout LayoutOf(std::size_t half, std::size_t twiddles) {
  Layout layout;
  std::size_t at = 0;
  const auto next = [&at](std::size_t doubles) {
    const std::size_t start = at;
    at += (doubles + kLine - 1) / kLine * kLine + kLine;
    return start;
  };
  layout.re = next(half);
  layout.im = next(half);
  layout.weightRe = next(half);
  layout.weightIm = next(half);
  layout.twiddles = next(twiddles);
  layout.powers = next((half + 1) / 2);  // 32-bit integers
  layout.total = at;
  return layout;
}

}  // namespace

std::size_t LanesOf(vectorset::Set set) {
  switch (set) {
    case vectorset::Set::Avx512:
      return 8;
    case vectorset::Set::Avx2:
      return 4;
    default:
      return 2;
  }
}

void FftPlan::BlockDeleter::operator()(double* block) const {
  ::operator delete[](block, kAlignment);
}

std::uint64_t FftPlan::Bytes(std::uint32_t length, std::size_t lanes) {
  const std::size_t half = length / 2;
  const auto shapes = Shapes(half, lanes);
  return LayoutOf(half, TwiddleDoubles(shapes)).total * sizeof(double) +
         shapes.size() * sizeof(FftStage) + sizeof(FftPlan);
}

FftPlan::FftPlan(std::uint32_t length, int bits, std::size_t lanes) {
  const std::size_t half = length / 2;
  const auto shapes = Shapes(half, lanes);
  const Layout layout = LayoutOf(half, TwiddleDoubles(shapes));
  block_.reset(static_cast<double*>(::operator new[](layout.total * sizeof(double), kAlignment)));
  double* const block = block_.get();
  std::fill_n(block, layout.total, 0.0);
  re_ = block + layout.re;
  im_ = block + layout.im;
  double* const weightRe = block + layout.weightRe;
  double* const weightIm = block + layout.weightIm;
  auto* const powers = reinterpret_cast<std::int32_t*>(block + layout.powers);

  const long double pi = 3.141592653589793238462643383279502884L;
  const auto m = static_cast<long double>(half);
  // zeta^j s, zeta = e^(i pi / 2m) so that zeta^m = i, and s^3 m = 1: the
  // square of the weighted input times m (the inverse's own scale) times
  // the conjugate weight has zeta^j and every scale off.
  const long double scale = std::pow(m, -1.0L / 3.0L);
  for (std::size_t j = 0; j < half; ++j) {
    const long double angle = pi * static_cast<long double>(j) / (2 * m);
    weightRe[j] = static_cast<double>(std::cos(angle) * scale);
    weightIm[j] = static_cast<double>(std::sin(angle) * scale);
  }
  stages_.reserve(shapes.size());
  double* at = block + layout.twiddles;
  for (const Shape& shape : shapes) {
    for (std::size_t i = 0; i < shape.span; ++i) {
      const long double base = -2 * pi * static_cast<long double>(i) /
                               (shape.radix * static_cast<long double>(shape.span));
      for (int power = 1; power < shape.radix; ++power) {
        const std::size_t row = 2 * static_cast<std::size_t>(power - 1) * shape.span;
        at[row + i] = static_cast<double>(std::cos(power * base));
        at[row + shape.span + i] = static_cast<double>(std::sin(power * base));
      }
    }
    stages_.push_back({shape.radix, shape.span, at});
    at += 2 * static_cast<std::size_t>(shape.radix - 1) * shape.span;
  }
  std::size_t topStages = 1;
  while (topStages < stages_.size() &&
         static_cast<std::size_t>(stages_[topStages].radix) * stages_[topStages].span >
             kBlockPoints) {
    ++topStages;
  }

  for (const std::uint64_t prime : kSumPrimes) {
    if ((prime - 1) % (2 * std::uint64_t{length}) == 0) {
      prime_ = prime;
      break;
    }
  }
  // r = g^((p-1)/2n) for a g that is no square: then r^n = g^((p-1)/2) = -1.
  std::uint64_t generator = 2;
  while (PowerMod(generator, (prime_ - 1) / 2, prime_) != prime_ - 1) ++generator;
  const std::uint64_t root =
      PowerMod(generator, (prime_ - 1) / (2 * std::uint64_t{length}), prime_);
  rootOfHalf_ = PowerMod(root, half, prime_);
  std::uint64_t power = 1;
  for (std::size_t j = 0; j < half; ++j) {
    powers[j] = static_cast<std::int32_t>(power > prime_ / 2 ? static_cast<std::int64_t>(power) -
                                                                   static_cast<std::int64_t>(prime_)
                                                             : static_cast<std::int64_t>(power));
    power = power * root % prime_;
  }

  const std::uint64_t radix = std::uint64_t{1} << bits;
  const bool alternating = IsPrime(radix + 1) || !IsPrime(radix - 1);
  valueModulus_ = alternating ? radix + 1 : radix - 1;

  const auto prime = static_cast<double>(prime_);
  // The forward's sums take four products a step, each of a digit (a few
  // units beyond its bits at most; four times its radix allowed) and a
  // power; the finish's one, of a rest and a power, each half the prime.
  const double inputStep = 4 * (4 * static_cast<double>(radix)) * (prime / 2);
  const double outputStep = (prime / 2 + 1) * (prime / 2 + 1);
  view_ = {length,
           half,
           bits,
           weightRe,
           weightIm,
           stages_.data(),
           stages_.size(),
           topStages,
           powers,
           prime,
           1.0 / prime,
           std::max<std::size_t>(1, static_cast<std::size_t>((kExactSums - prime) / inputStep)),
           std::max<std::size_t>(1, static_cast<std::size_t>((kExactSums - prime) / outputStep)),
           static_cast<double>(valueModulus_),
           1.0 / static_cast<double>(valueModulus_),
           alternating};
}

FftPlan::~FftPlan() = default;

}  // namespace load
