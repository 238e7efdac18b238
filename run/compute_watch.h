#pragma once

// Whether the kernels of a run still compute: each tick the launcher hands
// in every kernel's CPU time, and where the kernel tells it, its count of
// passes. A kernel that got less than a tenth of its CPU over the last ten
// seconds has stopped, and so has one whose count of passes stood still for
// as long, however busy it keeps its CPU (caught in a loop). A kernel held
// by another program (a debugger, an antivirus program) or starved by
// programs of a higher priority is still there, but the load did not
// happen. A kernel that merely shares its CPU with a few busy programs gets
// far more and is never taken for stopped. Portable: no platform headers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace run {

class ComputeWatch {
 public:
  // Judged over this long, and the CPU time a kernel must get meanwhile.
  static constexpr std::uint32_t kWindowMs = 10'000;
  static constexpr std::uint64_t kLeastCpuMs = 1'000;
  // Ticks come every second. Readings further apart than this mean the
  // launcher itself did not run (the PC slept or hung): what happened in
  // between cannot be judged, so the watch starts over from there.
  static constexpr std::uint32_t kGapMs = 5'000;
  // How far back the watch looks for when a kernel stopped.
  static constexpr std::uint32_t kHistoryMs = 60'000;

  // A new run: nothing watched.
  void Clear() {
    kernels_.clear();
    rests_.clear();
  }
  // The kernels rested, on purpose, from `fromMs` to `toMs` into the run: a
  // stop that began meanwhile is told from the end of the rest on.
  void Rested(std::uint32_t fromMs, std::uint32_t toMs) { rests_.push_back({fromMs, toMs}); }
  // Kernel `index` (from 0) was started `elapsedMs` into the run, with no
  // CPU time yet.
  void Started(std::size_t index, std::uint32_t elapsedMs);
  // Kernel `index` still sets up, and has not begun to compute: it is
  // judged from its next reading on.
  void SettingUp(std::size_t index);
  // Kernel `index` has used `cpuMs` of CPU time `elapsedMs` into the run,
  // and made `passes` passes where it tells them. When it got less than
  // kLeastCpuMs over the last kWindowMs, or made no pass in that time: the
  // time into the run since which it has hardly computed.
  std::optional<std::uint32_t> Record(std::size_t index, std::uint32_t elapsedMs,
                                      std::uint64_t cpuMs,
                                      std::optional<std::uint64_t> passes = std::nullopt);

 private:
  struct Reading {
    std::uint32_t elapsedMs = 0;
    std::uint64_t cpuMs = 0;
    std::optional<std::uint64_t> passes;
  };
  struct Rest {
    std::uint32_t fromMs;
    std::uint32_t toMs;
  };
  std::vector<std::deque<Reading>> kernels_;
  std::vector<Rest> rests_;
};

}  // namespace run
