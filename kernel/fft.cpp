#include "fft.h"

#include <cpuid.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>

#include "fft_plan.h"

namespace load {

namespace {

// The table's lengths are what the kernel can square: a length it lacks the
// results of is a build error, never a guess at run time.
constexpr bool TableIsWhole() {
  std::uint32_t before = 0;
  for (const fft_table::Size& size : fft_table::kSizes) {
    if (!std::has_single_bit(size.length) || size.length < 256 || size.length > (1U << 21) ||
        size.length <= before || size.bits < 12 || size.bits > 20 || size.squarings < 1) {
      return false;
    }
    for (const std::uint64_t hash : size.hashes) {
      if (hash == 0) return false;
    }
    before = size.length;
  }
  return true;
}
static_assert(TableIsWhole(), "fft_table.h: every length needs its bits, squarings and hashes");

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

std::uint64_t SteadyMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// An integer held in a double, from 0 up to `modulus`; the double must be
// finite and below 2^52 in size, where its quotient and rest are exact in
// doubles (a division of integers would cost as much as the rest of a
// short squaring's checks).
std::uint64_t Modulo(double value, std::uint64_t modulus) {
  const auto m = static_cast<double>(modulus);
  double rest = value - std::floor(value / m) * m;
  if (rest < 0) rest += m;
  if (rest >= m) rest -= m;
  return static_cast<std::uint64_t>(rest);
}

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

bool FftFault::operator==(const FftFault& other) const {
  return check == other.check && length == other.length && squaring == other.squaring &&
         std::bit_cast<std::uint64_t>(error) == std::bit_cast<std::uint64_t>(other.error) &&
         found == other.found && expected == other.expected && modulus == other.modulus &&
         level == other.level;
}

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

std::uint64_t ResidueHash(std::span<double> low, std::span<double> high, int bits) {
  const std::span<double> halves[] = {low, high};
  const std::int64_t mask = (std::int64_t{1} << bits) - 1;
  // Digits from 0 to 2^bits - 1 with their carries; a carry out of the top
  // comes back into the lowest digit with its sign turned (2^(n bits) is
  // -1), and goes on only as far as it changes digits. Only -1 itself never
  // settles: its canonical form is the top bit alone.
  std::int64_t carry = 0;
  bool settled = false;
  for (int pass = 0; pass < 4 && !settled; ++pass) {
    for (const std::span<double> half : halves) {
      for (auto digit = half.begin(); digit != half.end() && (pass == 0 || carry != 0); ++digit) {
        const std::int64_t value = static_cast<std::int64_t>(*digit) + carry;
        carry = value >> bits;
        *digit = static_cast<double>(value & mask);
      }
    }
    settled = carry == 0;
    carry = -carry;
  }
  std::uint64_t top = 0;
  if (!settled) {
    for (const std::span<double> half : halves) std::fill(half.begin(), half.end(), 0.0);
    top = 1;
  }
  // The lanes take the digits in turn, each its own chain of multiplies.
  std::uint64_t lanes[fft_table::kHashLanes];
  std::fill(std::begin(lanes), std::end(lanes), kFnvOffset);
  std::size_t lane = 0;
  for (const std::span<double> half : halves) {
    for (const double digit : half) {
      lanes[lane] = (lanes[lane] ^ static_cast<std::uint64_t>(digit)) * kFnvPrime;
      lane = (lane + 1) % fft_table::kHashLanes;
    }
  }
  std::uint64_t hash = kFnvOffset;
  for (const std::uint64_t value : lanes) hash = (hash ^ value) * kFnvPrime;
  return (hash ^ top) * kFnvPrime;
}

std::uint64_t FftFlops(std::uint32_t length) {
  return static_cast<std::uint64_t>(5.0 * length * std::log2(static_cast<double>(length)));
}

std::uint64_t FftWorkingSetBytes(std::uint32_t length, vectorset::Set set) {
  return FftPlan::Bytes(length, LanesOf(set)) + sizeof(FftSquaring);
}

FftSquaring::FftSquaring(const fft_table::Size& size, vectorset::Set set, int seed)
    : FftSquaring(size, FftOpsOf(set), LanesOf(set), seed) {}

FftSquaring::FftSquaring(const fft_table::Size& size, const FftOps& ops, std::size_t lanes,
                         int seed)
    : size_(size), ops_(ops), plan_(std::make_unique<FftPlan>(size.length, size.bits, lanes)) {
  Restart(seed);
}

FftSquaring::~FftSquaring() = default;

void FftSquaring::Restart(int seed) {
  // The start's digits, as make_fft_table.py makes them (the top bits of a
  // Weyl sequence's steps, mixed as SplitMix64 mixes them), balanced: from
  // -2^(bits-1) up, the carries going on, the last wrapping round with its
  // sign turned. Their sums by the parity of their place, as the value
  // check signs them.
  seed_ = seed % fft_table::kSeeds;
  const std::int64_t radix = std::int64_t{1} << size_.bits;
  const std::uint64_t offset =
      static_cast<std::uint64_t>(seed_ + 1) * fft_table::kSeedStep + size_.length;
  std::int64_t carry = 0;
  std::int64_t sums[2] = {0, 0};
  std::uint64_t k = 0;
  for (const std::span<double> half : {Real(), Imaginary()}) {
    for (double& digit : half) {
      std::uint64_t mixed = k * fft_table::kGolden + offset;
      mixed = (mixed ^ (mixed >> 30)) * fft_table::kMixFirst;
      mixed = (mixed ^ (mixed >> 27)) * fft_table::kMixSecond;
      std::int64_t value =
          static_cast<std::int64_t>((mixed ^ (mixed >> 31)) >> (64 - size_.bits)) + carry;
      carry = value >= radix / 2 ? 1 : 0;
      value -= carry * radix;
      sums[k % 2] += value;
      digit = static_cast<double>(value);
      ++k;
    }
  }
  Real()[0] -= static_cast<double>(carry);
  sums[0] -= carry;
  kept_ = static_cast<double>(sums[0]) + Sign(1) * static_cast<double>(sums[1]);
  squarings_ = 0;
}

std::span<double> FftSquaring::Real() { return {plan_->Re(), plan_->Half()}; }
std::span<double> FftSquaring::Imaginary() { return {plan_->Im(), plan_->Half()}; }

FftInput FftSquaring::Forward() { return ops_.forward(plan_->View(), plan_->Re(), plan_->Im()); }
void FftSquaring::Middle() { ops_.middle(plan_->View(), plan_->Re(), plan_->Im()); }
void FftSquaring::Inverse() { ops_.inverse(plan_->View(), plan_->Re(), plan_->Im()); }
FftOutput FftSquaring::Output() { return ops_.finish(plan_->View(), plan_->Re(), plan_->Im()); }

double FftSquaring::Sign(std::size_t digit) const {
  return plan_->View().alternating && digit % 2 == 1 ? -1.0 : 1.0;
}

double FftSquaring::Place(std::size_t at, double carry, double& wrapped) {
  const std::size_t half = plan_->Half();
  const double radix = std::ldexp(1.0, size_.bits);
  const double toCarry = std::ldexp(1.0, -size_.bits);
  double change = 0;
  for (std::size_t k = at; carry != 0;) {
    double& digit = k < half ? plan_->Re()[k] : plan_->Im()[k - half];
    const double value = digit + carry;
    carry = std::nearbyint(value * toCarry);
    const double placed = value - carry * radix;
    change += Sign(k) * (placed - digit);
    digit = placed;
    if (++k == size_.length) {
      k = 0;
      wrapped += carry;
      carry = -carry;
    }
  }
  return change;
}

std::optional<FftFault> FftSquaring::Fail(FftCheck check, double error, std::uint64_t found,
                                          std::uint64_t expected, std::uint64_t modulus) {
  fault_ = FftFault{check, size_.length, squarings_, error, found, expected, modulus};
  return fault_;
}

std::optional<FftFault> FftSquaring::Settle(const FftInput& input, const FftOutput& output) {
  if (fault_) return fault_;
  ++squarings_;
  const std::uint64_t q = plan_->ValueModulus();
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  // The digits as this squaring loaded them against what the last one left.
  if (!Finite({input.sumLow, input.sumHigh, input.value})) {
    return Fail(FftCheck::Kept, notANumber, 0, Modulo(kept_, q), q);
  }
  if (input.value != kept_) {
    return Fail(FftCheck::Kept, 0, Modulo(input.value, q), Modulo(kept_, q), q);
  }
  // Each output near its integer: a NaN or an infinity is near none.
  if (!Finite({output.worstError, output.sumLow, output.sumHigh, output.valueOut, output.valueNew,
               output.carryHigh, output.carryWrap})) {
    return Fail(FftCheck::Rounding,
                std::isfinite(output.worstError) ? notANumber : output.worstError, 0, 0, 0);
  }
  worstError_ = std::max(worstError_, output.worstError);
  if (output.worstError > kFftMostError) {
    return Fail(FftCheck::Rounding, output.worstError, 0, 0, 0);
  }
  // The outputs at r against the square of the input at r.
  const std::uint64_t p = plan_->Prime();
  const std::uint64_t root = plan_->RootOfHalf();
  const std::uint64_t in = (Modulo(input.sumLow, p) + root * Modulo(input.sumHigh, p)) % p;
  const std::uint64_t out = (Modulo(output.sumLow, p) + root * Modulo(output.sumHigh, p)) % p;
  if (const std::uint64_t square = in * in % p; out != square) {
    return Fail(FftCheck::Sum, output.worstError, out, square, p);
  }
  // The carries the sweep could not place, then the value: what the
  // outputs were worth, less the wrapped carries times 2^(n bits) + 1, which
  // is 2 modulo 2^bits + 1 and modulo 2^bits - 1.
  double wrapped = output.carryWrap;
  double kept = output.valueNew;
  kept += Place(plan_->Half(), output.carryHigh, wrapped);
  kept += Place(0, -output.carryWrap, wrapped);
  const std::uint64_t valueNew = Modulo(kept, q);
  const std::uint64_t valueOut =
      Modulo(output.valueOut - 2 * static_cast<double>(Modulo(wrapped, q)), q);
  if (valueNew != valueOut) {
    return Fail(FftCheck::Carries, output.worstError, valueNew, valueOut, q);
  }
  kept_ = kept;
  if (squarings_ == static_cast<std::uint64_t>(size_.squarings)) {
    const std::uint64_t expected = size_.hashes[seed_];
    const std::uint64_t hash = ResidueHash(Real(), Imaginary(), size_.bits);
    if (hash != expected) return Fail(FftCheck::Residue, output.worstError, hash, expected, 0);
    Restart(seed_ + 1);
  }
  return std::nullopt;
}

std::optional<FftFault> FftSquaring::Step() {
  if (fault_) return fault_;
  const FftInput input = Forward();
  Middle();
  Inverse();
  return Settle(input, Output());
}

std::variant<std::int32_t, kernel::ExitCode> FftLoad::Accept(
    std::span<const std::string> arguments) {
  const auto run = FftArguments(arguments, Cpu());
  if (const auto* refused = std::get_if<kernel::ExitCode>(&run)) return *refused;
  set_ = std::get<FftRun>(run).set;
  return std::get<FftRun>(run).minutes;
}

void FftLoad::Hear(const kernel::Channel& channel) {
  for (std::size_t level = 0; level < heard_.size(); ++level) {
    heard_[level] = kernel::Read(channel.fft.cacheShares[level]);
  }
}

cpucaches::Shares FftLoad::Caches() {
  if (heard_[0] != 0) return heard_;
  const cpucaches::Levels levels = cpucaches::FromCpuid([](std::uint32_t leaf, std::uint32_t sub) {
    std::array<std::uint32_t, 4> r{};
    __cpuid_count(leaf, sub, r[0], r[1], r[2], r[3]);
    return r;
  });
  return {levels[0].bytes, levels[1].bytes, levels[2].bytes};
}

std::unique_ptr<FftSquaring> FftLoad::Squaring(const fft_table::Size& size, int seed) {
  return std::make_unique<FftSquaring>(size, set_, seed);
}

std::optional<kernel::ExitCode> FftLoad::Prepare() {
  auto clock = Clock();
  clockMs_ = clock ? std::move(clock) : SteadyMs;
  visits_ = FftLengths(Caches(), set_);
  squarings_.clear();
  try {
    for (const FftVisit& visit : visits_) squarings_.push_back(Squaring(*visit.size, 0));
  } catch (const std::bad_alloc&) {
    squarings_.clear();
    return kernel::ExitCode::NoMemory;
  }
  visit_ = 0;
  sinceMs_ = clockMs_();
  return std::nullopt;
}

std::uint32_t FftLoad::Length() const {
  return squarings_.empty() ? 0 : squarings_[visit_]->Length();
}

FftLevel FftLoad::Level() const { return visits_.empty() ? FftLevel::L1 : visits_[visit_].level; }

bool FftLoad::Pass() {
  if (squarings_.empty() || fault_) return false;
  FftSquaring& squaring = *squarings_[visit_];
  fault_ = squaring.Step();
  if (fault_) {
    fault_->level = Level();
    return false;
  }
  flops_ += FftFlops(squaring.Length());
  worstError_ = std::max(worstError_, squaring.WorstError());
  // The next length once this one has had its time and its round of
  // squarings is checked.
  if (squaring.Squarings() == 0 && clockMs_() - sinceMs_ >= kFftLengthMs) {
    visit_ = (visit_ + 1) % squarings_.size();
    sinceMs_ = clockMs_();
  }
  return true;
}

void FftLoad::Tell(kernel::Channel& channel) const {
  kernel::Write(channel.fft.length, Length());
  kernel::Write(channel.fft.level, static_cast<std::uint32_t>(Level()));
  kernel::Write(channel.head.flops, flops_);
  kernel::Write(channel.fft.worstError, std::bit_cast<std::uint64_t>(worstError_));
  if (!fault_) return;
  kernel::Write(channel.fft.squaring, fault_->squaring);
  kernel::Write(channel.fft.error, std::bit_cast<std::uint64_t>(fault_->error));
  kernel::Write(channel.fft.found, fault_->found);
  kernel::Write(channel.fft.expected, fault_->expected);
  kernel::Write(channel.fft.modulus, fault_->modulus);
  kernel::Write(channel.fft.faultLength, fault_->length);
  kernel::Write(channel.fft.faultLevel, static_cast<std::uint32_t>(fault_->level));
  kernel::Write(channel.fft.check, static_cast<std::uint32_t>(fault_->check) + 1U);
}

}  // namespace load
