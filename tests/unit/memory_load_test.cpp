// The memory load: every pattern found again on reading, a wrong bit in any
// of them found where it is, an address-line fault caught by the pattern
// aimed at it, and vorlakm.exe's command line.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "memory.h"
#include "utf8.h"

namespace {

using load::MemoryFault;
using load::MemoryPattern;
using load::MemoryTest;

// A slice as the kernel gets one from Windows: aligned to a page.
struct Slice {
  explicit Slice(std::size_t words) : storage(words + 512) {
    auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    const std::size_t skip = ((4096 - address % 4096) % 4096) / 8;
    words_ = std::span<std::uint64_t>(storage.data() + skip, words);
  }
  std::vector<std::uint64_t> storage;
  std::span<std::uint64_t> words_;
};

constexpr std::size_t kWords = 4096;

TEST(MemoryLoad, EveryPatternIsFoundAgainOnReadingAndEachByteCountsOnce) {
  Slice slice(kWords);
  MemoryTest test(slice.words_, 1000);
  std::uint64_t expectedBytes = 0;
  // Two rounds of every pattern, in steps that do not divide the slice.
  for (std::uint64_t pass = 0; pass < 2 * load::kMemoryPatterns; ++pass) {
    ASSERT_EQ(load::PatternOfPass(pass), static_cast<MemoryPattern>(pass % load::kMemoryPatterns));
    expectedBytes += kWords * 8;  // the copy checks each half once
    while (test.Pass() == pass) {
      ASSERT_EQ(test.Step(), std::nullopt) << Utf8(memorypattern::Name(load::PatternOfPass(pass)));
    }
  }
  EXPECT_EQ(test.BytesChecked(), expectedBytes);
}

TEST(MemoryLoad, PatternsAreWorkedOutAgainAndAimAtTheirFaults) {
  // The same word on reading as on writing; a new random word each pass.
  EXPECT_EQ(load::PatternWord(MemoryPattern::Random, 3, 77),
            load::PatternWord(MemoryPattern::Random, 3, 77));
  EXPECT_NE(load::PatternWord(MemoryPattern::Random, 3, 77),
            load::PatternWord(MemoryPattern::Random, 11, 77));
  EXPECT_EQ(load::PatternWord(MemoryPattern::InverseRandom, 1, 5),
            ~load::PatternWord(MemoryPattern::Random, 1, 5));
  // Random words have about half their bits set, and differ from word to word.
  std::set<std::uint64_t> seen;
  int bits = 0;
  for (std::uint64_t i = 0; i < 1000; ++i) {
    const auto word = load::PatternWord(MemoryPattern::Random, 0, i);
    seen.insert(word);
    bits += std::popcount(word);
  }
  EXPECT_EQ(seen.size(), 1000U);
  EXPECT_NEAR(bits / 1000.0, 32.0, 1.0);
  // Each word its own address, then its inverse in the pattern's next round.
  EXPECT_EQ(load::PatternWord(MemoryPattern::Address, 2, 1000), 8000U);
  EXPECT_EQ(load::PatternWord(MemoryPattern::Address, 2 + load::kMemoryPatterns, 1000), ~8000ULL);
  // One bit walking, set or clear; all bits the same; alternating bits.
  for (std::uint64_t i = 0; i < 130; ++i) {
    EXPECT_EQ(std::popcount(load::PatternWord(MemoryPattern::WalkingOnes, 3, i)), 1);
    EXPECT_EQ(std::popcount(load::PatternWord(MemoryPattern::WalkingZeros, 4, i)), 63);
  }
  EXPECT_NE(load::PatternWord(MemoryPattern::WalkingOnes, 3, 0),
            load::PatternWord(MemoryPattern::WalkingOnes, 3, 1));
  EXPECT_EQ(load::PatternWord(MemoryPattern::Solid, 5, 9), ~0ULL);
  EXPECT_EQ(load::PatternWord(MemoryPattern::Solid, 5 + load::kMemoryPatterns, 9), 0U);
  EXPECT_EQ(load::PatternWord(MemoryPattern::Checkerboard, 6, 0) ^
                load::PatternWord(MemoryPattern::Checkerboard, 6, 1),
            ~0ULL);
}

// Runs `test` until the write of pass `pass` is done (or, for the copy, its
// first half written), a step being the whole slice.
void WriteUpTo(MemoryTest& test, std::uint64_t pass) {
  while (test.Pass() < pass) ASSERT_EQ(test.Step(), std::nullopt);
  ASSERT_EQ(test.Step(), std::nullopt);
}

TEST(MemoryLoad, AFlippedBitInAnyPatternIsFoundWithItsOffsetAndBits) {
  for (std::uint64_t pass = 0; pass < load::kMemoryPatterns; ++pass) {
    const auto pattern = load::PatternOfPass(pass);
    SCOPED_TRACE(Utf8(memorypattern::Name(pattern)));
    for (const std::size_t word : {std::size_t{0}, std::size_t{1234}, kWords / 2 - 1}) {
      Slice slice(kWords);
      MemoryTest test(slice.words_, kWords);
      WriteUpTo(test, pass);
      slice.words_[word] ^= std::uint64_t{1} << 17;  // as a cell that lost its charge would
      const auto fault = test.Step();
      ASSERT_TRUE(fault.has_value()) << "word " << word;
      EXPECT_EQ(fault->offset, word * 8);
      EXPECT_EQ(fault->expected ^ fault->read, std::uint64_t{1} << 17);
      EXPECT_EQ(fault->reread, fault->read) << "wrong in the RAM, read again";
      EXPECT_EQ(fault->expected, load::PatternWord(pattern, pass, word));
      EXPECT_EQ(fault->pattern, pattern);
      EXPECT_EQ(fault->pass, pass);
      // The test ends with it.
      EXPECT_EQ(test.Step(), fault);
    }
  }
}

TEST(MemoryLoad, AWrongCopyIsFoundInTheSecondHalf) {
  const std::uint64_t pass = static_cast<std::uint64_t>(MemoryPattern::Move);
  Slice slice(kWords);
  MemoryTest test(slice.words_, kWords);
  WriteUpTo(test, pass);
  ASSERT_EQ(test.Step(), std::nullopt);  // read back and copied
  slice.words_[kWords / 2 + 10] ^= 1;
  const auto fault = test.Step();
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->offset, (kWords / 2 + 10) * 8);
  EXPECT_EQ(fault->expected, load::PatternWord(MemoryPattern::Move, pass, 10));
}

TEST(MemoryLoad, TwoOffsetsThatShareTheirStorageAreCaughtByTheAddressPattern) {
  // An address line stuck: word 64 and word 64 + 512 are one cell, the later
  // write wins. Alike in every word, the solid pattern cannot tell; each word
  // its own address can.
  constexpr std::size_t kLow = 64;
  constexpr std::size_t kHigh = kLow + 512;
  for (const auto pattern : {MemoryPattern::Solid, MemoryPattern::Address}) {
    SCOPED_TRACE(Utf8(memorypattern::Name(pattern)));
    Slice slice(kWords);
    MemoryTest test(slice.words_, kWords);
    WriteUpTo(test, static_cast<std::uint64_t>(pattern));
    slice.words_[kLow] = slice.words_[kHigh];
    const auto fault = test.Step();
    if (pattern == MemoryPattern::Solid) {
      EXPECT_EQ(fault, std::nullopt);
    } else {
      ASSERT_TRUE(fault.has_value());
      EXPECT_EQ(fault->offset, kLow * 8);
      EXPECT_EQ(fault->read, kHigh * 8) << "the other word's address";
    }
  }
}

TEST(MemoryArguments, TakesTheMinutesThenTheMegabytes) {
  struct Case {
    std::vector<std::string> arguments;
    std::int32_t minutes;  // 0: refused
    std::uint32_t megabytes;
  };
  const Case cases[] = {
      {{"-5", "512"}, 5, 512},
      {{"60", "1"}, 60, 1},
      {{"-1", "4194304"}, 1, 4194304},
      {{"-5"}, 0, 0},
      {{"-5", "512", "1"}, 0, 0},
      {{"-0", "512"}, 0, 0},
      {{"-5", "0"}, 0, 0},
      {{"-5", ""}, 0, 0},
      {{"-5", "-512"}, 0, 0},
      {{"-5", "+512"}, 0, 0},
      {{"-5", "512MB"}, 0, 0},
      {{"-5", " 512"}, 0, 0},
      {{"-5", "4194305"}, 0, 0},
      {{"-5", "99999999999999999999"}, 0, 0},
  };
  for (const auto& c : cases) {
    const auto run = load::MemoryArguments(c.arguments);
    std::string shown;
    for (const auto& argument : c.arguments) shown += "[" + argument + "]";
    if (c.minutes == 0) {
      ASSERT_TRUE(std::holds_alternative<kernel::ExitCode>(run)) << shown;
      EXPECT_EQ(std::get<kernel::ExitCode>(run), kernel::ExitCode::Refused) << shown;
    } else {
      ASSERT_TRUE(std::holds_alternative<load::MemoryRun>(run)) << shown;
      EXPECT_EQ(std::get<load::MemoryRun>(run).minutes, c.minutes) << shown;
      EXPECT_EQ(std::get<load::MemoryRun>(run).megabytes, c.megabytes) << shown;
    }
  }
}

// vorlakm.exe's load over a slice of the test's, the way its shell runs it.
class SliceLoad final : public load::MemoryLoad {
 public:
  std::optional<std::uint64_t> had;  // the bytes it may have; nothing: none
  bool lockable = true;
  std::optional<::Slice> slice;

 protected:
  std::optional<MemoryLoad::Slice> Commit(std::uint64_t bytes) override {
    if (!had || *had < bytes) return std::nullopt;
    slice.emplace(static_cast<std::size_t>(bytes / 8));
    return MemoryLoad::Slice{slice->words_, lockable};
  }
};

TEST(MemoryKernelLoad, TellsItsBytesItsLockAndAWrongWordThroughTheChannel) {
  SliceLoad memory;
  memory.had = 2U << 20;
  const std::vector<std::string> arguments{"-3", "2"};
  ASSERT_EQ(std::get<std::int32_t>(memory.Accept(arguments)), 3);
  ASSERT_EQ(memory.Prepare(), std::nullopt);
  kernel::Channel channel{};
  for (int step = 0; step < 3; ++step) {
    ASSERT_TRUE(memory.Pass());
    memory.Tell(channel);
  }
  // Steps of 4 MB over 2 MB: the first pass written and read back, the
  // second's words written.
  EXPECT_EQ(channel.bytesChecked, 2U << 20);
  EXPECT_EQ(channel.memoryLocked, 1U);
  EXPECT_EQ(channel.faultPattern, 0U) << "no fault yet";

  // A bit that flips in the RAM while the words wait to be read back.
  memory.slice->words_[70'000] ^= std::uint64_t{1} << 17;
  EXPECT_FALSE(memory.Pass());
  memory.Tell(channel);
  EXPECT_EQ(channel.faultOffset, 70'000U * 8);
  EXPECT_EQ(channel.faultExpected ^ channel.faultRead, std::uint64_t{1} << 17);
  EXPECT_EQ(channel.faultReread, channel.faultRead);
  EXPECT_EQ(channel.faultPass, 1U);
  EXPECT_EQ(channel.faultPattern, static_cast<std::uint32_t>(MemoryPattern::InverseRandom) + 1);
  EXPECT_EQ(channel.bytesChecked, (2U << 20) + 70'000U / 512 * 512 * 8) << "its block not counted";
}

TEST(MemoryKernelLoad, MemoryItCannotHaveEndsItWithItsOwnCodeAndUnlockedItRuns) {
  SliceLoad none;
  ASSERT_EQ(std::get<std::int32_t>(none.Accept(std::vector<std::string>{"-1", "64"})), 1);
  EXPECT_EQ(none.Prepare(), kernel::ExitCode::NoMemory);
  EXPECT_FALSE(none.Pass()) << "nothing is ever called tested that was not";
  EXPECT_EQ(none.BytesChecked(), 0U);

  SliceLoad unlocked;
  unlocked.had = 1U << 20;
  unlocked.lockable = false;
  ASSERT_EQ(std::get<std::int32_t>(unlocked.Accept(std::vector<std::string>{"-1", "1"})), 1);
  ASSERT_EQ(unlocked.Prepare(), std::nullopt);
  ASSERT_TRUE(unlocked.Pass());
  kernel::Channel channel{};
  unlocked.Tell(channel);
  EXPECT_EQ(channel.memoryLocked, 0U);
  EXPECT_EQ(channel.bytesChecked, 0U) << "written, not yet read back";
}

}  // namespace
