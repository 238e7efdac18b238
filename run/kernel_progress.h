#pragma once

// What a kernel says of itself through its channel at a tick, as the
// launcher reads it: what every kernel says, and its load's own part.
// Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "KernelChannel.h"
#include "fft_load.h"
#include "memory_load.h"
#include "mix_load.h"

namespace run {

// A load's own part; nothing for the loads that tell none.
using LoadProgress = std::variant<std::monostate, MemoryProgress, FftProgress, MixProgress>;

struct KernelProgress {
  std::uint64_t passes = 0;
  std::uint64_t flopsPerPass = 0;  // the vector load; 0 for the others
  std::uint32_t clockKHz = 0;      // its latest clock reading
  std::uint32_t clockReadings = 0;
  // Floating-point operations so far, where the load counts them itself.
  std::uint64_t flops = 0;
  // Not yet at its first pass: it sets up (the memory load its slice).
  bool settingUp = false;
  LoadProgress load = {};
};

// What each of a stage's kernels told at a tick, nothing where it told none.
using KernelsTold = std::vector<std::optional<KernelProgress>>;

// What the channel says, once the kernel has taken it; nothing before.
std::optional<KernelProgress> ProgressFrom(const kernel::Channel& channel);

}  // namespace run
