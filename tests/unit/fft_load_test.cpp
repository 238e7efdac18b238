// The FFT load: every length in every set reaching the result worked out
// exactly (and that result agreeing with a big-integer squaring of our
// own), each check catching the fault it is there for, and vorlakf.exe's
// command line and channel.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fft.h"

namespace {

using load::FftCheck;
using load::FftSquaring;

std::vector<vectorset::Set> Sets() { return vectorset::RunnableFftSets(vectorset::ReadCpu()); }
std::string NameOf(vectorset::Set set) { return std::string(vectorset::ArgumentName(set)); }

const load::fft_table::Size& Smallest() { return load::fft_table::kSizes[0]; }

TEST(FftLoad, EveryLengthInEverySetReachesItsKnownResultAndStartsOver) {
  ASSERT_FALSE(Sets().empty());
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    for (const auto& size : load::fft_table::kSizes) {
      SCOPED_TRACE(size.length);
      FftSquaring squaring(size, set);
      for (int s = 1; s <= size.squarings; ++s) {
        ASSERT_EQ(squaring.Step(), std::nullopt) << "squaring " << s;
      }
      EXPECT_EQ(squaring.Squarings(), 0U) << "checked and started over";
      EXPECT_GT(squaring.WorstError(), 0.0);
      EXPECT_LT(squaring.WorstError(), 0.1) << "the bits leave room below 0.40";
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
  // The start, as the kernel and the table's script make it.
  std::vector<std::uint32_t> value(n * static_cast<std::size_t>(bits) / 32 + 1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t digit = (k * 0x9E3779B97F4A7C15ULL + n) >> (64 - bits);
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
  // The top bit: 2^bits itself, all digits 0.
  const bool top = number.Value().back() == 1;
  const std::uint64_t hash = top ? 0
                                 : load::ResidueHash(std::span(digits).first(n / 2),
                                                     std::span(digits).subspan(n / 2), bits);
  EXPECT_EQ(hash, size.hash);
}

TEST(FftLoad, ABitTurnedMidTransformFailsRoundingOrTheSumAndOneTooSmallToMatterDoesNot) {
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    struct Case {
      int bit;     // of a point's real part, after the forward transform
      bool fails;  // the result changes
    };
    // The lowest bit of a mantissa moves the point by far less than the
    // rounding tolerates; the top bits of the exponent move it by orders
    // of magnitude.
    for (const Case c : {Case{0, false}, Case{62, true}, Case{60, true}}) {
      SCOPED_TRACE(c.bit);
      FftSquaring squaring(Smallest(), set);
      ASSERT_EQ(squaring.Step(), std::nullopt);
      const std::uint64_t sum = squaring.Forward();
      double& point = squaring.Real()[37];
      point =
          std::bit_cast<double>(std::bit_cast<std::uint64_t>(point) ^ (std::uint64_t{1} << c.bit));
      squaring.Middle();
      squaring.Inverse();
      const auto fault = squaring.Finish(sum);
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
    const std::uint64_t sum = squaring.Forward();
    squaring.Middle();
    squaring.Inverse();
    // Output 10 one unit higher: before the weights come off, it is m
    // zeta^10 units more, which rounds as cleanly as the rest.
    const std::size_t m = Smallest().length / 2;
    const double angle = 3.14159265358979323846 * 10 / (2.0 * static_cast<double>(m));
    squaring.Real()[10] += static_cast<double>(m) * std::cos(angle);
    squaring.Imaginary()[10] += static_cast<double>(m) * std::sin(angle);
    const auto fault = squaring.Finish(sum);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->check, FftCheck::Sum);
    EXPECT_LT(fault->error, 0.1);
    EXPECT_NE(fault->found, fault->expected);
    EXPECT_LT(fault->found, load::kFftPrime);
  }
}

TEST(FftLoad, AChangedCarryKeepsRoundingAndTheSumButFailsTheKnownResult) {
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    FftSquaring squaring(Smallest(), set);
    ASSERT_EQ(squaring.Step(), std::nullopt);
    squaring.Real()[5] += 1;  // as a carry that went astray
    std::optional<load::FftFault> fault;
    for (int s = 2; s <= Smallest().squarings && !fault; ++s) fault = squaring.Step();
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->check, FftCheck::Residue);
    EXPECT_EQ(fault->squaring, static_cast<std::uint64_t>(Smallest().squarings));
    EXPECT_EQ(fault->expected, Smallest().hash);
    EXPECT_NE(fault->found, fault->expected);
  }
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
class ClockedFftLoad final : public load::FftLoad {
 public:
  std::uint64_t ms = 0;

 protected:
  std::function<std::uint64_t()> Clock() override {
    return [this] { return ms; };
  }
};

TEST(FftKernelLoad, WalksTheLengthsInTurnsAndTellsItsLengthFlopsErrorAndAFailedCheck) {
  ClockedFftLoad fft;
  ASSERT_EQ(std::get<std::int32_t>(fft.Accept(std::vector<std::string>{"-2", "sse2"})), 2);
  ASSERT_EQ(fft.Prepare(), std::nullopt);
  kernel::Channel channel{};
  ASSERT_TRUE(fft.Pass());
  fft.Tell(channel);
  EXPECT_EQ(channel.fftLength, load::fft_table::kSizes[0].length);
  EXPECT_EQ(channel.flops, load::FftFlops(channel.fftLength));
  EXPECT_GT(std::bit_cast<double>(channel.fftWorstError), 0.0);
  EXPECT_EQ(channel.fftCheck, 0U);

  // Its time at a length over, it ends the round it is in, then takes the next.
  fft.ms += load::kFftLengthMs;
  for (int s = 1; s < load::fft_table::kSizes[0].squarings; ++s) {
    EXPECT_EQ(fft.Length(), load::fft_table::kSizes[0].length) << s;
    ASSERT_TRUE(fft.Pass());
  }
  EXPECT_EQ(fft.Length(), load::fft_table::kSizes[1].length);
}

}  // namespace
