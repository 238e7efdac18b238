#include "memory.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include "load.h"

namespace load {

namespace {

constexpr std::uint64_t kEveryBit = ~std::uint64_t{0};

// The rotation of every pattern, in the enum's order.
std::vector<MemoryPattern> EveryPattern() {
  std::vector<MemoryPattern> rotation;
  for (int p = 0; p < kMemoryPatterns; ++p) rotation.push_back(static_cast<MemoryPattern>(p));
  return rotation;
}

// The random words' key of pass `pass` of the kernel seeded by `seed`.
std::uint64_t RandomKey(std::uint64_t seed, std::uint64_t pass) {
  return words::Mixed(pass, words::Mixed(seed, 0x5EED));
}

// The words of the patterns of fixed bits: the table of the block's
// words, and each block's key. A pattern's later rounds turn or move it;
// each kernel's seed moves it too, so that neighbours hold other bits.
void FillTable(std::vector<std::uint64_t>& table, MemoryPattern pattern, std::uint64_t round,
               std::uint64_t seed) {
  table.assign(words::kBlockWords, 0);
  const std::uint64_t shift = round + seed;
  for (std::size_t k = 0; k < table.size(); ++k) {
    std::uint64_t& word = table[k];
    switch (pattern) {
      case MemoryPattern::Address:
        word = k * 8;
        break;
      case MemoryPattern::WalkingOnes:
        word = std::uint64_t{1} << ((k + shift) & 63U);
        break;
      case MemoryPattern::WalkingZeros:
        word = ~(std::uint64_t{1} << ((k + shift) & 63U));
        break;
      case MemoryPattern::Solid:
        word = (shift & 1U) != 0 ? 0 : kEveryBit;
        break;
      case MemoryPattern::Checkerboard:
        word = ((k + shift) & 1U) != 0 ? 0xAAAAAAAAAAAAAAAAULL : 0x5555555555555555ULL;
        break;
      default:
        break;
    }
  }
}

// The key of block `block` of the fixed patterns: the address pattern's
// words are each word's own offset (the table holds the offsets within a
// block), turned in its odd rounds and by the kernel's own key.
std::uint64_t TableKey(MemoryPattern pattern, std::uint64_t round, std::uint64_t seed,
                       std::uint64_t block) {
  if (pattern != MemoryPattern::Address) return 0;
  const std::uint64_t turn = (round & 1U) != 0 ? kEveryBit : 0;
  return (block * words::kBlockWords * 8) ^ turn ^ (words::Mixed(seed, 0xADD) & ~std::uint64_t{7});
}

bool IsFixed(MemoryPattern pattern) {
  switch (pattern) {
    case MemoryPattern::Address:
    case MemoryPattern::WalkingOnes:
    case MemoryPattern::WalkingZeros:
    case MemoryPattern::Solid:
    case MemoryPattern::Checkerboard:
      return true;
    default:
      return false;
  }
}

// The word once more, from the RAM: its line flushed from every cache first.
std::uint64_t ReadAgain(const std::uint64_t* word) {
  _mm_clflush(word);
  _mm_mfence();
  return *static_cast<const volatile std::uint64_t*>(word);
}

std::uint64_t SteadyMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

MemoryPattern PatternOfPass(std::uint64_t pass) {
  return static_cast<MemoryPattern>(pass % kMemoryPatterns);
}

std::uint64_t PatternWord(MemoryPattern pattern, std::uint64_t pass, std::uint64_t index,
                          std::uint64_t seed) {
  if (IsFixed(pattern)) {
    std::vector<std::uint64_t> table;
    const std::uint64_t round = pass / kMemoryPatterns;
    FillTable(table, pattern, round, seed);
    return table[index % words::kBlockWords] ^
           TableKey(pattern, round, seed, index / words::kBlockWords);
  }
  if (pattern == MemoryPattern::InverseRandom) {
    return ~words::Scramble(RandomKey(seed, pass - 1) + index * words::kStride);
  }
  return words::Scramble(RandomKey(seed, pass) + index * words::kStride);
}

const MemoryOps& MemoryOpsOf(vectorset::Set set) {
  switch (set) {
    case vectorset::Set::Avx512:
      return MemoryOpsAvx512();
    case vectorset::Set::Avx2:
      return MemoryOpsAvx2();
    default:
      return MemoryOpsSse2();
  }
}

std::variant<MemoryRun, kernel::ExitCode> MemoryArguments(std::span<const std::string> arguments,
                                                          const vectorset::CpuReadings& cpu) {
  // The word that keeps the first wrong word the kernel's end, last.
  const bool firstErrorEnds = arguments.size() >= 3 && arguments.back() == kFirstErrorEnds;
  if (firstErrorEnds) arguments = arguments.first(arguments.size() - 1);
  if (arguments.size() != 2 && arguments.size() != 3) return kernel::ExitCode::Refused;
  const auto minutes = DurationFromArguments(arguments.first(1));
  if (!minutes) return kernel::ExitCode::Refused;
  const std::string& size = arguments[1];
  std::uint32_t megabytes = 0;
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), megabytes);
  if (size.empty() || error != std::errc{} || end != size.data() + size.size() || megabytes == 0 ||
      megabytes > kMostMegabytes) {
    return kernel::ExitCode::Refused;
  }
  std::optional<vectorset::Set> set = vectorset::WidestMemorySet(cpu);
  if (arguments.size() == 3) {
    set = vectorset::FromArgument(std::string_view(arguments[2]));
    if (!set || !vectorset::IsMemorySet(*set)) return kernel::ExitCode::Refused;
  }
  if (!set || !vectorset::CanRun(cpu, *set)) return kernel::ExitCode::SetNotSupported;
  return MemoryRun{*minutes, megabytes, *set, firstErrorEnds};
}

MemoryTest::MemoryTest(std::span<std::uint64_t> slice, std::size_t stepWords, MemoryTestSetup setup)
    : slice_(slice),
      // Whole lines, and at least a block, a step.
      stepWords_(std::max(stepWords, kBlockWords) / words::kLineWords * words::kLineWords),
      ops_(MemoryOpsOf(setup.set)),
      seed_(setup.seed),
      clockMs_(setup.clockMs ? std::move(setup.clockMs) : SteadyMs),
      rotation_(setup.rotation.empty() ? EveryPattern() : std::move(setup.rotation)),
      goOn_(setup.goOn),
      startMs_(clockMs_()),
      partWords_(slice.size() / kHoldParts / kBlockWords * kBlockWords) {
  EnterPass();
}

MemoryPattern MemoryTest::PatternOf(std::uint64_t pass) const {
  return rotation_[pass % rotation_.size()];
}

std::optional<MemoryTest::Held> MemoryTest::HeldPart() const {
  if (!hold_) return std::nullopt;
  return Held{hold_->part * partWords_, partWords_};
}

std::span<const MemoryTest::Round> MemoryTest::RoundsOf(MemoryPattern pattern) const {
  static constexpr Round kWriteCheck[] = {Round::Write, Round::Check};
  static constexpr Round kCopy[] = {Round::WriteHalf, Round::CopyHalf, Round::CheckCopy};
  static constexpr Round kInversions[] = {Round::Write, Round::InvertUp, Round::InvertDown,
                                          Round::Check};
  static constexpr Round kRandomOrder[] = {Round::Write, Round::ShuffleFlip, Round::ShuffleBack};
  static constexpr Round kHold[] = {Round::HoldCheck, Round::HoldWrite};
  switch (pattern) {
    case MemoryPattern::Copy:
      return kCopy;
    case MemoryPattern::MovingInversions:
      return kInversions;
    case MemoryPattern::RandomOrder:
      return kRandomOrder;
    case MemoryPattern::Hold:
      return kHold;
    default:
      return kWriteCheck;
  }
}

std::size_t MemoryTest::LogicalWords() const { return slice_.size() - (hold_ ? partWords_ : 0); }

std::size_t MemoryTest::Physical(std::size_t logical) const {
  if (!hold_ || logical < hold_->part * partWords_) return logical;
  return logical + partWords_;
}

std::size_t MemoryTest::Together(std::size_t logical, std::size_t count) const {
  if (!hold_ || logical >= hold_->part * partWords_) return count;
  return std::min(count, hold_->part * partWords_ - logical);
}

std::size_t MemoryTest::LengthOf(Round round) const {
  const std::size_t half = LogicalWords() / 2;
  switch (round) {
    case Round::WriteHalf:
    case Round::CopyHalf:
    case Round::CheckCopy:
      return half;
    case Round::ShuffleFlip:
    case Round::ShuffleBack:
      return LogicalWords() / words::kLineWords;
    case Round::HoldCheck:
      return holdDue_ ? partWords_ : 0;
    case Round::HoldWrite:
      return holdDue_ || (!hold_ && partWords_ > 0) ? partWords_ : 0;
    default:
      return LogicalWords();
  }
}

std::uint64_t MemoryTest::KeyOf(std::uint64_t pass) const { return RandomKey(seed_, pass); }

words::Run MemoryTest::WordsAt(std::size_t index, std::uint64_t invert) const {
  const MemoryPattern pattern = PatternOf(pass_);
  words::Run run;
  if (IsFixed(pattern)) {
    run.kind = words::Run::Kind::Table;
    run.table = table_.data() + index % kBlockWords;
    run.key = TableKey(pattern, pass_ / rotation_.size(), seed_, index / kBlockWords) ^ invert;
    return run;
  }
  run.kind = words::Run::Kind::Random;
  run.key = key_;
  run.invert = invert ^ (pattern == MemoryPattern::InverseRandom ? kEveryBit : 0);
  run.index = index;
  return run;
}

void MemoryTest::NextPass() {
  // The part the hold's pass wrote is held from now on.
  if (PatternOf(pass_) == MemoryPattern::Hold && LengthOf(Round::HoldWrite) > 0) {
    hold_ = Hold{NextHeldPart(), key_, clockMs_()};
  }
  ++pass_;
  EnterPass();
}

std::size_t MemoryTest::NextHeldPart() const { return hold_ ? (hold_->part + 1) % kHoldParts : 0; }

void MemoryTest::EnterPass() {
  round_ = 0;
  at_ = 0;
  const MemoryPattern pattern = PatternOf(pass_);
  table_.clear();
  if (IsFixed(pattern)) FillTable(table_, pattern, pass_ / rotation_.size(), seed_);
  // The inverse pass writes the words of the random pass before it, turned.
  key_ = KeyOf(pattern == MemoryPattern::InverseRandom && pass_ > 0 ? pass_ - 1 : pass_);
  holdDue_ = pattern == MemoryPattern::Hold && hold_ && clockMs_() - hold_->sinceMs >= kHoldMs;
}

std::optional<MemoryFault> MemoryTest::Step() {
  if (fault_ || slice_.size() < 2) return fault_;
  const auto rounds = RoundsOf(PatternOf(pass_));
  // Rounds with nothing to do (the hold before its time) are passed over.
  while (round_ < rounds.size() && LengthOf(rounds[round_]) == 0) ++round_;
  if (round_ == rounds.size()) {
    NextPass();
    return std::nullopt;
  }
  const Round round = rounds[round_];
  const std::size_t length = LengthOf(round);
  const bool shuffled = round == Round::ShuffleFlip || round == Round::ShuffleBack;
  const std::size_t count =
      std::min(shuffled ? stepWords_ / words::kLineWords : stepWords_, length - at_);
  if (shuffled) {
    fault_ = Shuffled(round, at_, count);
  } else if (round == Round::HoldCheck || round == Round::HoldWrite) {
    fault_ = Holding(round, at_, count);
  } else {
    fault_ = Sequential(round, at_, count);
  }
  if (fault_) return fault_;
  _mm_sfence();  // the streamed words reach the RAM before anything reads them

  at_ += count;
  if (at_ == length) {
    at_ = 0;
    if (++round_ == rounds.size()) NextPass();
  }
  return std::nullopt;
}

std::optional<MemoryFault> MemoryTest::Sequential(Round round, std::size_t first,
                                                  std::size_t count) {
  alignas(64) std::array<std::uint64_t, kBlockWords> copy{};
  const bool down = round == Round::InvertDown;
  const std::size_t half = LengthOf(Round::CopyHalf);
  // The copy's second half lies `half` words above the first.
  const std::size_t offset = round == Round::CheckCopy ? half : 0;
  const std::size_t length = LengthOf(round);
  for (std::size_t done = 0; done < count;) {
    // Downward, the step is the one as far from the top as the upward one
    // from the bottom, and each run ends where the last began.
    std::size_t logical = 0;
    std::size_t n = 0;
    if (!down) {
      logical = first + done;
      n = std::min(count - done, kBlockWords - (logical + offset) % kBlockWords);
    } else {
      const std::size_t end = length - first - done;
      logical = std::max(end - (count - done), (end - 1) / kBlockWords * kBlockWords);
      n = end - logical;
    }
    n = Together(logical, n);
    if (round == Round::CheckCopy || round == Round::CopyHalf) {
      n = Together(logical + half, n);
    }
    const std::size_t at = Physical(logical + offset);
    std::uint64_t* words = slice_.data() + at;
    // Where the words come from: the copy compares with its first half's.
    const words::Run run = WordsAt(Physical(logical), down ? kEveryBit : 0);
    bool differs = false;
    switch (round) {
      case Round::Write:
      case Round::WriteHalf:
        ops_.write(words, n, run);
        break;
      case Round::Check:
      case Round::CheckCopy:
        differs = ops_.check(words, copy.data(), n, run);
        break;
      case Round::CopyHalf:
        differs = ops_.copy(words, slice_.data() + Physical(logical + half), copy.data(), n, run);
        break;
      case Round::InvertUp:
      case Round::InvertDown: {
        // Going on, the inversion goes on past each unit that differed (below
        // it, downward), the unit inverted from the words it should have held.
        std::size_t low = 0;
        std::size_t high = n;
        while (low < high) {
          const InvertStop stop =
              ops_.invert(words + low, copy.data(), high - low, words::RunFrom(run, low), down);
          if (stop.first == high - low) break;
          const std::size_t unit = low + stop.first;
          if (auto fault = Found({copy.data() + stop.first, stop.end - stop.first,
                                  words::RunFrom(run, unit), at + unit, kEveryBit, true})) {
            return fault;
          }
          if (down) {
            high = unit;
          } else {
            low = low + stop.end;
          }
        }
        break;
      }
      default:
        break;
    }
    if (differs) {
      Unit unit{copy.data(), n, run, at};
      if (round == Round::CopyHalf) unit.copiedTo = Physical(logical + half) - at;
      if (auto fault = Found(unit)) return fault;
    }
    if (round != Round::Write && round != Round::WriteHalf) bytesChecked_ += n * 8;
    done += n;
  }
  return std::nullopt;
}

std::optional<MemoryFault> MemoryTest::Shuffled(Round round, std::size_t first, std::size_t count) {
  words::LineWalk walk;
  walk.order = words::OrderOf(
      LogicalWords() / words::kLineWords,
      words::Mixed(pass_ * 2 + (round == Round::ShuffleBack ? 1 : 0), words::Mixed(seed_, 0x0DE)));
  if (hold_) {
    walk.holeLine = hold_->part * partWords_ / words::kLineWords;
    walk.holeLines = partWords_ / words::kLineWords;
  }
  walk.key = key_;
  walk.readInvert = round == Round::ShuffleBack ? kEveryBit : 0;
  walk.writeInvert = round == Round::ShuffleFlip ? kEveryBit : 0;
  alignas(64) std::array<std::uint64_t, words::kLineWords> copy{};
  // Going on, the walk goes on past each line that differed, the line
  // written as the walk would have written it.
  for (std::size_t from = first; from < first + count;) {
    const std::size_t wrong =
        ops_.shuffled(slice_.data(), copy.data(), from, first + count - from, walk);
    if (wrong == first + count) break;
    const std::size_t at = words::SliceLineAt(walk, wrong) * words::kLineWords;
    if (auto fault = Found({copy.data(), words::kLineWords, WordsAt(at, walk.readInvert), at,
                            walk.readInvert ^ walk.writeInvert, true})) {
      return fault;
    }
    from = wrong + 1;
  }
  bytesChecked_ += count * words::kLineWords * 8;
  return std::nullopt;
}

std::optional<MemoryFault> MemoryTest::Holding(Round round, std::size_t first, std::size_t count) {
  alignas(64) std::array<std::uint64_t, kBlockWords> copy{};
  const std::size_t part = round == Round::HoldCheck ? hold_->part : NextHeldPart();
  for (std::size_t done = 0; done < count;) {
    const std::size_t at = part * partWords_ + first + done;
    const std::size_t n = std::min(count - done, kBlockWords);
    words::Run run;
    run.kind = words::Run::Kind::Random;
    run.index = at;
    if (round == Round::HoldWrite) {
      run.key = key_;
      ops_.write(slice_.data() + at, n, run);
    } else {
      // The words of the pass that wrote it.
      run.key = hold_->key;
      if (ops_.check(slice_.data() + at, copy.data(), n, run)) {
        if (auto fault = Found({copy.data(), n, run, at})) return fault;
      }
      bytesChecked_ += n * 8;
    }
    done += n;
  }
  return std::nullopt;
}

MemoryFault MemoryTest::FaultIn(const std::uint64_t* copy, std::size_t count,
                                const words::Run& expected, std::size_t index) {
  std::size_t wrong = 0;
  while (wrong + 1 < count && copy[wrong] == words::WordOf(expected, wrong)) ++wrong;
  return MemoryFault{(index + wrong) * 8, words::WordOf(expected, wrong),
                     copy[wrong],         ReadAgain(&slice_[index + wrong]),
                     PatternOf(pass_),    pass_};
}

std::optional<MemoryFault> MemoryTest::Found(const Unit& unit) {
  if (!goOn_) return FaultIn(unit.copy, unit.count, unit.expected, unit.index);
  for (std::size_t k = 0; k < unit.count; ++k) {
    const std::uint64_t expected = words::WordOf(unit.expected, k);
    std::uint64_t* word = &slice_[unit.index + k];
    const bool wrong = unit.copy[k] != expected;
    if (wrong) {
      MemoryFault fault{(unit.index + k) * 8, expected, unit.copy[k],         ReadAgain(word),
                        PatternOf(pass_),     pass_,    clockMs_() - startMs_};
      errors_.Add(fault.expected, fault.read, fault.reread, fault.pattern);
      if (firstWrong_.size() < memoryerrors::kFirstWords) firstWrong_.push_back(fault);
    }
    if (!wrong && !unit.left) continue;
    _mm_stream_si64(reinterpret_cast<long long*>(word),
                    static_cast<long long>(expected ^ unit.after));
    if (wrong && unit.copiedTo) {
      _mm_stream_si64(reinterpret_cast<long long*>(word + *unit.copiedTo),
                      static_cast<long long>(expected));
    }
  }
  return std::nullopt;
}

std::variant<std::int32_t, kernel::ExitCode> MemoryLoad::Accept(
    std::span<const std::string> arguments) {
  const auto run = MemoryArguments(arguments, Cpu());
  if (const auto* refused = std::get_if<kernel::ExitCode>(&run)) return *refused;
  megabytes_ = std::get<MemoryRun>(run).megabytes;
  set_ = std::get<MemoryRun>(run).set;
  firstErrorEnds_ = std::get<MemoryRun>(run).firstErrorEnds;
  return std::get<MemoryRun>(run).minutes;
}

std::optional<kernel::ExitCode> MemoryLoad::Prepare() {
  const std::uint64_t bytes = std::uint64_t{megabytes_} << 20;
  const auto slice = Commit(bytes);
  if (!slice || slice->words.size() * 8 < bytes) return kernel::ExitCode::NoMemory;
  locked_ = slice->locked;
  lockError_ = slice->lockError;
  lockStep_ = slice->lockStep;
  test_.emplace(slice->words.first(bytes / 8), kMemoryStepWords,
                MemoryTestSetup{set_, Seed(), Clock(), Rotation(), !firstErrorEnds_});
  return std::nullopt;
}

bool MemoryLoad::Pass() {
  if (!test_) return false;
  fault_ = test_->Step();
  return !fault_;
}

void MemoryLoad::Tell(kernel::Channel& channel) const {
  kernel::Write(channel.memory.bytesChecked, BytesChecked());
  kernel::Write(channel.memory.memoryLocked, std::uint32_t{locked_ ? 1U : 0U});
  kernel::Write(channel.memory.lockError, lockError_);
  kernel::Write(channel.memory.lockStep, static_cast<std::uint32_t>(lockStep_));
  if (test_ && test_->Errors().words > kernel::Read(channel.memory.wrongWords)) {
    // The words in full first, then the counts, the count of words last.
    const auto& first = test_->FirstWrong();
    for (std::size_t i = kernel::Read(channel.memory.firstTold); i < first.size(); ++i) {
      auto& told = channel.memory.first[i];
      kernel::Write(told.offset, first[i].offset);
      kernel::Write(told.expected, first[i].expected);
      kernel::Write(told.read, first[i].read);
      kernel::Write(told.reread, first[i].reread);
      kernel::Write(told.pass, first[i].pass);
      kernel::Write(told.ms, first[i].ms);
      kernel::Write(told.pattern, static_cast<std::uint32_t>(first[i].pattern));
    }
    kernel::Write(channel.memory.firstTold, static_cast<std::uint32_t>(first.size()));
    const memoryerrors::Tally& errors = test_->Errors();
    for (std::size_t i = 0; i < errors.byPattern.size(); ++i) {
      kernel::Write(channel.memory.byPattern[i], errors.byPattern[i]);
    }
    for (std::size_t i = 0; i < errors.byBit.size(); ++i) {
      kernel::Write(channel.memory.byBit[i], errors.byBit[i]);
    }
    for (std::size_t i = 0; i < errors.byLane.size(); ++i) {
      kernel::Write(channel.memory.byLane[i], errors.byLane[i]);
    }
    kernel::Write(channel.memory.readRightAgain, errors.readRightAgain);
    kernel::Write(channel.memory.storedWrong, errors.storedWrong);
    kernel::Write(channel.memory.wrongWords, errors.words);
  }
  if (!fault_) return;
  kernel::Write(channel.memory.faultOffset, fault_->offset);
  kernel::Write(channel.memory.faultExpected, fault_->expected);
  kernel::Write(channel.memory.faultRead, fault_->read);
  kernel::Write(channel.memory.faultReread, fault_->reread);
  kernel::Write(channel.memory.faultPass, fault_->pass);
  kernel::Write(channel.memory.faultPattern, static_cast<std::uint32_t>(fault_->pattern) + 1U);
}

}  // namespace load
