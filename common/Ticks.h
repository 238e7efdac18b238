#pragma once

// Arithmetic on the system's 32-bit millisecond tick counter, shared by the
// launcher's countdown and the kernel's time-out. Portable: no platform headers.

#include <cstdint>

namespace ticks {

using Tick = std::uint32_t;

inline constexpr std::int64_t kMsPerMinute = 60'000;

// Milliseconds from `start` to `now`, modulo 2^32: right across the counter's
// wrap for any span shorter than about 49.7 days.
constexpr std::uint32_t ElapsedMs(Tick now, Tick start) { return now - start; }

// A run of `minutes` is over once strictly more than its milliseconds have passed.
constexpr bool IsPast(std::int64_t elapsedMs, std::int32_t minutes) {
  return elapsedMs > std::int64_t{minutes} * kMsPerMinute;
}

}  // namespace ticks
