#pragma once

// The memory load of vorlakm.exe: a slice of RAM filled with patterns aimed
// at different faults, every word read back and compared, the writes past
// the caches so that they reach the RAM. Each pattern's words are worked
// out again on reading, never stored twice; each kernel's words are its
// own. The work on the words is done in the widest vector set the CPU runs
// (memory_ops.h). Portable across systems; x86-64 only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "KernelExitCode.h"
#include "MemoryErrors.h"
#include "MemoryPattern.h"
#include "VectorSet.h"
#include "load.h"
#include "memory_ops.h"

namespace load {

using MemoryPattern = memorypattern::Pattern;
inline constexpr int kMemoryPatterns = memorypattern::kPatterns;

// The pattern of pass `pass` (from 0) in the rotation of every pattern.
MemoryPattern PatternOfPass(std::uint64_t pass);

// The word that pass `pass` of `pattern` writes first at word `index` of
// the slice of the kernel whose words are seeded by `seed`, in the rotation
// of every pattern. (The hold writes its part with the words of the pass
// that wrote it.)
std::uint64_t PatternWord(MemoryPattern pattern, std::uint64_t pass, std::uint64_t index,
                          std::uint64_t seed = 0);

// The table of a set the memory load runs in (vectorset::IsMemorySet); the
// CPU must run it.
const MemoryOps& MemoryOpsOf(vectorset::Set set);

// What vorlakm.exe's arguments ask for: its minutes as the other kernels
// take them ("-5"), then the megabytes of its slice ("512"), a whole number
// from 1 to kMostMegabytes without sign, then, where given, the set
// ("avx2"; else the widest this CPU runs), then, where given,
// kFirstErrorEnds: the first wrong word ends the kernel; else it counts
// them and goes on.
struct MemoryRun {
  std::int32_t minutes = 0;
  std::uint32_t megabytes = 0;
  vectorset::Set set = vectorset::Set::Sse2;
  bool firstErrorEnds = false;
};
inline constexpr std::string_view kFirstErrorEnds = "erster-fehler";
inline constexpr std::uint32_t kMostMegabytes = 1U << 22;  // 4 TB
// Refused for anything else; a set that `cpu` cannot run with SetNotSupported.
std::variant<MemoryRun, kernel::ExitCode> MemoryArguments(std::span<const std::string> arguments,
                                                          const vectorset::CpuReadings& cpu);

// A word that was not what was written.
struct MemoryFault {
  std::uint64_t offset = 0;    // in bytes from the slice's start
  std::uint64_t expected = 0;  // what was written
  std::uint64_t read = 0;      // what the compare read
  std::uint64_t reread = 0;    // what a second read, past the caches, gave
  MemoryPattern pattern = MemoryPattern::Random;
  std::uint64_t pass = 0;
  std::uint64_t ms = 0;  // into the test, where it goes on after it
  bool operator==(const MemoryFault&) const = default;
};

// What a test needs beyond its slice.
struct MemoryTestSetup {
  vectorset::Set set = vectorset::Set::Sse2;  // a memory set the CPU runs
  // Makes this kernel's words its own: no two kernels with different seeds
  // hold the same random words at the same offset (vorlakm.exe: its CPU).
  std::uint64_t seed = 0;
  // Milliseconds from any start, for the hold; the steady clock if empty.
  std::function<std::uint64_t()> clockMs;
  // The patterns in the order the passes take them; every pattern if empty.
  // The inverse random pattern inverts the pass before it.
  std::vector<MemoryPattern> rotation;
  // Whether the test counts its wrong words and goes on; else the first
  // ends it.
  bool goOn = false;
};

// The test of one slice of words, pass after pass; the slice is the
// caller's. Each pass is cut into steps of at most `stepWords` words (or
// as many lines), so that the caller can tell its progress and check its
// time between them.
//
// The hold: an eighth of the slice at a time is held aside, written once
// and left alone while the other patterns run on the rest; the hold's pass,
// once it has lasted kHoldMs, checks it and holds the next eighth.
class MemoryTest {
 public:
  MemoryTest(std::span<std::uint64_t> slice, std::size_t stepWords, MemoryTestSetup setup = {});

  // The next step: a part of a round of the pass (writing, reading back,
  // ...). A fault found ends the test: every later call gives it again.
  // Going on, a wrong word is counted instead, and the words of the round
  // around it are set to what the round leaves there, so that the rounds
  // after it find only what goes wrong anew: a step then never ends it.
  std::optional<MemoryFault> Step();

  // Going on: the wrong words so far, and the first kFirstWords in full.
  [[nodiscard]] const memoryerrors::Tally& Errors() const { return errors_; }
  [[nodiscard]] const std::vector<MemoryFault>& FirstWrong() const { return firstWrong_; }

  // Bytes read back and compared so far: each comparison counts once.
  [[nodiscard]] std::uint64_t BytesChecked() const { return bytesChecked_; }
  [[nodiscard]] std::uint64_t Pass() const { return pass_; }
  [[nodiscard]] MemoryPattern PatternOf(std::uint64_t pass) const;
  // The words held aside now, from the slice's start: [first, first + count).
  struct Held {
    std::size_t first = 0;
    std::size_t count = 0;
  };
  [[nodiscard]] std::optional<Held> HeldPart() const;

  static constexpr std::size_t kBlockWords = words::kBlockWords;
  static constexpr std::size_t kHoldParts = 8;
  static constexpr std::uint64_t kHoldMs = 30'000;

 private:
  enum class Round : std::uint8_t {
    Write,        // the pass's words, past the caches
    Check,        // read back and compared
    WriteHalf,    // the first half written
    CopyHalf,     // the first half read back, compared and copied into the second
    CheckCopy,    // the second half read back and compared with the first's words
    InvertUp,     // each word read, compared and inverted in place, upward
    InvertDown,   // the same downward, back to the words
    ShuffleFlip,  // each line in a random order read, compared and inverted
    ShuffleBack,  // the same in another order, back to the words
    HoldCheck,    // the part held checked, where its time has come
    HoldWrite,    // the next part written and held
  };
  [[nodiscard]] std::span<const Round> RoundsOf(MemoryPattern pattern) const;
  // The words (or lines, shuffled) of a round of the current pass.
  [[nodiscard]] std::size_t LengthOf(Round round) const;
  // The words of the slice outside the part held aside, in order: their
  // count, and where the `logical`-th of them lies in the slice.
  [[nodiscard]] std::size_t LogicalWords() const;
  [[nodiscard]] std::size_t Physical(std::size_t logical) const;
  // Words from `logical` on that lie together in the slice, at most `count`.
  [[nodiscard]] std::size_t Together(std::size_t logical, std::size_t count) const;
  // The words of the current pass from word `index` of the slice on, within
  // its block; turned by `invert`.
  [[nodiscard]] words::Run WordsAt(std::size_t index, std::uint64_t invert = 0) const;
  [[nodiscard]] std::uint64_t KeyOf(std::uint64_t pass) const;

  // The round's words from `first` for `count`, as `round` treats them; a
  // fault where one differs.
  std::optional<MemoryFault> Sequential(Round round, std::size_t first, std::size_t count);
  std::optional<MemoryFault> Shuffled(Round round, std::size_t first, std::size_t count);
  std::optional<MemoryFault> Holding(Round round, std::size_t first, std::size_t count);
  // The fault of the first word from `copy` on that differs from `expected`,
  // the word at `at` in the slice, looked at from `index` on.
  MemoryFault FaultIn(const std::uint64_t* copy, std::size_t count, const words::Run& expected,
                      std::size_t index);
  // The `count` words a round read into `copy` from word `index` on, where
  // one differs from `expected`: the first of them where the test ends
  // there; else each counted, and set to what the round leaves there (the
  // word expected, turned by `after`): every word of the unit where the
  // round `left` it as it was, else those that differ, and their copies
  // `copiedTo` words on where it copies.
  struct Unit {
    const std::uint64_t* copy = nullptr;
    std::size_t count = 0;
    words::Run expected;
    std::size_t index = 0;
    std::uint64_t after = 0;
    bool left = false;
    std::optional<std::size_t> copiedTo = {};
  };
  std::optional<MemoryFault> Found(const Unit& unit);
  // Ends the pass and enters the next; enters the current one.
  void NextPass();
  void EnterPass();
  // The part the hold's pass writes and holds next.
  [[nodiscard]] std::size_t NextHeldPart() const;

  std::span<std::uint64_t> slice_;
  std::size_t stepWords_;
  const MemoryOps& ops_;
  std::uint64_t seed_;
  std::function<std::uint64_t()> clockMs_;
  std::vector<MemoryPattern> rotation_;
  bool goOn_;
  std::uint64_t startMs_;
  memoryerrors::Tally errors_;
  std::vector<MemoryFault> firstWrong_;

  std::uint64_t pass_ = 0;
  std::size_t round_ = 0;  // of the current pass's rounds
  std::size_t at_ = 0;     // the word (or line) the next step begins at
  std::uint64_t bytesChecked_ = 0;
  std::optional<MemoryFault> fault_;
  // The current pass's table (the patterns of fixed bits) and random key.
  std::vector<std::uint64_t> table_;
  std::uint64_t key_ = 0;

  // The hold: the words of a part (of partWords_) held aside, and since when.
  std::size_t partWords_ = 0;
  struct Hold {
    std::size_t part = 0;
    std::uint64_t key = 0;
    std::uint64_t sinceMs = 0;
  };
  std::optional<Hold> hold_;
  bool holdDue_ = false;  // in the hold's pass: the part held is checked
};

// The steps vorlakm.exe takes: 4 MB, about a millisecond, so that it tells
// its progress and sees its time many times a second on any slice.
inline constexpr std::size_t kMemoryStepWords = std::size_t{4} << 17;

// The memory load as vorlakm.exe's shell runs it: a pass is a step of the
// test. Where its slice comes from and its CPU are the program's.
class MemoryLoad : public Load {
 public:
  std::variant<std::int32_t, kernel::ExitCode> Accept(
      std::span<const std::string> arguments) override;
  // The slice committed: the kernel ends with NoMemory where it cannot be had.
  std::optional<kernel::ExitCode> Prepare() override;
  bool Pass() override;
  // The bytes checked, whether the slice is locked (and why not), and a
  // wrong word, or going on, the wrong words counted.
  void Tell(kernel::Channel& channel) const override;
  [[nodiscard]] kernel::ChannelPart Part() const override { return kernel::ChannelPart::Memory; }
  // Its slice is tested at full speed or not at all.
  [[nodiscard]] bool CanBurst() const override { return false; }

  [[nodiscard]] std::uint32_t Megabytes() const { return megabytes_; }
  [[nodiscard]] vectorset::Set Set() const { return set_; }
  [[nodiscard]] const std::optional<MemoryFault>& Fault() const { return fault_; }
  [[nodiscard]] std::uint64_t BytesChecked() const { return test_ ? test_->BytesChecked() : 0; }
  [[nodiscard]] bool FirstErrorEnds() const { return firstErrorEnds_; }

 protected:
  struct Slice {
    std::span<std::uint64_t> words;
    bool locked = false;  // kept in RAM, never paged out
    // Where it is not: Windows' error code, and the step that failed.
    std::uint32_t lockError = 0;
    kernel::LockStep lockStep = kernel::LockStep::None;
  };
  // `bytes` of memory for the slice, committed and kept in RAM where the
  // system allows; nothing where it cannot be had. It lives as long as the
  // load.
  virtual std::optional<Slice> Commit(std::uint64_t bytes) = 0;
  // What sets this kernel's words apart from its neighbours': its CPU.
  virtual std::uint64_t Seed() = 0;
  // The CPU's readings, for the set the arguments may name.
  virtual vectorset::CpuReadings Cpu() { return vectorset::ReadCpu(); }
  // The test's clock, for the hold; the steady clock if empty.
  virtual std::function<std::uint64_t()> Clock() { return {}; }
  // The patterns the passes take in turn; every pattern if empty.
  virtual std::vector<MemoryPattern> Rotation() { return {}; }

 private:
  std::uint32_t megabytes_ = 0;
  vectorset::Set set_ = vectorset::Set::Sse2;
  bool firstErrorEnds_ = false;
  bool locked_ = false;
  std::uint32_t lockError_ = 0;
  kernel::LockStep lockStep_ = kernel::LockStep::None;
  std::optional<MemoryTest> test_;
  std::optional<MemoryFault> fault_;
};

}  // namespace load
