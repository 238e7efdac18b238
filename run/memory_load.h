#pragma once

// The memory load in a run: what its kernels tell beyond what every kernel
// tells, and what it tells the books, second by second and of a wrong word.
// How much it tests, how that is split and what the window says of it is
// memory_plan.h's; its part of a run is made by MemoryPart (load_part.h).
// Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "KernelChannel.h"
#include "MemoryErrors.h"
#include "memory_plan.h"

namespace run {

// What a memory kernel tells beyond what every kernel tells.
struct MemoryProgress {
  std::uint64_t bytesChecked = 0;
  bool locked = false;
  // Where its slice is not locked: why (LockRefusal).
  std::uint32_t lockStep = 0;
  std::uint32_t lockError = 0;
  // The wrong word it found, where it ended at it.
  std::optional<MemoryFault> fault = {};
  // Going on: the wrong words it counted, and the first of them in full.
  memoryerrors::Tally errors = {};
  std::vector<MemoryFault> firstWrong = {};
};
// As its part of the channel holds it; a fault is read once the kernel has
// ended, all of it there by then; the counts as far as they are told.
MemoryProgress ReadMemoryChannel(const kernel::MemoryChannel& channel);

// The books' news of the memory load: its coverage of the RAM (per cent) and
// its speed (GB/s) at a second of the run, and a word other than was
// written, with the kernel and the place (`where`).
struct MemorySecond {
  double coverage = 0;
  double gigabytesPerSecond = 0;
};
struct WrongWordFound {
  std::uint64_t expected = 0;
  std::uint64_t read = 0;
  std::wstring where;
};
// The wrong words counted so far over every kernel of a run that goes on
// after them, and the earliest of them in full.
struct WrongWordsCounted {
  memoryerrors::Tally errors;
  struct Word {
    MemoryFault fault;
    std::wstring where;      // "vorlakm.exe auf CPU 2 (Kern 1)"
    std::size_t kernel = 0;  // of the stage, from 0
  };
  std::vector<Word> first;  // at most memoryerrors::kFirstWords, by their time
};

}  // namespace run
