#pragma once

// A kernel's load in bursts: busy for a random 20 to 300 ms, then at rest
// for a random 20 to 300 ms, again and again, on a schedule of its own, so
// that kernels on many CPUs change between load and idle at different
// moments, many times a second, and the chip's current with them. The
// neighbours of the core under test run so in a run core by core with the
// load around it. Portable: no platform headers.

#include <cstdint>

namespace load {

// The kernel's argument that asks for bursts, after its others.
inline constexpr char kBurstsArgument[] = "stoesse";

class Bursts {
 public:
  static constexpr std::int64_t kShortestMs = 20;
  static constexpr std::int64_t kLongestMs = 300;

  // A schedule from `seed` for a kernel whose time ends `endMs` after its
  // start: it begins busy, and no phase reaches past the end.
  Bursts(std::uint64_t seed, std::int64_t endMs);

  struct Phase {
    bool busy = true;
    std::int64_t untilMs = 0;  // when it ends, ms after the kernel's start
  };
  // The phase at `elapsedMs` after the kernel's start; times only go on.
  Phase At(std::int64_t elapsedMs);

 private:
  std::int64_t NextLength();

  std::uint64_t state_;
  std::int64_t endMs_;
  Phase phase_;
};

}  // namespace load
