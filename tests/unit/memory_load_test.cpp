// The memory load: every pattern found again on reading in every vector
// set, a wrong bit in any of them found where it is, the faults each
// pattern is aimed at (address lines, coupling between neighbouring cells,
// cells that leak while left alone), the words each kernel makes its own,
// and vorlakm.exe's command line.

#include <gtest/gtest.h>

#include <algorithm>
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

// Eight blocks: the hold takes one of them aside.
constexpr std::size_t kWords = 4096;
constexpr std::uint64_t kRotation = load::kMemoryPatterns;

// The memory sets this machine runs.
std::vector<vectorset::Set> Sets() { return vectorset::RunnableMemorySets(vectorset::ReadCpu()); }

std::string NameOf(vectorset::Set set) { return std::string(vectorset::ArgumentName(set)); }
std::string NameOf(MemoryPattern pattern) { return Utf8(memorypattern::Name(pattern)); }

// A clock the test turns by hand.
struct FakeClock {
  std::uint64_t ms = 1'000'000;
  std::function<std::uint64_t()> Function() {
    return [this] { return ms; };
  }
};

load::MemoryTestSetup TestSetup(FakeClock& clock, vectorset::Set set = vectorset::Set::Sse2,
                                std::uint64_t seed = 0) {
  return {set, seed, clock.Function(), {}};
}

// Steps `test` until pass `pass` has written its words (its first round),
// a step being the whole slice.
void WriteUpTo(MemoryTest& test, std::uint64_t pass) {
  while (test.Pass() < pass) ASSERT_EQ(test.Step(), std::nullopt);
  ASSERT_EQ(test.Step(), std::nullopt);
}

TEST(MemoryLoad, EveryPatternInEverySetWritesTheSameWordsFindsThemAgainAndCountsEachComparison) {
  // Words compared in a rotation over `words` (the hold's pass adds none:
  // the first writes the part it holds, the clock stands still after).
  const auto comparisons = [](std::uint64_t words) {
    return 7 * words               // written, then read back
           + 2 * (words / 2)       // the copy's two halves
           + 3 * words             // up, down, and read back
           + 2 * (words / 8 * 8);  // two rounds in a random order
  };
  ASSERT_FALSE(Sets().empty());
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    FakeClock clock;
    Slice slice(kWords);
    // Steps that divide neither the slice nor a block.
    MemoryTest test(slice.words_, 1000, TestSetup(clock, set, 3));
    for (std::uint64_t pass = 0; pass < 2 * kRotation; ++pass) {
      const MemoryPattern pattern = test.PatternOf(pass);
      ASSERT_EQ(pattern, load::PatternOfPass(pass));
      SCOPED_TRACE(NameOf(pattern));
      // Once written, every word is the pattern's, as portable code works
      // it out (but the hold's part, and the copy's second half).
      const bool whole =
          pass < kRotation && pattern != MemoryPattern::Hold && pattern != MemoryPattern::Copy;
      std::vector<std::uint64_t> expected;
      for (std::size_t i = 0; whole && i < kWords; ++i) {
        expected.push_back(load::PatternWord(pattern, pass, i, 3));
      }
      bool seen = false;
      while (test.Pass() == pass) {
        ASSERT_EQ(test.Step(), std::nullopt);
        seen = seen || (whole && test.Pass() == pass &&
                        std::equal(expected.begin(), expected.end(), slice.words_.begin()));
      }
      EXPECT_EQ(seen, whole) << "its words were never all there";
    }
    EXPECT_EQ(test.BytesChecked(), 8 * (comparisons(kWords) + comparisons(kWords - 512)));
  }
}

TEST(MemoryLoad, TheInversePassWritesExactlyTheInverseOfTheRandomPassBefore) {
  FakeClock clock;
  Slice slice(kWords);
  MemoryTest test(slice.words_, kWords, TestSetup(clock));
  // A second rotation too: the inverse follows the pass that ran, not pass 0.
  for (const std::uint64_t random : {std::uint64_t{0}, kRotation}) {
    ASSERT_EQ(test.PatternOf(random), MemoryPattern::Random);
    ASSERT_EQ(test.PatternOf(random + 1), MemoryPattern::InverseRandom);
    WriteUpTo(test, random);
    const std::vector<std::uint64_t> before(slice.words_.begin(), slice.words_.end());
    WriteUpTo(test, random + 1);
    const auto held = test.HeldPart().value_or(MemoryTest::Held{});
    std::size_t inverted = 0;
    for (std::size_t i = 0; i < kWords; ++i) {
      if (i >= held.first && i < held.first + held.count) continue;  // not written
      inverted += slice.words_[i] == ~before[i] ? 1U : 0U;
    }
    EXPECT_EQ(inverted, kWords - held.count) << "rotation " << random / kRotation;
  }
}

TEST(MemoryLoad, EachKernelsWordsAreItsOwnAndRandomWordsDifferWordByWord) {
  // Neighbouring CPUs (seeds 0 and 1) share no word at any offset in any
  // pattern; CPUs far apart none in the patterns that can tell them apart.
  for (std::uint64_t pass = 0; pass < kRotation; ++pass) {
    const MemoryPattern pattern = load::PatternOfPass(pass);
    SCOPED_TRACE(NameOf(pattern));
    const bool distinct = pattern != MemoryPattern::WalkingOnes &&
                          pattern != MemoryPattern::WalkingZeros &&
                          pattern != MemoryPattern::Solid && pattern != MemoryPattern::Checkerboard;
    std::size_t sameNeighbour = 0;
    std::size_t sameFar = 0;
    for (std::uint64_t i = 0; i < kWords; ++i) {
      const std::uint64_t word = load::PatternWord(pattern, pass, i, 0);
      sameNeighbour += word == load::PatternWord(pattern, pass, i, 1) ? 1U : 0U;
      sameFar += word == load::PatternWord(pattern, pass, i, 37) ? 1U : 0U;
    }
    EXPECT_EQ(sameNeighbour, 0U);
    if (distinct) {
      EXPECT_EQ(sameFar, 0U);
    }
  }

  // Random words: about half their bits set, each word new, and no block
  // one exclusive or away from its neighbour (as a table turned by a key
  // per block would be).
  std::set<std::uint64_t> seen;
  std::set<std::uint64_t> blockApart;
  int bits = 0;
  for (std::uint64_t i = 0; i < 2048; ++i) {
    const auto word = load::PatternWord(MemoryPattern::Random, 0, i);
    seen.insert(word);
    bits += std::popcount(word);
    if (i < 512) blockApart.insert(word ^ load::PatternWord(MemoryPattern::Random, 0, i + 512));
  }
  EXPECT_EQ(seen.size(), 2048U);
  EXPECT_NEAR(bits / 2048.0, 32.0, 1.0);
  EXPECT_EQ(blockApart.size(), 512U);
  EXPECT_NE(load::PatternWord(MemoryPattern::Random, 3, 77),
            load::PatternWord(MemoryPattern::Random, 14, 77));

  // The fixed patterns: each word its own offset (then its inverse), one
  // bit walking, all bits alike, alternating bits.
  const std::uint64_t base = load::PatternWord(MemoryPattern::Address, 2, 0);
  EXPECT_EQ(load::PatternWord(MemoryPattern::Address, 2, 1000) ^ base, 8000U);
  EXPECT_EQ(load::PatternWord(MemoryPattern::Address, 2 + kRotation, 1000) ^ base, ~8000ULL);
  for (std::uint64_t i = 0; i < 130; ++i) {
    EXPECT_EQ(std::popcount(load::PatternWord(MemoryPattern::WalkingOnes, 3, i)), 1);
    EXPECT_EQ(std::popcount(load::PatternWord(MemoryPattern::WalkingZeros, 4, i)), 63);
  }
  EXPECT_EQ(load::PatternWord(MemoryPattern::Solid, 5, 9), ~0ULL);
  EXPECT_EQ(load::PatternWord(MemoryPattern::Solid, 5 + kRotation, 9), 0U);
  EXPECT_EQ(load::PatternWord(MemoryPattern::Checkerboard, 6, 0) ^
                load::PatternWord(MemoryPattern::Checkerboard, 6, 1),
            ~0ULL);
}

TEST(MemoryLoad, AFlippedBitInAnyPatternAndSetIsFoundWithItsOffsetAndBits) {
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    for (std::uint64_t pass = 0; pass + 1 < kRotation; ++pass) {
      const auto pattern = load::PatternOfPass(pass);
      SCOPED_TRACE(NameOf(pattern));
      for (const std::size_t word : {std::size_t{0}, std::size_t{1234}, kWords / 2 - 1}) {
        FakeClock clock;
        Slice slice(kWords);
        MemoryTest test(slice.words_, kWords, TestSetup(clock, set));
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
}

// Going on after wrong words, as vorlakm.exe does unless told otherwise.
load::MemoryTestSetup GoingOn(FakeClock& clock, vectorset::Set set) {
  load::MemoryTestSetup setup = TestSetup(clock, set);
  setup.goOn = true;
  return setup;
}

TEST(MemoryLoad, GoingOnEachWrongWordIsCountedOnceWithItsBitsAndLanesAndTheRestOfThePassHolds) {
  // Three words, four bits: 17 (lane 2), 3 and 60 (lanes 0 and 7), 40 (lane 5).
  const std::pair<std::size_t, std::uint64_t> flips[] = {
      {0, std::uint64_t{1} << 17},
      {1234, (std::uint64_t{1} << 3) | (std::uint64_t{1} << 60)},
      {kWords / 2 - 1, std::uint64_t{1} << 40}};
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    for (std::uint64_t pass = 0; pass + 1 < kRotation; ++pass) {
      const auto pattern = load::PatternOfPass(pass);
      SCOPED_TRACE(NameOf(pattern));
      FakeClock clock;
      Slice slice(kWords);
      MemoryTest test(slice.words_, kWords, GoingOn(clock, set));
      WriteUpTo(test, pass);
      for (const auto& [word, bits] : flips) slice.words_[word] ^= bits;
      clock.ms += 1500;
      // The round that reads them counts them; the rounds after it, and the
      // passes after it, find nothing new.
      while (test.Pass() < pass + kRotation) ASSERT_EQ(test.Step(), std::nullopt);
      const memoryerrors::Tally& errors = test.Errors();
      EXPECT_EQ(errors.words, 3U);
      EXPECT_EQ(errors.byPattern[static_cast<std::size_t>(pattern)], 3U);
      for (std::size_t bit = 0; bit < 64; ++bit) {
        EXPECT_EQ(errors.byBit[bit], bit == 17 || bit == 3 || bit == 60 || bit == 40 ? 1U : 0U)
            << "bit " << bit;
      }
      for (std::size_t lane = 0; lane < 8; ++lane) {
        EXPECT_EQ(errors.byLane[lane], lane == 2 || lane == 0 || lane == 7 || lane == 5 ? 1U : 0U)
            << "lane " << lane;
      }
      EXPECT_EQ(errors.storedWrong, 3U) << "wrong in the RAM, read again";
      EXPECT_EQ(errors.readRightAgain, 0U);
      ASSERT_EQ(test.FirstWrong().size(), 3U);
      std::set<std::uint64_t> offsets;
      for (const MemoryFault& fault : test.FirstWrong()) {
        offsets.insert(fault.offset);
        EXPECT_EQ(fault.expected, load::PatternWord(pattern, pass, fault.offset / 8));
        EXPECT_EQ(fault.pass, pass);
        EXPECT_EQ(fault.ms, 1500U);
      }
      EXPECT_EQ(offsets, (std::set<std::uint64_t>{0, 1234 * 8, (kWords / 2 - 1) * 8}));
    }
  }
}

TEST(MemoryLoad, GoingOnTheFirstSixteenAreKeptInFullAndAStuckBitIsCountedInEveryPass) {
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    FakeClock clock;
    Slice slice(kWords);
    MemoryTest test(slice.words_, kWords, GoingOn(clock, set));
    WriteUpTo(test, 0);
    for (std::size_t word = 100; word < 120; ++word) slice.words_[word] ^= 1;
    ASSERT_EQ(test.Step(), std::nullopt);
    EXPECT_EQ(test.Errors().words, 20U);
    ASSERT_EQ(test.FirstWrong().size(), memoryerrors::kFirstWords);
    EXPECT_EQ(test.FirstWrong().front().offset, 100U * 8);
    EXPECT_EQ(test.FirstWrong().back().offset, 115U * 8);

    // Bit 5 of word 3000 stuck at 1: whatever is written, it reads 1. Every
    // pass that leaves it 0 somewhere finds it, and the test goes on.
    const std::uint64_t before = test.Errors().words;
    while (test.Pass() < 3 * kRotation) {
      slice.words_[3000] |= std::uint64_t{1} << 5;
      ASSERT_EQ(test.Step(), std::nullopt);
      slice.words_[3000] |= std::uint64_t{1} << 5;
    }
    // Walking ones leave it 0 in each rotation, solid words in every other,
    // random words about half the time.
    EXPECT_GE(test.Errors().words - before, 3U);
    EXPECT_EQ(test.Errors().byBit[5], test.Errors().words - before);
    EXPECT_EQ(test.FirstWrong().size(), memoryerrors::kFirstWords) << "the first stay the first";
  }
}

TEST(MemoryErrors, AWordReadRightAgainIsOfTheReadPathOneWrongAgainStoredWrongAndTalliesAdd) {
  memoryerrors::Tally tally;
  tally.Add(0xFF, 0xFE, 0xFF, memorypattern::Pattern::Copy);  // right when read again
  tally.Add(0xFF, 0x7F00000000000000ULL, 0x7F00000000000000ULL, memorypattern::Pattern::Hold);
  EXPECT_EQ(tally.readRightAgain, 1U);
  EXPECT_EQ(tally.storedWrong, 1U);
  EXPECT_EQ(tally.byLane[0], 2U) << "once a word, however many of its bits";
  EXPECT_EQ(tally.byLane[7], 1U);
  EXPECT_EQ(tally.byBit[0], 2U);
  EXPECT_EQ(tally.byBit[63], 0U);
  EXPECT_EQ(tally.byBit[62], 1U);
  memoryerrors::Tally sum = tally;
  sum += tally;
  EXPECT_EQ(sum.words, 4U);
  EXPECT_EQ(sum.byPattern[static_cast<std::size_t>(memorypattern::Pattern::Hold)], 2U);
  EXPECT_EQ(sum.byBit[0], 4U);
}

TEST(MemoryLoad, TheCopyIsReadFromTheFirstHalfAndAWrongCopyIsFoundInTheSecond) {
  const std::uint64_t pass = static_cast<std::uint64_t>(MemoryPattern::Copy);
  FakeClock clock;
  Slice slice(kWords);
  MemoryTest test(slice.words_, kWords, TestSetup(clock));
  WriteUpTo(test, pass);
  // A word of the first half that reads back right but is copied as read:
  // the copy carries what the RAM gave, not what was computed.
  ASSERT_EQ(test.Step(), std::nullopt);  // read back and copied
  for (std::size_t i = 0; i < kWords / 2; ++i) {
    ASSERT_EQ(slice.words_[kWords / 2 + i], slice.words_[i]) << i;
  }
  slice.words_[kWords / 2 + 10] ^= 1;
  const auto fault = test.Step();
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->offset, (kWords / 2 + 10) * 8);
  EXPECT_EQ(fault->expected, load::PatternWord(MemoryPattern::Copy, pass, 10));
}

TEST(MemoryLoad, TwoOffsetsThatShareTheirStorageAreCaughtByTheAddressPattern) {
  // An address line stuck: word 64 and word 64 + 512 are one cell, the later
  // write wins. Alike in every word, the solid pattern cannot tell; each word
  // its own address can.
  constexpr std::size_t kLow = 64;
  constexpr std::size_t kHigh = kLow + 512;
  for (const auto pattern : {MemoryPattern::Solid, MemoryPattern::Address}) {
    SCOPED_TRACE(NameOf(pattern));
    FakeClock clock;
    Slice slice(kWords);
    MemoryTest test(slice.words_, kWords, TestSetup(clock));
    WriteUpTo(test, static_cast<std::uint64_t>(pattern));
    slice.words_[kLow] = slice.words_[kHigh];
    const auto fault = test.Step();
    if (pattern == MemoryPattern::Solid) {
      EXPECT_EQ(fault, std::nullopt);
    } else {
      ASSERT_TRUE(fault.has_value());
      EXPECT_EQ(fault->offset, kLow * 8);
      EXPECT_EQ(fault->read ^ load::PatternWord(pattern, fault->pass, 0), kHigh * 8)
          << "the other word's address";
    }
  }
}

// A coupling fault between two cells: each time the aggressor word takes a
// new value, a bit of the victim word, higher up, flips. Emulated between
// steps of a block each, so that the flip comes after the aggressor's write
// and before whatever the pass does next.
struct CoupledSlice {
  static constexpr std::size_t kAggressor = 1100;  // in block 2
  static constexpr std::size_t kVictim = 2700;     // in block 5
  Slice slice{kWords};
  std::uint64_t aggressorWas = 0;

  std::optional<MemoryFault> Step(MemoryTest& test) {
    const auto fault = test.Step();
    if (slice.words_[kAggressor] != aggressorWas) {
      aggressorWas = slice.words_[kAggressor];
      slice.words_[kVictim] ^= std::uint64_t{1} << 9;
    }
    return fault;
  }
};

TEST(MemoryLoad, MovingInversionsFindACouplingFaultThatEveryPassWritingThenReadingMisses) {
  for (const auto set : Sets()) {
    SCOPED_TRACE(NameOf(set));
    FakeClock clock;
    CoupledSlice coupled;
    MemoryTest test(coupled.slice.words_, MemoryTest::kBlockWords, TestSetup(clock, set));
    const std::uint64_t inversions = static_cast<std::uint64_t>(MemoryPattern::MovingInversions);
    // Every pass before it writes the victim after the aggressor, and so
    // covers the flip before it reads.
    while (test.Pass() < inversions) {
      ASSERT_EQ(coupled.Step(test), std::nullopt) << NameOf(test.PatternOf(test.Pass()));
    }
    std::optional<MemoryFault> fault;
    while (!fault && test.Pass() == inversions) fault = coupled.Step(test);
    ASSERT_TRUE(fault.has_value()) << "moving inversions missed the coupling";
    EXPECT_EQ(fault->pattern, MemoryPattern::MovingInversions);
    EXPECT_EQ(fault->offset, CoupledSlice::kVictim * 8);
    EXPECT_EQ(fault->read ^ fault->expected, std::uint64_t{1} << 9);
  }
}

TEST(MemoryLoad, TheHoldLeavesItsPartAloneForItsTimeThenFindsAWordThatChangedMeanwhile) {
  for (const bool leaks : {false, true}) {
    SCOPED_TRACE(leaks ? "a word changed while held" : "nothing changed");
    FakeClock clock;
    Slice slice(kWords);
    MemoryTest test(slice.words_, kWords, TestSetup(clock));
    const std::uint64_t hold = static_cast<std::uint64_t>(MemoryPattern::Hold);
    ASSERT_EQ(test.HeldPart(), std::nullopt);
    while (test.Pass() <= hold) ASSERT_EQ(test.Step(), std::nullopt);
    const auto held = test.HeldPart();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->first, 0U);
    EXPECT_EQ(held->count, kWords / MemoryTest::kHoldParts);
    const std::vector<std::uint64_t> part(
        slice.words_.begin(), slice.words_.begin() + static_cast<std::ptrdiff_t>(held->count));
    EXPECT_EQ(part[100], load::PatternWord(MemoryPattern::Hold, hold, 100));
    if (leaks) slice.words_[100] ^= std::uint64_t{1} << 40;

    // A rotation before its time: the other patterns pass the part by, the
    // hold's pass holds on.
    clock.ms += MemoryTest::kHoldMs - 1;
    while (test.Pass() <= hold + kRotation) ASSERT_EQ(test.Step(), std::nullopt);
    for (std::size_t i = 0; i < held->count; ++i) {
      if (i != 100 || !leaks) {
        ASSERT_EQ(slice.words_[i], part[i]) << "touched at " << i;
      }
    }
    EXPECT_EQ(test.HeldPart()->first, 0U);

    // Its time come, the next hold's pass checks it and holds the next part.
    clock.ms += 1;
    std::optional<MemoryFault> fault;
    while (!fault && test.Pass() <= hold + 2 * kRotation) fault = test.Step();
    if (!leaks) {
      EXPECT_EQ(fault, std::nullopt);
      EXPECT_EQ(test.HeldPart()->first, kWords / MemoryTest::kHoldParts);
      continue;
    }
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->pattern, MemoryPattern::Hold);
    EXPECT_EQ(fault->pass, hold + 2 * kRotation);
    EXPECT_EQ(fault->offset, 100U * 8);
    EXPECT_EQ(fault->expected, part[100]);
    EXPECT_EQ(fault->read ^ fault->expected, std::uint64_t{1} << 40);
  }
}

TEST(MemoryLoad, TheRandomOrderVisitsEveryLineOnceJumpingAbout) {
  for (const std::uint64_t lines : {1ULL, 2ULL, 7ULL, 64ULL, 1000ULL, 4097ULL}) {
    for (const std::uint64_t salt : {0ULL, 99ULL}) {
      const auto order = load::words::OrderOf(lines, salt);
      std::set<std::uint64_t> seen;
      std::uint64_t inStep = 0;
      for (std::uint64_t i = 0; i < lines; ++i) {
        const std::uint64_t line = load::words::LineAt(order, i);
        ASSERT_LT(line, lines);
        seen.insert(line);
        if (i > 0 && line == load::words::LineAt(order, i - 1) + 1) ++inStep;
      }
      EXPECT_EQ(seen.size(), lines) << lines << " lines";
      if (lines >= 1000) {
        EXPECT_LT(inStep, lines / 50) << "it walks in order";
      }
    }
  }
}

TEST(MemoryArguments, TakesTheMinutesTheMegabytesAndASetThisCpuRuns) {
  vectorset::CpuReadings avx2;  // AVX2 and FMA, no AVX-512
  avx2.sse2 = avx2.fma = avx2.osxsave = avx2.avx = avx2.avx2 = true;
  avx2.xcr0 = 0x07;
  struct Case {
    std::vector<std::string> arguments;
    std::variant<load::MemoryRun, kernel::ExitCode> expected;
  };
  using Code = kernel::ExitCode;
  using Set = vectorset::Set;
  const Case cases[] = {
      {{"-5", "512"}, load::MemoryRun{5, 512, Set::Avx2}},  // the widest it runs
      {{"60", "1", "sse2"}, load::MemoryRun{60, 1, Set::Sse2}},
      {{"-1", "4194304", "AVX2"}, load::MemoryRun{1, 4194304, Set::Avx2}},
      {{"-5", "512", "avx512"}, Code::SetNotSupported},
      {{"-5", "512", "avx"}, Code::Refused},  // no set of the memory load
      {{"-5", "512", "avx3"}, Code::Refused},
      {{"-5", "512", ""}, Code::Refused},
      {{"-5"}, Code::Refused},
      {{"-5", "512", "sse2", "1"}, Code::Refused},
      {{"-5", "512", "erster-fehler"}, load::MemoryRun{5, 512, Set::Avx2, true}},
      {{"-5", "512", "sse2", "erster-fehler"}, load::MemoryRun{5, 512, Set::Sse2, true}},
      {{"-5", "512", "erster-fehler", "sse2"}, Code::Refused},
      {{"-5", "erster-fehler"}, Code::Refused},
      {{"-0", "512"}, Code::Refused},
      {{"-5", "0"}, Code::Refused},
      {{"-5", ""}, Code::Refused},
      {{"-5", "-512"}, Code::Refused},
      {{"-5", "+512"}, Code::Refused},
      {{"-5", "512MB"}, Code::Refused},
      {{"-5", " 512"}, Code::Refused},
      {{"-5", "4194305"}, Code::Refused},
      {{"-5", "99999999999999999999"}, Code::Refused},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& argument : c.arguments) shown += "[" + argument + "]";
    const auto run = load::MemoryArguments(c.arguments, avx2);
    ASSERT_EQ(run.index(), c.expected.index()) << shown;
    if (const auto* code = std::get_if<kernel::ExitCode>(&c.expected)) {
      EXPECT_EQ(std::get<kernel::ExitCode>(run), *code) << shown;
      continue;
    }
    const auto& expected = std::get<load::MemoryRun>(c.expected);
    EXPECT_EQ(std::get<load::MemoryRun>(run).minutes, expected.minutes) << shown;
    EXPECT_EQ(std::get<load::MemoryRun>(run).megabytes, expected.megabytes) << shown;
    EXPECT_EQ(std::get<load::MemoryRun>(run).set, expected.set) << shown;
    EXPECT_EQ(std::get<load::MemoryRun>(run).firstErrorEnds, expected.firstErrorEnds) << shown;
  }
}

// vorlakm.exe's load over a slice of the test's, the way its shell runs it.
class SliceLoad final : public load::MemoryLoad {
 public:
  std::optional<std::uint64_t> had;  // the bytes it may have; nothing: none
  bool lockable = true;
  std::optional<::Slice> slice;
  std::uint64_t seed = 0;

 protected:
  std::optional<MemoryLoad::Slice> Commit(std::uint64_t bytes) override {
    if (!had || *had < bytes) return std::nullopt;
    slice.emplace(static_cast<std::size_t>(bytes / 8));
    if (lockable) return MemoryLoad::Slice{slice->words_, true};
    return MemoryLoad::Slice{slice->words_, false, 1453, kernel::LockStep::WorkingSet};
  }
  std::uint64_t Seed() override { return seed; }
};

TEST(MemoryKernelLoad, TellsItsBytesItsLockAndAWrongWordThroughTheChannel) {
  SliceLoad memory;
  memory.had = 2U << 20;
  memory.seed = 5;
  const std::vector<std::string> arguments{"-3", "2", "sse2", "erster-fehler"};
  ASSERT_EQ(std::get<std::int32_t>(memory.Accept(arguments)), 3);
  EXPECT_TRUE(memory.FirstErrorEnds());
  EXPECT_EQ(memory.Set(), vectorset::Set::Sse2);
  ASSERT_EQ(memory.Prepare(), std::nullopt);
  kernel::Channel channel{};
  for (int step = 0; step < 3; ++step) {
    ASSERT_TRUE(memory.Pass());
    memory.Tell(channel);
  }
  // Steps of 4 MB over 2 MB: the first pass written and read back, the
  // second's words written, each the kernel's own.
  EXPECT_EQ(channel.memory.bytesChecked, 2U << 20);
  EXPECT_EQ(channel.memory.memoryLocked, 1U);
  EXPECT_EQ(channel.memory.lockError, 0U);
  EXPECT_EQ(channel.memory.faultPattern, 0U) << "no fault yet";
  EXPECT_EQ(memory.slice->words_[123], load::PatternWord(MemoryPattern::InverseRandom, 1, 123, 5));

  // A bit that flips in the RAM while the words wait to be read back.
  memory.slice->words_[70'000] ^= std::uint64_t{1} << 17;
  EXPECT_FALSE(memory.Pass());
  memory.Tell(channel);
  EXPECT_EQ(channel.memory.faultOffset, 70'000U * 8);
  EXPECT_EQ(channel.memory.faultExpected ^ channel.memory.faultRead, std::uint64_t{1} << 17);
  EXPECT_EQ(channel.memory.faultReread, channel.memory.faultRead);
  EXPECT_EQ(channel.memory.faultPass, 1U);
  EXPECT_EQ(channel.memory.faultPattern,
            static_cast<std::uint32_t>(MemoryPattern::InverseRandom) + 1);
  EXPECT_EQ(channel.memory.bytesChecked, (2U << 20) + 70'000U / 512 * 512 * 8)
      << "its block not counted";
  EXPECT_EQ(channel.memory.wrongWords, 0U) << "it ended at its first";
}

TEST(MemoryKernelLoad, GoingOnItTellsTheWrongWordsItCountedFirstInFullThenTheirCount) {
  SliceLoad memory;
  memory.had = 2U << 20;
  memory.seed = 5;
  ASSERT_EQ(std::get<std::int32_t>(memory.Accept(std::vector<std::string>{"-3", "2", "sse2"})), 3);
  EXPECT_FALSE(memory.FirstErrorEnds());
  ASSERT_EQ(memory.Prepare(), std::nullopt);
  kernel::Channel channel{};
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(memory.Pass());
  memory.slice->words_[70'000] ^= std::uint64_t{1} << 17;
  memory.slice->words_[90'000] ^= std::uint64_t{0xFF} << 56;
  ASSERT_TRUE(memory.Pass()) << "it goes on";
  memory.Tell(channel);
  EXPECT_EQ(channel.memory.faultPattern, 0U) << "no end at a fault";
  EXPECT_EQ(channel.memory.wrongWords, 2U);
  EXPECT_EQ(channel.memory.firstTold, 2U);
  EXPECT_EQ(channel.memory.first[0].offset, 70'000U * 8);
  EXPECT_EQ(channel.memory.first[0].expected ^ channel.memory.first[0].read,
            std::uint64_t{1} << 17);
  EXPECT_EQ(channel.memory.first[1].pattern,
            static_cast<std::uint32_t>(MemoryPattern::InverseRandom));
  EXPECT_EQ(channel.memory.byBit[17], 1U);
  EXPECT_EQ(channel.memory.byBit[63], 1U);
  EXPECT_EQ(channel.memory.byLane[2], 1U);
  EXPECT_EQ(channel.memory.byLane[7], 1U);
  EXPECT_EQ(channel.memory.storedWrong, 2U);
  EXPECT_EQ(channel.memory.byPattern[static_cast<std::size_t>(MemoryPattern::InverseRandom)], 2U);
  EXPECT_EQ(channel.memory.bytesChecked, 2U * (2U << 20)) << "every word compared";
}

TEST(MemoryKernelLoad, MemoryItCannotHaveEndsItWithItsOwnCodeAndUnlockedItRunsSayingWhy) {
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
  EXPECT_EQ(channel.memory.memoryLocked, 0U);
  EXPECT_EQ(channel.memory.lockError, 1453U);
  EXPECT_EQ(channel.memory.lockStep, static_cast<std::uint32_t>(kernel::LockStep::WorkingSet));
  EXPECT_EQ(channel.memory.bytesChecked, 0U) << "written, not yet read back";
}

}  // namespace
