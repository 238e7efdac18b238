#include "load.h"
#include "sieve.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

struct ArgumentCase {
  std::vector<std::string> arguments;
  std::optional<std::int32_t> minutes;
};

TEST(DurationFromArguments, TakesOneWholePositiveNumberWithItsMinusSignsRemoved) {
  const ArgumentCase cases[] = {
      {{"-5"}, 5},
      {{"5"}, 5},
      {{"--5"}, 5},
      {{"5-"}, 5},
      {{"-60"}, 60},
      {{"-+5"}, 5},
      {{"-$A"}, 10},
      {{"-2147483647"}, 2147483647},
      {{"-0"}, std::nullopt},
      {{"0"}, std::nullopt},
      {{"-abc"}, std::nullopt},
      {{"-"}, std::nullopt},
      {{""}, std::nullopt},
      {{"-1.5"}, std::nullopt},
      {{"-5 "}, std::nullopt},
      {{"-$FFFFFFFF"}, std::nullopt},   // the pattern is -1
      {{"-2147483648"}, std::nullopt},  // without its sign it no longer fits
      {{}, std::nullopt},
      {{"-5", "-5"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    EXPECT_EQ(load::DurationFromArguments(c.arguments), c.minutes) << shown;
  }
}

TEST(Sieve, LeavesFlagOneAndThe46PrimesUpTo200Set) {
  const auto flags = load::Sieve();
  std::vector<int> set;
  for (int i = 0; i <= load::SieveLimit; ++i) {
    if (flags[static_cast<size_t>(i)]) set.push_back(i);
  }
  ASSERT_EQ(set.size(), 47U);
  EXPECT_EQ(set.front(), 1);
  EXPECT_EQ(set[1], 2);
  EXPECT_EQ(set.back(), 199);
  for (int n : set) {
    for (int d = 2; d * d <= n; ++d) EXPECT_NE(n % d, 0) << n << " is not prime";
  }
}

TEST(Sieve, EveryPassStartsFromAFreshTable) {
  auto first = load::Sieve();
  first[4] = true;  // scribbling on one table must not reach the next
  const auto second = load::Sieve();
  EXPECT_FALSE(second[4]);
  EXPECT_FALSE(second[0]);
}

// A table as the check sees it.
std::span<const bool, load::SieveLimit + 1> AsTable(const std::unique_ptr<bool[]>& flags) {
  return std::span<const bool, load::SieveLimit + 1>(flags.get(), load::SieveLimit + 1);
}

TEST(SieveCheck, PassesARightTableAndCatchesEveryFlagGoneWrong) {
  auto table = load::Sieve();
  ASSERT_TRUE(load::IsSieveRight(AsTable(table)));
  EXPECT_TRUE(load::CheckedSievePass());
  // Any one flag flipped, wherever it is.
  for (std::size_t i = 0; i <= load::SieveLimit; ++i) {
    table[i] = !table[i];
    EXPECT_FALSE(load::IsSieveRight(AsTable(table))) << "flag " << i << " flipped";
    table[i] = !table[i];
  }
  // A flag's byte that is neither 0 nor 1, as a fault may leave it.
  reinterpret_cast<unsigned char*>(table.get())[2] = 0x03;
  EXPECT_FALSE(load::IsSieveRight(AsTable(table)));
  reinterpret_cast<unsigned char*>(table.get())[2] = 0x01;
  ASSERT_TRUE(load::IsSieveRight(AsTable(table)));
  // Two flags swapped: still 47 set, but 9 is no prime and 7 is one.
  table[7] = false;
  table[9] = true;
  EXPECT_FALSE(load::IsSieveRight(AsTable(table)));
}

TEST(RunPasses, AWrongPassEndsTheLoopAtOnceWithCode3) {
  // The pass the kernel runs, with its table spoilt on the fourth pass the
  // way a processor erring under load would.
  int passes = 0;
  int checks = 0;
  const auto end = load::RunPasses(
      [&] {
        auto table = load::Sieve();
        if (++passes == 4) table[200] = true;
        return load::IsSieveRight(AsTable(table));
      },
      [&] {
        ++checks;
        return false;  // the time is never up
      });
  EXPECT_EQ(end, kernel::ExitCode::WrongResult);
  EXPECT_EQ(static_cast<int>(end), 3);
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(checks, 3) << "no round after the wrong pass";
}

TEST(RunPasses, RightPassesRunUntilTheTimeIsUpAndEndWithCode0) {
  int passes = 0;
  const auto end = load::RunPasses(
      [&] {
        ++passes;
        return load::CheckedSievePass();
      },
      [&] { return passes == 1000; });
  EXPECT_EQ(end, kernel::ExitCode::TimeUp);
  EXPECT_EQ(static_cast<int>(end), 0);
  EXPECT_EQ(passes, 1000);
}

// The kernel's time-out check, every 3 s, with a hand-driven tick counter.
class TimeOutTest : public ::testing::Test {
 protected:
  static constexpr ticks::Tick kCheckMs = 3000;

  // Ticks from `start` until the first check that finds the run over.
  static std::int64_t RunLength(ticks::Tick start, std::int32_t minutes) {
    load::RunClock clock(start);
    ticks::Tick now = start;
    for (std::int64_t checks = 1;; ++checks) {
      now += kCheckMs;
      if (ticks::IsPast(clock.Advance(now), minutes)) return checks * kCheckMs;
    }
  }
};

TEST_F(TimeOutTest, EndsAtTheFirstCheckStrictlyPastTheDuration) {
  EXPECT_EQ(RunLength(0, 1), 63'000);  // 60 000 is not past 60 000
  EXPECT_EQ(RunLength(12345, 5), 303'000);
  EXPECT_EQ(RunLength(0, 60), 3'603'000);
}

TEST_F(TimeOutTest, ATickCounterWrappingMidRunChangesNothing) {
  EXPECT_EQ(RunLength(0xFFFFFFFFU - 10'000, 1), 63'000);
  EXPECT_EQ(RunLength(0xFFFFFFFFU, 60), 3'603'000);
}

TEST_F(TimeOutTest, DurationsBeyondThe32BitTickSpanRunTheirFullLength) {
  // 71 583 minutes is longer than 2^32 ms; a plain 32-bit difference would
  // wrap and never see the end, a clamped one would end 49.7 days early.
  constexpr std::int32_t kMinutes = 71'583;
  const std::int64_t length = RunLength(0x12345678U, kMinutes);
  EXPECT_GT(length, std::int64_t{kMinutes} * 60'000);
  EXPECT_LE(length, std::int64_t{kMinutes} * 60'000 + kCheckMs);
}

TEST(IsPast, ComparesWithoutOverflowForEveryDuration) {
  EXPECT_FALSE(ticks::IsPast(60'000, 1));
  EXPECT_TRUE(ticks::IsPast(60'001, 1));
  EXPECT_FALSE(ticks::IsPast(0xFFFFFFFFLL, INT32_MAX));
  EXPECT_TRUE(ticks::IsPast(std::int64_t{INT32_MAX} * 60'000 + 1, INT32_MAX));
}

TEST(ElapsedMs, IsTheDifferenceModulo2To32) {
  EXPECT_EQ(ticks::ElapsedMs(5, 0xFFFFFFFBU), 10U);
  EXPECT_EQ(ticks::ElapsedMs(1000, 1000), 0U);
}

}  // namespace
