#include "fft.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <new>

namespace load {

namespace {

// The table's lengths are what the kernel can square: a length it lacks the
// result of is a build error, never a guess at run time.
constexpr bool TableIsWhole() {
  std::uint32_t before = 0;
  for (const fft_table::Size& size : fft_table::kSizes) {
    if (!std::has_single_bit(size.length) || size.length < 1024 || size.length > (1U << 19) ||
        size.length <= before || size.bits < 12 || size.bits > 20 || size.squarings < 1 ||
        size.hash == 0) {
      return false;
    }
    before = size.length;
  }
  return true;
}
static_assert(TableIsWhole(), "fft_table.h: every length needs its bits, squarings and hash");

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

std::uint64_t PowerMod(std::uint64_t base, std::uint64_t exponent) {
  std::uint64_t result = 1;
  base %= kFftPrime;
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1U) != 0) result = result * base % kFftPrime;
    base = base * base % kFftPrime;
  }
  return result;
}

std::uint64_t SteadyMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Doubles on a cache line's bounds, as the sets' aligned loads want them.
class AlignedDoubles {
 public:
  explicit AlignedDoubles(std::size_t count)
      : data_(static_cast<double*>(::operator new[](count * sizeof(double), kAlignment))),
        count_(count) {
    std::fill_n(data_, count_, 0.0);
  }
  ~AlignedDoubles() { ::operator delete[](data_, kAlignment); }
  AlignedDoubles(const AlignedDoubles&) = delete;
  AlignedDoubles& operator=(const AlignedDoubles&) = delete;
  [[nodiscard]] double* Data() const { return data_; }
  [[nodiscard]] std::span<double> Span() const { return {data_, count_}; }

 private:
  static constexpr std::align_val_t kAlignment{64};
  double* data_;
  std::size_t count_;
};

}  // namespace

std::variant<FftRun, kernel::ExitCode> FftArguments(std::span<const std::string> arguments,
                                                    const vectorset::CpuReadings& cpu) {
  if (arguments.size() != 1 && arguments.size() != 2) return kernel::ExitCode::Refused;
  const auto minutes = DurationFromArguments(arguments.first(1));
  if (!minutes) return kernel::ExitCode::Refused;
  std::optional<vectorset::Set> set = vectorset::WidestFftSet(cpu);
  if (arguments.size() == 2) {
    set = vectorset::FromArgument(std::string_view(arguments[1]));
    if (!set || !vectorset::IsFftSet(*set)) return kernel::ExitCode::Refused;
  }
  if (!set || !vectorset::CanRun(cpu, *set)) return kernel::ExitCode::SetNotSupported;
  return FftRun{*minutes, *set};
}

const FftOps& FftOpsOf(vectorset::Set set) {
  switch (set) {
    case vectorset::Set::Avx512:
      return FftOpsAvx512();
    case vectorset::Set::Avx2:
      return FftOpsAvx2();
    default:
      return FftOpsSse2();
  }
}

std::uint64_t ResidueHash(std::span<const double> low, std::span<const double> high, int bits) {
  std::vector<std::int64_t> digits;
  digits.reserve(low.size() + high.size());
  for (const double d : low) digits.push_back(std::llround(d));
  for (const double d : high) digits.push_back(std::llround(d));
  const std::int64_t radix = std::int64_t{1} << bits;
  // Digits from 0 to radix - 1 with their carries; a carry out of the top
  // comes back into the lowest digit with its sign turned (2^(n bits) is
  // -1). Only -1 itself never settles: its canonical form is the top bit
  // alone.
  std::int64_t carry = 0;
  bool settled = false;
  for (int pass = 0; pass < 4 && !settled; ++pass) {
    for (std::int64_t& digit : digits) {
      const std::int64_t value = digit + carry;
      carry = value >= 0 ? value / radix : -((-value + radix - 1) / radix);
      digit = value - carry * radix;
    }
    settled = carry == 0;
    carry = -carry;
  }
  std::uint64_t top = 0;
  if (!settled) {
    std::fill(digits.begin(), digits.end(), 0);
    top = 1;
  }
  std::uint64_t hash = kFnvOffset;
  for (const std::int64_t digit : digits)
    hash = (hash ^ static_cast<std::uint64_t>(digit)) * kFnvPrime;
  return (hash ^ top) * kFnvPrime;
}

std::uint64_t FftFlops(std::uint32_t length) {
  return static_cast<std::uint64_t>(5.0 * length * std::log2(static_cast<double>(length)));
}

// A length's plan and data: the weights, the twiddles of each stage in
// memory, the powers of r, the digits and room for the carries.
struct FftSquaring::Plan {
  Plan(std::uint32_t length, int bits, std::size_t lanes)
      : half(length / 2),
        weightRe(half),
        weightIm(half),
        unweightRe(half),
        unweightIm(half),
        twiddles(TwiddleCount(half, lanes)),
        re(half),
        im(half),
        carries(FftCarryRoom(length)) {
    const long double pi = 3.141592653589793238462643383279502884L;
    const auto m = static_cast<long double>(half);
    for (std::size_t j = 0; j < half; ++j) {
      // zeta^j, zeta = e^(i pi / 2m): zeta^m = i.
      const long double angle = pi * static_cast<long double>(j) / (2 * m);
      weightRe.Data()[j] = static_cast<double>(std::cos(angle));
      weightIm.Data()[j] = static_cast<double>(std::sin(angle));
      unweightRe.Data()[j] = static_cast<double>(std::cos(angle) / m);
      unweightIm.Data()[j] = static_cast<double>(-std::sin(angle) / m);
    }
    double* at = twiddles.Data();
    for (const auto& [radix, span] : Stages(half, lanes)) {
      for (std::size_t i = 0; i < span; ++i) {
        const long double base =
            -2 * pi * static_cast<long double>(i) / (radix * static_cast<long double>(span));
        for (int power = 1; power < radix; ++power) {
          const std::size_t row = 2 * static_cast<std::size_t>(power - 1) * span;
          at[row + i] = static_cast<double>(std::cos(power * base));
          at[row + span + i] = static_cast<double>(std::sin(power * base));
        }
      }
      stages.push_back({radix, span, at});
      at += 2 * static_cast<std::size_t>(radix - 1) * span;
    }
    const std::uint64_t root = PowerMod(3, (kFftPrime - 1) / (2 * std::uint64_t{length}));
    std::uint64_t power = 1;
    for (std::uint32_t k = 0; k < length; ++k) {
      powers.push_back(static_cast<std::int32_t>(power));
      power = power * root % kFftPrime;
    }
    view = {length,
            half,
            bits,
            weightRe.Data(),
            weightIm.Data(),
            unweightRe.Data(),
            unweightIm.Data(),
            stages.data(),
            stages.size(),
            powers.data()};
  }

  // The stages in memory, from the top down to blocks of `lanes` points:
  // radix 4, and radix 2 where the levels left are odd.
  static std::vector<std::pair<int, std::size_t>> Stages(std::size_t half, std::size_t lanes) {
    std::vector<std::pair<int, std::size_t>> stages;
    for (std::size_t span = half; span > lanes;) {
      const int radix = span / 4 >= lanes ? 4 : 2;
      span /= static_cast<std::size_t>(radix);
      stages.emplace_back(radix, span);
    }
    return stages;
  }
  static std::size_t TwiddleCount(std::size_t half, std::size_t lanes) {
    std::size_t count = 0;
    for (const auto& [radix, span] : Stages(half, lanes)) {
      count += 2 * static_cast<std::size_t>(radix - 1) * span;
    }
    return count;
  }

  std::size_t half;
  AlignedDoubles weightRe;
  AlignedDoubles weightIm;
  AlignedDoubles unweightRe;
  AlignedDoubles unweightIm;
  AlignedDoubles twiddles;
  std::vector<FftStage> stages;
  std::vector<std::int32_t> powers;
  AlignedDoubles re;
  AlignedDoubles im;
  AlignedDoubles carries;
  FftPlanView view;
};

namespace {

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

}  // namespace

FftSquaring::FftSquaring(const fft_table::Size& size, vectorset::Set set)
    : size_(size),
      ops_(FftOpsOf(set)),
      plan_(std::make_unique<Plan>(size.length, size.bits, LanesOf(set))) {
  Restart();
}

FftSquaring::~FftSquaring() = default;

void FftSquaring::Restart() {
  // The start's digits, as make_fft_table.py makes them, balanced: from
  // -2^(bits-1) up, the carries going on, the last wrapping round with its
  // sign turned.
  const std::size_t half = plan_->half;
  const double radix = std::ldexp(1.0, size_.bits);
  double carry = 0;
  for (std::uint32_t k = 0; k < size_.length; ++k) {
    const std::uint64_t start = (k * kGolden + size_.length) >> (64 - size_.bits);
    double digit = static_cast<double>(start) + carry;
    carry = 0;
    if (digit >= radix / 2) {
      digit -= radix;
      carry = 1;
    }
    (k < half ? plan_->re.Data()[k] : plan_->im.Data()[k - half]) = digit;
  }
  plan_->re.Data()[0] -= carry;
  squarings_ = 0;
}

std::span<double> FftSquaring::Real() { return plan_->re.Span(); }
std::span<double> FftSquaring::Imaginary() { return plan_->im.Span(); }

std::uint64_t FftSquaring::Forward() {
  return ops_.forward(plan_->view, plan_->re.Data(), plan_->im.Data());
}

void FftSquaring::Middle() { ops_.middle(plan_->view, plan_->re.Data(), plan_->im.Data()); }

void FftSquaring::Inverse() { ops_.inverse(plan_->view, plan_->re.Data(), plan_->im.Data()); }

std::optional<FftFault> FftSquaring::Finish(std::uint64_t inputSum) {
  if (fault_) return fault_;
  const FftSums sums =
      ops_.finish(plan_->view, plan_->re.Data(), plan_->im.Data(), plan_->carries.Data());
  ++squarings_;
  worstError_ = std::max(worstError_, sums.worstError);
  // Each check on every squaring; the first that fails is told. A NaN is
  // no distance below the bound.
  if (!(sums.worstError <= kFftMostError)) {
    fault_ = FftFault{FftCheck::Rounding, size_.length, squarings_, sums.worstError, 0, 0};
  } else if (const std::uint64_t square = inputSum * inputSum % kFftPrime; sums.output != square) {
    fault_ =
        FftFault{FftCheck::Sum, size_.length, squarings_, sums.worstError, sums.output, square};
  } else if (squarings_ == static_cast<std::uint64_t>(size_.squarings)) {
    const std::uint64_t hash = ResidueHash(Real(), Imaginary(), size_.bits);
    if (hash != size_.hash) {
      fault_ =
          FftFault{FftCheck::Residue, size_.length, squarings_, sums.worstError, hash, size_.hash};
    } else {
      Restart();
    }
  }
  return fault_;
}

std::optional<FftFault> FftSquaring::Step() {
  if (fault_) return fault_;
  const std::uint64_t inputSum = Forward();
  Middle();
  Inverse();
  return Finish(inputSum);
}

std::variant<std::int32_t, kernel::ExitCode> FftLoad::Accept(
    std::span<const std::string> arguments) {
  const auto run = FftArguments(arguments, Cpu());
  if (const auto* refused = std::get_if<kernel::ExitCode>(&run)) return *refused;
  set_ = std::get<FftRun>(run).set;
  return std::get<FftRun>(run).minutes;
}

std::optional<kernel::ExitCode> FftLoad::Prepare() {
  auto clock = Clock();
  clockMs_ = clock ? std::move(clock) : SteadyMs;
  size_ = 0;
  squaring_ = std::make_unique<FftSquaring>(fft_table::kSizes[size_], set_);
  sinceMs_ = clockMs_();
  return std::nullopt;
}

bool FftLoad::Pass() {
  if (!squaring_ || fault_) return false;
  fault_ = squaring_->Step();
  if (fault_) return false;
  flops_ += FftFlops(squaring_->Length());
  worstError_ = std::max(worstError_, squaring_->WorstError());
  // The next length once this one has had its time and its round of
  // squarings is checked.
  if (squaring_->Squarings() == 0 && clockMs_() - sinceMs_ >= kFftLengthMs) {
    size_ = (size_ + 1) % std::size(fft_table::kSizes);
    squaring_.reset();
    squaring_ = std::make_unique<FftSquaring>(fft_table::kSizes[size_], set_);
    sinceMs_ = clockMs_();
  }
  return true;
}

void FftLoad::Tell(kernel::Channel& channel) const {
  kernel::Write(channel.fftLength, Length());
  kernel::Write(channel.flops, flops_);
  kernel::Write(channel.fftWorstError, std::bit_cast<std::uint64_t>(worstError_));
  if (!fault_) return;
  kernel::Write(channel.fftSquaring, fault_->squaring);
  kernel::Write(channel.fftError, std::bit_cast<std::uint64_t>(fault_->error));
  kernel::Write(channel.fftFound, fault_->found);
  kernel::Write(channel.fftExpected, fault_->expected);
  kernel::Write(channel.fftFaultLength, fault_->length);
  kernel::Write(channel.fftCheck, static_cast<std::uint32_t>(fault_->check) + 1U);
}

}  // namespace load
