// How much RAM the memory load tests and how it is split between its
// kernels, from what Windows says is free and in all.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "memory_plan.h"

namespace {

constexpr std::uint64_t kGigabyte = 1ULL << 30;
constexpr std::uint64_t kMegabyte = run::kMegabyte;

TEST(MemoryPlan, TheReserveIsATenthOfTheRamAndAtLeastAGigabyte) {
  EXPECT_EQ(run::MemoryReserve(64 * kGigabyte), 64 * kGigabyte / 10);
  // Ten gigabytes is where the two rules meet, a tenth being exactly one gigabyte; at 4 GB a tenth
  // would be about 410 MB, so the floor takes over.
  EXPECT_EQ(run::MemoryReserve(10 * kGigabyte), kGigabyte);
  EXPECT_EQ(run::MemoryReserve(4 * kGigabyte), kGigabyte);
}

TEST(MemoryPlan, WhatIsFreeLessTheReserveOrWhatWasAskedIsSplitEvenly) {
  struct Case {
    const char* what;
    std::uint64_t freeBytes;
    std::uint64_t totalBytes;
    std::uint32_t kernels;
    // Empty means no amount was asked for: the split then starts from the free bytes less the
    // reserve. An amount asked for is held against all the free bytes, with no reserve taken off.
    std::optional<std::uint64_t> asked;  // megabytes
    std::optional<run::MemorySplit> split;
  };
  // The share is rounded down to whole megabytes and the total is share times kernels. In the
  // first case 24576 MB less 3276.8 MB leaves 21299.2 MB; over 16 kernels that is 1331 each, 21296
  // in all. A share that rounds to zero gives no split.
  const Case cases[] = {
      {"a tenth of 32 GB kept", 24 * kGigabyte, 32 * kGigabyte, 16, std::nullopt,
       run::MemorySplit{1331, 21296}},
      {"a gigabyte kept of 8 GB", 3 * kGigabyte, 8 * kGigabyte, 4, std::nullopt,
       run::MemorySplit{512, 2048}},
      {"no more free than the reserve", kGigabyte, 8 * kGigabyte, 4, std::nullopt, std::nullopt},
      {"a megabyte short of a megabyte a kernel", kGigabyte + 3 * kMegabyte, 8 * kGigabyte, 4,
       std::nullopt, std::nullopt},
      {"as asked", 3 * kGigabyte, 8 * kGigabyte, 2, 256, run::MemorySplit{128, 256}},
      {"asked, what does not split evenly left out", 3 * kGigabyte, 8 * kGigabyte, 2, 257,
       run::MemorySplit{128, 256}},
      {"asked, all that is free", 3 * kGigabyte, 8 * kGigabyte, 2, 3072,
       run::MemorySplit{1536, 3072}},
      {"asked, more than is free", 3 * kGigabyte, 8 * kGigabyte, 2, 3073, std::nullopt},
      {"asked, less than a megabyte a kernel", 3 * kGigabyte, 8 * kGigabyte, 16, 15, std::nullopt},
      {"no kernels", 3 * kGigabyte, 8 * kGigabyte, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto split = run::SplitMemory({c.freeBytes, c.totalBytes}, c.kernels, c.asked);
    // Stops the test on a mismatch, so past the next line both optionals hold a value.
    ASSERT_EQ(split.has_value(), c.split.has_value()) << c.what;
    if (!split) continue;
    EXPECT_EQ(split->megabytesEach, c.split->megabytesEach) << c.what;
    EXPECT_EQ(split->megabytesTotal, c.split->megabytesTotal) << c.what;
  }
}

TEST(MemoryPlan, TheLeastIsFourTimesTheLastLevelCacheAndNeverBelow64Megabytes) {
  EXPECT_EQ(run::LeastMemoryMegabytes(0), 64U) << "unknown";
  EXPECT_EQ(run::LeastMemoryMegabytes(8 * kMegabyte), 64U);
  EXPECT_EQ(run::LeastMemoryMegabytes(32 * kMegabyte), 128U);
  // Four times one byte over 96 MB is 384 MB and 4 bytes, hence 385.
  EXPECT_EQ(run::LeastMemoryMegabytes(96 * kMegabyte + 1), 385U) << "rounded up";
  // Asked for less than the least, or what is free less the reserve below it.
  EXPECT_FALSE(run::SplitMemory({10 * kGigabyte, 16 * kGigabyte}, 4, 127, 128));
  EXPECT_EQ(run::SplitMemory({10 * kGigabyte, 16 * kGigabyte}, 4, 128, 128)->megabytesEach, 32U);
  // 1100 MB less the 1024 MB reserve leaves 76 MB, under the least of 128.
  EXPECT_FALSE(run::SplitMemory({1100 * kMegabyte, 8 * kGigabyte}, 4, std::nullopt, 128));
  // Sizes go in as bytes here, not megabytes; 128 MB is exactly 0.125 GB, and the half rounds up
  // to 0,13.
  EXPECT_EQ(
      run::MemoryShortFailure(2 * kMegabyte, {10 * kGigabyte, 16 * kGigabyte}, 128 * kMegabyte)
          .message,
      L"Für den Speichertest waren 0,00 GB verlangt; er braucht mindestens 0,13 GB, sonst "
      L"bliebe er im Cache des Prozessors. Wähle mehr (/speicher:MB).");
}

}  // namespace
