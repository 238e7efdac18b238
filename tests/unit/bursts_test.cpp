#include "bursts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using load::Bursts;

struct Phase {
  bool busy;
  std::int64_t fromMs;
  std::int64_t untilMs;
};

// The phases of a schedule as the kernel meets them, read every ms.
std::vector<Phase> PhasesOf(std::uint64_t seed, std::int64_t endMs) {
  Bursts bursts(seed, endMs);
  std::vector<Phase> phases;
  for (std::int64_t ms = 0; ms < endMs + 1'000; ++ms) {
    const auto phase = bursts.At(ms);
    if (phases.empty() || phases.back().untilMs != phase.untilMs) {
      phases.push_back({phase.busy, phases.empty() ? 0 : phases.back().untilMs, phase.untilMs});
    }
  }
  return phases;
}

TEST(Bursts, AlternateBusyAndRestOf20To300MsAboutHalfBusyAndEndWithTheKernelsTime) {
  constexpr std::int64_t kTurnMs = 60'000;
  for (const std::uint64_t seed : {0ULL, 1ULL, 2ULL, 0x123456789ABCDEFULL, ~0ULL}) {
    SCOPED_TRACE(seed);
    const auto phases = PhasesOf(seed, kTurnMs);
    ASSERT_GT(phases.size(), 2U);
    EXPECT_TRUE(phases.front().busy);
    std::int64_t busyMs = 0;
    for (std::size_t i = 0; i < phases.size(); ++i) {
      const Phase& phase = phases[i];
      if (i > 0) {
        EXPECT_NE(phase.busy, phases[i - 1].busy);
      }
      const std::int64_t length = phase.untilMs - phase.fromMs;
      EXPECT_LE(length, Bursts::kLongestMs);
      // Only the last is cut short, by the kernel's end.
      if (i + 1 < phases.size()) {
        EXPECT_GE(length, Bursts::kShortestMs);
      }
      if (phase.busy) busyMs += length;
    }
    EXPECT_EQ(phases.back().untilMs, kTurnMs) << "a phase outlives the kernel's time";
    EXPECT_GT(busyMs, kTurnMs * 40 / 100);
    EXPECT_LT(busyMs, kTurnMs * 60 / 100);
    // Many changes a second: at least 4.
    EXPECT_GE(phases.size(), static_cast<std::size_t>(4 * kTurnMs / 1'000));
  }
}

TEST(Bursts, KernelsOnOtherSeedsAreNotInStep) {
  constexpr std::int64_t kTurnMs = 20'000;
  Bursts a(0xC0FFEE, kTurnMs);
  Bursts b(0xC0FFEF, kTurnMs);
  std::int64_t same = 0;
  std::int64_t togetherChanges = 0;
  bool lastA = true;
  bool lastB = true;
  for (std::int64_t ms = 0; ms < kTurnMs; ++ms) {
    const bool busyA = a.At(ms).busy;
    const bool busyB = b.At(ms).busy;
    same += busyA == busyB ? 1 : 0;
    if (busyA != lastA && busyB != lastB) ++togetherChanges;
    lastA = busyA;
    lastB = busyB;
  }
  // Independent halves agree about half the time, and seldom change in the
  // same millisecond.
  EXPECT_GT(same, kTurnMs * 35 / 100);
  EXPECT_LT(same, kTurnMs * 65 / 100);
  EXPECT_LT(togetherChanges, 10);
}

TEST(Bursts, AKernelOfLessThanABurstIsBusyToItsEnd) {
  Bursts bursts(7, 15);
  EXPECT_EQ(bursts.At(0).untilMs, 15);
  EXPECT_TRUE(bursts.At(14).busy);
  // Time read late, far past the end: the schedule stays at its end.
  EXPECT_EQ(bursts.At(1'000'000).untilMs, 15);
}

}  // namespace
