// The FFT load: every length in every set reaching the results worked out
// exactly from the table's starts (and one of them agreeing with a
// big-integer squaring of our own), the bytes each length holds and the
// lengths chosen by the caches, each check catching in its own squaring the
// fault it is there for, a failed allocation, and vorlakf.exe's command
// line and channel.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "fft.h"
#include "fft_set.h"
#include "fft_sse2.h"

// Every allocation of this test program, counted where a test asks: what
// is live of what was allocated meanwhile. Each block keeps its size (and,
// aligned, where it began) just before what it hands out.
namespace {

thread_local bool counting = false;
thread_local std::int64_t liveBytes = 0;

struct Header {
  void* begin;
  std::size_t size;
  bool counted;
};

void* Allocate(std::size_t size, std::size_t alignment) {
  alignment = std::max(alignment, alignof(std::max_align_t));
  const std::size_t room = (sizeof(Header) + alignment - 1) / alignment * alignment;
  void* const begin = std::malloc(size + room + alignment);
  if (begin == nullptr) throw std::bad_alloc();
  const auto at =
      (reinterpret_cast<std::uintptr_t>(begin) + room + alignment - 1) / alignment * alignment;
  auto* const header = reinterpret_cast<Header*>(at) - 1;
  *header = {begin, size, counting};
  if (counting) liveBytes += static_cast<std::int64_t>(size);
  return reinterpret_cast<void*>(at);
}

void Free(void* pointer) noexcept {
  if (pointer == nullptr) return;
  const Header header = *(static_cast<Header*>(pointer) - 1);
  if (header.counted && counting) liveBytes -= static_cast<std::int64_t>(header.size);
  std::free(header.begin);
}

// What a scope allocates and keeps.
class Counted {
 public:
  Counted() {
    liveBytes = 0;
    counting = true;
  }
  ~Counted() { counting = false; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  [[nodiscard]] std::int64_t Live() const { return liveBytes; }
};

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t /*size*/) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::size_t /*size*/) noexcept { Free(pointer); }
void operator delete(void* pointer, std::align_val_t /*alignment*/) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::align_val_t /*alignment*/) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  Free(pointer);
}
void operator delete[](void* pointer, std::size_t /*size*/,
                       std::align_val_t /*alignment*/) noexcept {
  Free(pointer);
}

namespace {

using load::FftCheck;
using load::FftLevel;
using load::FftSquaring;
using load::fft_table::kSizes;

std::vector<vectorset::Set> Sets() { return vectorset::RunnableFftSets(vectorset::ReadCpu()); }
std::string NameOf(vectorset::Set set) { return std::string(vectorset::ArgumentName(set)); }
const load::fft_table::Size& Smallest() { return kSizes[0]; }
// A length whose round is many squarings long, for faults far from its end.
const load::fft_table::Size& Middling() { return kSizes[4]; }

// A squaring's steps, for faults planted between them.
struct Steps {
  FftSquaring& squaring;
  load::FftInput input{};
  void ToOutputs() {
    input = squaring.Forward();
    squaring.Middle();
    squaring.Inverse();
  }
  std::optional<load::FftFault> Finish() { return squaring.Settle(input, squaring.Output()); }
};

TEST(FftLoad, EveryLengthReachesItsKnownResultFromEachStartInTheWidestSetAndFromOneInTheOthers) {
  ASSERT_FALSE(Sets().empty());
  const vectorset::Set widest = Sets().back();
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    for (std::size_t s = 0; s < std::size(kSizes); ++s) {
      const auto& size = kSizes[s];
      SCOPED_TRACE(size.length);
      const int first = set == widest ? 0 : static_cast<int>(s % load::fft_table::kSeeds);
      const int starts = set == widest ? load::fft_table::kSeeds : 1;
      FftSquaring squaring(size, set, first);
      for (int start = 0; start < starts; ++start) {
        SCOPED_TRACE(first + start);
        EXPECT_EQ(squaring.Seed(), first + start);
        for (int k = 1; k <= size.squarings; ++k) {
          ASSERT_EQ(squaring.Step(), std::nullopt) << "squaring " << k;
        }
        EXPECT_EQ(squaring.Squarings(), 0U) << "checked and started over";
      }
      EXPECT_GT(squaring.WorstError(), 0.0);
      EXPECT_LT(squaring.WorstError(), 0.05) << "the bits leave room below 0.40";
    }
  }
}

// A number modulo 2^bits + 1 in 32-bit limbs, squared the schoolbook way:
// nothing of the FFT.
class BigModular {
 public:
  BigModular(std::size_t bits, std::vector<std::uint32_t> value)
      : limbs_(bits / 32), value_(std::move(value)) {}

  void Square() {
    std::vector<std::uint64_t> wide(2 * limbs_ + 2, 0);
    for (std::size_t i = 0; i < value_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < value_.size(); ++j) {
        const std::uint64_t sum = wide[i + j] + std::uint64_t{value_[i]} * value_[j] + carry;
        wide[i + j] = sum & 0xFFFFFFFFU;
        carry = sum >> 32;
      }
      for (std::size_t k = i + value_.size(); carry != 0; ++k) {
        const std::uint64_t sum = wide[k] + carry;
        wide[k] = sum & 0xFFFFFFFFU;
        carry = sum >> 32;
      }
    }
    // low - high, modulo 2^bits + 1: the high part is worth -1 each.
    std::int64_t borrow = 0;
    std::vector<std::uint32_t> result(limbs_ + 1, 0);
    for (std::size_t i = 0; i <= limbs_; ++i) {
      const std::int64_t low = i < limbs_ ? static_cast<std::int64_t>(wide[i]) : 0;
      const std::int64_t high = static_cast<std::int64_t>(wide[limbs_ + i]);
      std::int64_t d = low - high + borrow;
      borrow = 0;
      while (d < 0) {
        d += std::int64_t{1} << 32;
        --borrow;
      }
      result[i] = static_cast<std::uint32_t>(d);
    }
    // Negative: add the modulus, 2^bits + 1, until it is not.
    while (borrow < 0) {
      std::uint64_t carry = 1;  // the + 1
      for (std::size_t i = 0; i <= limbs_; ++i) {
        const std::uint64_t sum = std::uint64_t{result[i]} + carry + (i == limbs_ ? 1U : 0U);
        result[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
      }
      borrow += static_cast<std::int64_t>(carry);
    }
    // From 0 to 2^bits: low - high lies above -(2^bits + 2), and each turn
    // adds 2^bits + 1.
    value_ = std::move(result);
  }
  [[nodiscard]] const std::vector<std::uint32_t>& Value() const { return value_; }

 private:
  std::size_t limbs_;
  std::vector<std::uint32_t> value_;
};

TEST(FftLoad, TheKnownResultIsThatOfAnExactSquaringOfOurOwn) {
  const auto& size = Smallest();
  const std::size_t n = size.length;
  const int bits = size.bits;
  const int seed = 3;
  // The start, as the kernel and the table's script make it.
  std::vector<std::uint32_t> value(n * static_cast<std::size_t>(bits) / 32 + 1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    std::uint64_t mixed = k * load::fft_table::kGolden + (seed + 1) * load::fft_table::kSeedStep +
                          std::uint64_t{size.length};
    mixed = (mixed ^ (mixed >> 30)) * load::fft_table::kMixFirst;
    mixed = (mixed ^ (mixed >> 27)) * load::fft_table::kMixSecond;
    const std::uint64_t digit = (mixed ^ (mixed >> 31)) >> (64 - bits);
    for (int b = 0; b < bits; ++b) {
      if (((digit >> b) & 1U) != 0) {
        const std::size_t at = k * static_cast<std::size_t>(bits) + static_cast<std::size_t>(b);
        value[at / 32] |= 1U << (at % 32);
      }
    }
  }
  BigModular number(n * static_cast<std::size_t>(bits), value);
  for (int s = 0; s < size.squarings; ++s) number.Square();
  // Its digits as the table hashes them.
  std::vector<double> digits(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::uint64_t digit = 0;
    for (int b = 0; b < bits; ++b) {
      const std::size_t at = k * static_cast<std::size_t>(bits) + static_cast<std::size_t>(b);
      digit |= std::uint64_t{(number.Value()[at / 32] >> (at % 32)) & 1U} << b;
    }
    digits[k] = static_cast<double>(digit);
  }
  // The top bit, 2^bits itself, all digits 0, is not reached from here.
  ASSERT_NE(number.Value().back(), 1U);
  EXPECT_EQ(
      load::ResidueHash(std::span(digits).first(n / 2), std::span(digits).subspan(n / 2), bits),
      size.hashes[seed]);
}

TEST(FftLoad, EachLengthHoldsTheBytesItIsSaidToAndThatIsAboutTwentySixADigit) {
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    for (const auto& size : kSizes) {
      SCOPED_TRACE(size.length);
      std::int64_t live = 0;
      {
        const Counted counted;
        const auto squaring = std::make_unique<FftSquaring>(size, set);
        live = counted.Live();
      }
      EXPECT_EQ(live, static_cast<std::int64_t>(load::FftWorkingSetBytes(size.length, set)));
      // Digits 8, weights 8, twiddles 8, powers 2, a few lines between them.
      const double perDigit = static_cast<double>(live) / size.length;
      EXPECT_GE(perDigit, 26.0);
      EXPECT_LT(perDigit, size.length >= 4096 ? 26.5 : 30.0);
    }
  }
}

TEST(FftLengths, TakeTheLongestTwoOfEachCachesShareAndOneFromTheRam) {
  using Shares = cpucaches::Shares;
  constexpr std::uint64_t K = 1024;
  constexpr std::uint64_t M = K * K;
  // The lengths and levels expected in AVX-512, shortest first: "1K L1".
  struct Case {
    const char* what;
    Shares shares;
    std::vector<std::pair<std::uint32_t, FftLevel>> expected;
  };
  using L = FftLevel;
  const Case cases[] = {
      {"15 kernels on a Zen 5 with 48 KB, 1 MB, 32 MB",
       {48 * K, M, 32 * M / 15},
       {{512, L::L1},
        {1024, L::L1},
        {16384, L::L2},
        {32768, L::L2},
        {65536, L::L3},
        {262144, L::Ram}}},
      {"alone there",
       {48 * K, M, 32 * M},
       {{512, L::L1},
        {1024, L::L1},
        {16384, L::L2},
        {32768, L::L2},
        {524288, L::L3},
        {1048576, L::L3},
        {2097152, L::Ram}}},
      {"two threads of a core with 32 KB and 1.25 MB, 24 MB for 16",
       {16 * K, 640 * K, 24 * M / 16},
       {{256, L::L1},
        {512, L::L1},
        {8192, L::L2},
        {16384, L::L2},
        {32768, L::L3},
        {131072, L::Ram}}},
      {"an X3D alone: no length beyond twice its 96 MB, the longest beyond it",
       {32 * K, M, 96 * M},
       {{512, L::L1},
        {1024, L::L1},
        {16384, L::L2},
        {32768, L::L2},
        {1048576, L::L3},
        {2097152, L::L3}}},
      {"nothing known: 32 KB and eight times it",
       {0, 0, 0},
       {{512, L::L1}, {1024, L::L1}, {4096, L::L2}, {8192, L::L2}, {32768, L::Ram}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::uint32_t, FftLevel>> chosen;
    for (const load::FftVisit& visit : load::FftLengths(c.shares, vectorset::Set::Avx512)) {
      chosen.emplace_back(visit.size->length, visit.level);
      // Where it is said to lie, its bytes do.
      EXPECT_EQ(visit.level, load::FftLevelOf(load::FftWorkingSetBytes(visit.size->length,
                                                                       vectorset::Set::Avx512),
                                              c.shares));
    }
    EXPECT_EQ(chosen, c.expected);
  }
}

TEST(FftLoad, ABitTurnedMidTransformFailsRoundingOrTheSumAndOneTooSmallToMatterDoesNot) {
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    struct Case {
      int bit;     // of a point's real part, after the first stages
      bool fails;  // the result changes
    };
    // The lowest bit of a mantissa moves the point by far less than the
    // rounding tolerates; the top bits of the exponent move it by orders
    // of magnitude.
    for (const Case c : {Case{0, false}, Case{62, true}, Case{60, true}}) {
      SCOPED_TRACE(c.bit);
      FftSquaring squaring(Smallest(), set);
      ASSERT_EQ(squaring.Step(), std::nullopt);
      Steps steps{squaring};
      steps.input = squaring.Forward();
      double& point = squaring.Real()[37];
      point =
          std::bit_cast<double>(std::bit_cast<std::uint64_t>(point) ^ (std::uint64_t{1} << c.bit));
      squaring.Middle();
      squaring.Inverse();
      const auto fault = steps.Finish();
      if (!c.fails) {
        EXPECT_EQ(fault, std::nullopt);
        // Rightly no fault: the result is still the known one.
        while (squaring.Squarings() != 0) ASSERT_EQ(squaring.Step(), std::nullopt);
        continue;
      }
      ASSERT_TRUE(fault.has_value());
      EXPECT_TRUE(fault->check == FftCheck::Rounding || fault->check == FftCheck::Sum);
      EXPECT_EQ(fault->length, Smallest().length);
      EXPECT_EQ(fault->squaring, 2U);
      EXPECT_EQ(squaring.Step(), fault) << "the squarings end with it";
    }
  }
}

TEST(FftLoad, AnOutputOneUnitOffPassesRoundingButNotTheSum) {
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    FftSquaring squaring(Smallest(), set);
    Steps steps{squaring};
    steps.ToOutputs();
    // Output 10 one unit higher: before its weight zeta^10 m^(-1/3) comes
    // off, zeta^10 m^(1/3) more, which rounds as cleanly as the rest.
    const double m = static_cast<double>(Smallest().length / 2);
    const double angle = 3.14159265358979323846 * 10 / (2.0 * m);
    squaring.Real()[10] += std::cbrt(m) * std::cos(angle);
    squaring.Imaginary()[10] += std::cbrt(m) * std::sin(angle);
    const auto fault = steps.Finish();
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->check, FftCheck::Sum);
    EXPECT_LT(fault->error, 0.1);
    EXPECT_NE(fault->found, fault->expected);
    EXPECT_EQ(fault->modulus, 7340033U);
    EXPECT_LT(fault->found, fault->modulus);
  }
}

// NaN and infinity fail the rounding check by name, wherever they come in.
TEST(FftLoad, ANanOrAnInfinityAmongTheOutputsFailsRoundingAndAmongTheDigitsWhatWasKept) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    for (const double planted : {nan, infinity, -infinity}) {
      SCOPED_TRACE(planted);
      {
        FftSquaring squaring(Smallest(), set);
        Steps steps{squaring};
        steps.ToOutputs();
        squaring.Imaginary()[77] = planted;
        const auto fault = steps.Finish();
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->check, FftCheck::Rounding);
        EXPECT_FALSE(std::isfinite(fault->error));
        EXPECT_EQ(fault->squaring, 1U);
      }
      FftSquaring squaring(Smallest(), set);
      ASSERT_EQ(squaring.Step(), std::nullopt);
      squaring.Real()[3] = planted;
      const auto fault = squaring.Step();
      ASSERT_TRUE(fault.has_value());
      EXPECT_EQ(fault->check, FftCheck::Kept);
      EXPECT_FALSE(std::isfinite(fault->error));
      EXPECT_EQ(fault->squaring, 2U);
    }
  }
}

// The carries and the digits between squarings, each faulted far from the
// round's end: found in that squaring, as a round that the time-out cuts off
// would find it.
TEST(FftLoad, ACarryOffOrLostAndADigitChangedAtLoadAreFoundInTheirOwnSquaring) {
  const auto& size = Middling();
  ASSERT_GT(size.squarings, 8);
  struct Case {
    const char* what;
    std::function<void(FftSquaring&, load::FftOutput&)> plant;  // after the sweep
    FftCheck check;
  };
  const Case cases[] = {
      {"the carry into the high half one more",
       [](FftSquaring&, load::FftOutput& output) { output.carryHigh += 1; }, FftCheck::Carries},
      {"the carry that wraps round lost",
       [](FftSquaring&, load::FftOutput& output) { output.carryWrap = 0; }, FftCheck::Carries},
      {"a digit one more after its carries",
       [](FftSquaring& squaring, load::FftOutput&) { squaring.Imaginary()[100] += 1; },
       FftCheck::Kept},
  };
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      FftSquaring squaring(size, set);
      for (int k = 0; k < 5; ++k) ASSERT_EQ(squaring.Step(), std::nullopt);
      Steps steps{squaring};
      steps.ToOutputs();
      load::FftOutput output = squaring.Output();
      ASSERT_NE(output.carryWrap, 0.0);
      c.plant(squaring, output);
      auto fault = squaring.Settle(steps.input, output);
      // A digit changed after the squaring that made it: the next one's load.
      if (!fault) fault = squaring.Step();
      ASSERT_TRUE(fault.has_value());
      EXPECT_EQ(fault->check, c.check);
      EXPECT_EQ(fault->squaring, c.check == FftCheck::Kept ? 7U : 6U);
      EXPECT_EQ(fault->modulus, size.bits == 16 ? 65537U : 131071U);
      EXPECT_NE(fault->found, fault->expected);
    }
  }
}

// The carries inside the sweep, in the set every CPU runs: the operation that
// hands a carry up one lane hands one lane a carry one too many, once.
struct CarryOnce : load::FftSse2Vector {
  static inline int calls = 0;
  static inline int faultyCall = -1;
  static T ShiftIn(T previous, T x) {
    const T shifted = FftSse2Vector::ShiftIn(previous, x);
    return calls++ == faultyCall ? _mm_add_pd(shifted, _mm_set_pd(0, 1)) : shifted;
  }
};

TEST(FftLoad, ACarryOneTooManyInsideTheSweepIsFoundInItsSquaring) {
  FftSquaring squaring(Middling(), load::kFftOps<CarryOnce>, CarryOnce::K);
  for (int k = 0; k < 3; ++k) ASSERT_EQ(squaring.Step(), std::nullopt);
  // The sweep hands up two carries of the real and two of the imaginary
  // half each step: this is one of the real half's second carries, well
  // inside the data.
  CarryOnce::calls = 0;
  CarryOnce::faultyCall = 4 * 321 + 1;
  const auto fault = squaring.Step();
  CarryOnce::faultyCall = -1;
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->check, FftCheck::Carries);
  EXPECT_EQ(fault->squaring, 4U);
}

TEST(FftArguments, TakeTheMinutesThenASetThisCpuRuns) {
  vectorset::CpuReadings avx2;  // AVX2 and FMA, no AVX-512
  avx2.sse2 = avx2.fma = avx2.osxsave = avx2.avx = avx2.avx2 = true;
  avx2.xcr0 = 0x07;
  using Code = kernel::ExitCode;
  using Set = vectorset::Set;
  struct Case {
    std::vector<std::string> arguments;
    std::variant<load::FftRun, kernel::ExitCode> expected;
  };
  const Case cases[] = {
      {{"-5"}, load::FftRun{5, Set::Avx2}},  // the widest it runs
      {{"60", "sse2"}, load::FftRun{60, Set::Sse2}},
      {{"-1", "AVX2"}, load::FftRun{1, Set::Avx2}},
      {{"-5", "avx512"}, Code::SetNotSupported},
      {{"-5", "avx"}, Code::Refused},
      {{"-5", "fma"}, Code::Refused},
      {{}, Code::Refused},
      {{"avx2"}, Code::Refused},
      {{"-0", "avx2"}, Code::Refused},
      {{"-5", "avx2", "1"}, Code::Refused},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& argument : c.arguments) shown += "[" + argument + "]";
    const auto run = load::FftArguments(c.arguments, avx2);
    ASSERT_EQ(run.index(), c.expected.index()) << shown;
    if (const auto* code = std::get_if<kernel::ExitCode>(&c.expected)) {
      EXPECT_EQ(std::get<kernel::ExitCode>(run), *code) << shown;
      continue;
    }
    EXPECT_EQ(std::get<load::FftRun>(run).minutes, std::get<load::FftRun>(c.expected).minutes);
    EXPECT_EQ(std::get<load::FftRun>(run).set, std::get<load::FftRun>(c.expected).set) << shown;
  }
}

// vorlakf.exe's load with a clock turned by hand.
class ClockedFftLoad : public load::FftLoad {
 public:
  std::uint64_t ms = 0;

 protected:
  std::function<std::uint64_t()> Clock() override {
    return [this] { return ms; };
  }
};

TEST(FftKernelLoad, TakesTheLaunchersSharesWalksItsLengthsInTurnsAndTellsLengthLevelAndFault) {
  ClockedFftLoad fft;
  ASSERT_EQ(std::get<std::int32_t>(fft.Accept(std::vector<std::string>{"-2", "sse2"})), 2);
  kernel::Channel channel{};
  channel.fft.cacheShares[0] = 16 << 10;
  channel.fft.cacheShares[1] = 256 << 10;
  channel.fft.cacheShares[2] = 1 << 20;
  fft.Hear(channel);
  ASSERT_EQ(fft.Prepare(), std::nullopt);
  const auto expected = load::FftLengths({16 << 10, 256 << 10, 1 << 20}, vectorset::Set::Sse2);
  ASSERT_EQ(fft.Visits().size(), expected.size());
  EXPECT_EQ(fft.Visits().front().size, expected.front().size);
  EXPECT_EQ(fft.Visits().back().level, FftLevel::Ram);

  ASSERT_TRUE(fft.Pass());
  fft.Tell(channel);
  EXPECT_EQ(channel.fft.length, expected[0].size->length);
  EXPECT_EQ(channel.fft.level, static_cast<std::uint32_t>(FftLevel::L1));
  EXPECT_EQ(channel.head.flops, load::FftFlops(channel.fft.length));
  EXPECT_GT(std::bit_cast<double>(channel.fft.worstError), 0.0);
  EXPECT_EQ(channel.fft.check, 0U);

  // Its time at a length over, it ends the round it is in, then takes the
  // next, and after the last the first again.
  int made = 1;
  for (std::size_t visit = 0; visit < expected.size(); ++visit) {
    fft.ms += load::kFftLengthMs;
    const auto& size = *expected[visit].size;
    for (; made < size.squarings; ++made) {
      EXPECT_EQ(fft.Length(), size.length) << made;
      ASSERT_TRUE(fft.Pass());
    }
    made = 0;
    EXPECT_EQ(fft.Length(), expected[(visit + 1) % expected.size()].size->length);
    EXPECT_EQ(fft.Level(), expected[(visit + 1) % expected.size()].level);
  }
}

// A load whose lengths' memory cannot be had.
class StarvedFftLoad final : public load::FftLoad {
 protected:
  std::unique_ptr<FftSquaring> Squaring(const load::fft_table::Size& size, int seed) override {
    if (size.length > 4096) throw std::bad_alloc();
    return FftLoad::Squaring(size, seed);
  }
};

TEST(FftKernelLoad, EndsWithNoMemoryWhereItsLengthsCannotBeHad) {
  StarvedFftLoad fft;
  ASSERT_EQ(std::get<std::int32_t>(fft.Accept(std::vector<std::string>{"-1", "sse2"})), 1);
  EXPECT_EQ(fft.Prepare(), kernel::ExitCode::NoMemory);
  EXPECT_FALSE(fft.Pass()) << "no pass without its lengths";
}

}  // namespace
