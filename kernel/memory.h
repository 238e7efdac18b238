#pragma once

// The memory load of vorlakm.exe: a slice of RAM filled with patterns aimed
// at different faults, every word read back and compared before it is
// written again, the writes past the caches so that they reach the RAM.
// Each pattern's words are worked out again on reading, never stored twice.
// Portable across systems; x86-64 only (SSE2 streaming stores).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "KernelExitCode.h"
#include "MemoryPattern.h"
#include "load.h"

namespace load {

// The patterns, in the order the passes take them.
using MemoryPattern = memorypattern::Pattern;
inline constexpr int kMemoryPatterns = memorypattern::kPatterns;

// The pattern of pass `pass` (from 0): they take turns.
MemoryPattern PatternOfPass(std::uint64_t pass);

// The word `pattern` puts at word `index` of the slice in pass `pass`: the
// same for the same three on reading as on writing.
std::uint64_t PatternWord(MemoryPattern pattern, std::uint64_t pass, std::uint64_t index);

// What vorlakm.exe's arguments ask for: its minutes as the other kernels
// take them ("-5"), then the megabytes of its slice ("512"), a whole number
// from 1 to kMostMegabytes without sign.
struct MemoryRun {
  std::int32_t minutes = 0;
  std::uint32_t megabytes = 0;
};
inline constexpr std::uint32_t kMostMegabytes = 1U << 22;  // 4 TB
std::variant<MemoryRun, kernel::ExitCode> MemoryArguments(std::span<const std::string> arguments);

// A word that was not what was written.
struct MemoryFault {
  std::uint64_t offset = 0;    // in bytes from the slice's start
  std::uint64_t expected = 0;  // what was written
  std::uint64_t read = 0;      // what the compare read
  std::uint64_t reread = 0;    // what a second read, past the caches, gave
  MemoryPattern pattern = MemoryPattern::Random;
  std::uint64_t pass = 0;
  bool operator==(const MemoryFault&) const = default;
};

// The test of one slice of words, pass after pass; the slice is the
// caller's. Each pass is cut into steps of at most `stepWords` words, so
// that the caller can tell its progress and check its time between them.
class MemoryTest {
 public:
  MemoryTest(std::span<std::uint64_t> slice, std::size_t stepWords);

  // The next step: writes a part of the slice and reads it back, or reads
  // it back and compares, as the pass has it. A fault found ends the test:
  // every later call gives it again.
  std::optional<MemoryFault> Step();

  // Bytes written, read back and compared so far: each counts once.
  [[nodiscard]] std::uint64_t BytesChecked() const { return bytesChecked_; }
  [[nodiscard]] std::uint64_t Pass() const { return pass_; }

  // Words worked out and compared at a time: small enough for the
  // first-level cache.
  static constexpr std::size_t kBlockWords = 512;

  // The words of a pass: word j of the slice is the table's word j mod
  // kBlockWords, turned by the key of its block (j / kBlockWords). The table
  // is worked out once a pass, each block's key once a block, so that
  // writing and comparing cost little more than moving the words.
  class PassWords {
   public:
    PassWords(MemoryPattern pattern, std::uint64_t pass);
    [[nodiscard]] const std::uint64_t* Table() const { return table_.data(); }
    [[nodiscard]] std::uint64_t Key(std::uint64_t block) const;
    [[nodiscard]] std::uint64_t Word(std::uint64_t index) const {
      return table_[index % kBlockWords] ^ Key(index / kBlockWords);
    }
    [[nodiscard]] std::uint64_t Pass() const { return pass_; }

   private:
    MemoryPattern pattern_;
    std::uint64_t pass_;
    std::array<std::uint64_t, kBlockWords> table_{};
  };

 private:
  std::span<std::uint64_t> slice_;
  std::size_t stepWords_;
  std::uint64_t pass_ = 0;
  std::size_t round_ = 0;  // over the slice in this pass: writing, reading back, ...
  std::size_t at_ = 0;     // the word the next step begins at
  std::uint64_t bytesChecked_ = 0;
  std::optional<MemoryFault> fault_;
  std::optional<PassWords> words_;
};

// The steps vorlakm.exe takes: 4 MB, about a millisecond, so that it tells
// its progress and sees its time many times a second on any slice.
inline constexpr std::size_t kMemoryStepWords = std::size_t{4} << 17;

// The memory load as vorlakm.exe's shell runs it: a pass is a step of the
// test. Where its slice comes from is the program's (Commit).
class MemoryLoad : public Load {
 public:
  std::variant<std::int32_t, kernel::ExitCode> Accept(
      std::span<const std::string> arguments) override;
  // The slice committed: the kernel ends with NoMemory where it cannot be had.
  std::optional<kernel::ExitCode> Prepare() override;
  bool Pass() override;
  // The bytes checked, whether the slice is locked, and a wrong word.
  void Tell(kernel::Channel& channel) const override;

  [[nodiscard]] std::uint32_t Megabytes() const { return megabytes_; }
  [[nodiscard]] const std::optional<MemoryFault>& Fault() const { return fault_; }
  [[nodiscard]] std::uint64_t BytesChecked() const { return test_ ? test_->BytesChecked() : 0; }

 protected:
  struct Slice {
    std::span<std::uint64_t> words;
    bool locked = false;  // kept in RAM, never paged out
  };
  // `bytes` of memory for the slice, committed and kept in RAM where the
  // system allows; nothing where it cannot be had. It lives as long as the
  // load.
  virtual std::optional<Slice> Commit(std::uint64_t bytes) = 0;

 private:
  std::uint32_t megabytes_ = 0;
  bool locked_ = false;
  std::optional<MemoryTest> test_;
  std::optional<MemoryFault> fault_;
};

}  // namespace load
