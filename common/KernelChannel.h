#pragma once

// What a kernel tells the launcher that started it, while it runs: whether
// it still sets up, how many passes it has made, and the clock of its core,
// as every kernel tells them; then what its load alone has to tell. A small
// section of shared memory that the launcher creates for each kernel it
// starts and hands down as an inherited handle, whose value the kernel finds
// in the environment variable kChannelVariable. Nothing else can open it: it
// has no name. A kernel started without one (by hand) tells nothing and runs
// as ever. Portable: no platform headers.

#include <atomic>
#include <cstdint>

#include "MemoryErrors.h"
#include "MemoryPattern.h"

namespace kernel {

inline constexpr wchar_t kChannelVariable[] = L"CALORIX_KERNEL_CHANNEL";

// What every kernel tells. The launcher writes `magic` and `version` before
// the kernel runs; everything else only the kernel writes, each field on its
// own, so that the launcher reads each whole at any moment.
struct ChannelHead {
  static constexpr std::uint32_t kMagic = 0x33584C43;  // "CLX3"
  static constexpr std::uint32_t kVersion = 8;

  std::uint32_t magic;
  std::uint32_t version;
  // 1 once the kernel has taken the channel: from then on its passes count.
  std::uint32_t attached;
  // 1 once its first pass begins. Until then it sets up: the memory load
  // commits and locks its slice, the FFT load builds its lengths' plans.
  std::uint32_t loading;
  // Passes made so far; each one checked.
  std::uint64_t passes;
  // Floating-point operations a pass makes (the vector load), or made so far
  // where the load counts them itself (the FFT load); 0 for the others.
  std::uint64_t flopsPerPass;
  std::uint64_t flops;
  // The clock of the kernel's core, in kHz, as it read it last, and how many
  // readings it has made.
  std::uint32_t clockKHz;
  std::uint32_t clockReadings;
  // Which load's part follows and is written (ChannelPart).
  std::uint32_t part;
  std::uint32_t padding;
};

enum class ChannelPart : std::uint32_t { None = 0, Memory = 1, Fft = 2, Mix = 3 };

// The memory load's part.
struct MemoryChannel {
  // The bytes of its slice read back and compared so far, and whether its
  // slice is locked in RAM (1) or not (0).
  std::uint64_t bytesChecked;
  std::uint32_t memoryLocked;
  // A wrong word it found, once it found one: its pattern + 1 (0: none,
  // written last), and where and what (see load::MemoryFault).
  std::uint32_t faultPattern;
  std::uint64_t faultOffset;
  std::uint64_t faultExpected;
  std::uint64_t faultRead;
  std::uint64_t faultReread;
  std::uint64_t faultPass;
  // Where the slice is not locked: Windows' error code and the step that
  // failed (LockStep).
  std::uint32_t lockError;
  std::uint32_t lockStep;
  // The wrong words it counted and went on from (memoryerrors::Tally),
  // `wrongWords` written after the rest of the counts; the first
  // kFirstWords of them in full, `firstTold` of them written (each before
  // the count grows). A kernel that ends at its first tells only the fault.
  std::uint64_t wrongWords;
  std::uint64_t byPattern[memorypattern::kPatterns];
  std::uint64_t byBit[64];
  std::uint64_t byLane[8];
  std::uint64_t readRightAgain;
  std::uint64_t storedWrong;
  struct Word {
    std::uint64_t offset;
    std::uint64_t expected;
    std::uint64_t read;
    std::uint64_t reread;
    std::uint64_t pass;
    std::uint64_t ms;  // into the kernel's load
    std::uint32_t pattern;
    std::uint32_t padding;
  } first[memoryerrors::kFirstWords];
  std::uint32_t firstTold;
  std::uint32_t padding;
};

// The FFT load's part.
struct FftChannel {
  // Written by the launcher before the kernel runs: the kernel's share of
  // the caches of levels 1, 2 and 3 that serve its CPU, in bytes, each
  // cache's size divided among the run's kernels it serves; 0 where the
  // launcher does not know.
  std::uint64_t cacheShares[3];
  // The length it squares at now (digits) and where its data lie
  // (fftlevel::Level), and the largest distance of an output from its
  // integer (a double's bits).
  std::uint32_t length;
  std::uint32_t level;
  std::uint64_t worstError;
  // A check that failed, once one failed: which (fftcheck::Check + 1; 0:
  // none, written last), at which length, level and squaring, the rounding
  // error (a double's bits), and what was found and expected, modulo what.
  std::uint32_t check;
  std::uint32_t faultLength;
  std::uint64_t squaring;
  std::uint64_t error;
  std::uint64_t found;
  std::uint64_t expected;
  std::uint64_t modulus;
  std::uint32_t faultLevel;
  std::uint32_t padding;
};

// The application mix's part.
struct MixChannel {
  // The way that runs now (mixway::Way + 1; 0 before the first), every way
  // that has run (bit mixway::Way), and how often the kernel switched from
  // one part to another.
  std::uint32_t now;
  std::uint32_t ran;
  std::uint64_t switches;
  // A wrong result, once found: its way + 1 (0: none, written last), the
  // check that found it (load::mix::Check), the part's size there, and what
  // was found where what was expected.
  std::uint32_t faultWay;
  std::uint32_t check;
  std::uint32_t size;
  std::uint32_t padding;
  std::uint64_t found;
  std::uint64_t expected;
};

// The section's layout: the head, then the part of the kernel's load.
struct Channel {
  static constexpr std::uint32_t kMagic = ChannelHead::kMagic;
  static constexpr std::uint32_t kVersion = ChannelHead::kVersion;

  ChannelHead head;
  union {
    MemoryChannel memory;
    FftChannel fft;
    MixChannel mix;
  };
};

// The step of locking the memory load's slice in RAM that Windows refused.
enum class LockStep : std::uint32_t {
  None = 0,
  WorkingSet = 1,  // raising the process's working set to hold the slice
  Lock = 2,        // locking the slice's pages
};

// The fields as the other process may be writing them meanwhile.
template <typename T>
T Read(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <typename T>
void Write(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free);

}  // namespace kernel
