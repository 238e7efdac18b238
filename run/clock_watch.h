#pragma once

// The clock the kernels measure on their cores, as the launcher follows it
// through a run: the clock now for the window, each core's median and
// lowest over its turn core by core, and a clock that falls over a run
// named as throttling. Also the vector load's throughput, from the kernels'
// passes. Portable: no platform headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel_progress.h"

namespace run {

// A clock as the user reads it, German style: "4,71 GHz".
std::wstring Ghz(double ghz);

// A turn's clock: the median and the lowest of its readings, in GHz.
struct ClockSummary {
  double median = 0;
  double lowest = 0;
};
std::optional<ClockSummary> Summarize(std::vector<double> readings);

// A core's clock over its turn, core by core.
struct CoreClock {
  std::uint32_t core = 0;
  ClockSummary clock;
};

// How much a core may stay below the others (the median of all cores'
// medians) before it is named, and how far a run's clock may fall.
inline constexpr double kSlowCoreShare = 0.05;
inline constexpr double kThrottleShare = 0.05;

// The end of a run core by core, as far as the clock goes: each core's
// median and lowest, the fastest and the slowest core, and each core whose
// median stays more than kSlowCoreShare below the others ("Kern 5 erreichte
// 4,61 GHz, 8 % weniger als die anderen Kerne."). Empty without a reading.
std::wstring CoreClockReport(const std::vector<CoreClock>& cores);

// The clock of the first part of a run against the last: a fall of
// kThrottleShare or more is named; nothing where it held (or rose).
std::optional<std::wstring> ThrottleSentence(double firstGhz, double lastGhz);
// Its first half, short enough for the status bar: "Der Takt fiel von 4,70
// auf 4,12 GHz (−12 %): die CPU drosselt."
std::wstring ThrottleBrief(const std::wstring& sentence);
// How long the first and the last part are: a minute, or the first and the
// last 20 s of a run of one minute.
std::uint32_t ThrottleWindowMs(std::int32_t minutes);

// "41,3 GFLOP/s je CPU".
std::wstring GflopsPerCpu(double gflops);

// The clock now, as the window shows it during a run: "Takt 4,71 GHz", on
// every CPU "Takt 4,52 GHz (Mittel aller CPUs)".
std::wstring ClockNow(double ghz, bool everyCpu);

// The readings of one stage of a run (the whole run, or a core's turn).
class ClockWatch {
 public:
  // A new stage: nothing read.
  void Clear();
  // Kernel `index` (from 0) was started `elapsedMs` into the stage.
  void Started(std::size_t index, std::uint32_t elapsedMs);
  // What kernel `index` said `elapsedMs` into the stage; a clock reading it
  // had not said before counts.
  void Record(std::size_t index, std::uint32_t elapsedMs, const KernelProgress& progress);
  // The tick is over: its new readings make one point of the stage's clock.
  void EndTick(std::uint32_t elapsedMs);

  // The mean of the kernels' latest readings, in GHz; nothing before one.
  [[nodiscard]] std::optional<double> Now() const;
  // The median and the lowest over the stage, every kernel's readings.
  [[nodiscard]] std::optional<ClockSummary> Stage() const;
  // The median clock between `fromMs` and `toMs` into the stage.
  [[nodiscard]] std::optional<double> MedianBetween(std::uint32_t fromMs, std::uint32_t toMs) const;
  // Over a run of `minutes`, the clock of its first part against that of its
  // last (ThrottleWindowMs): the sentence where it fell, nothing where it
  // held.
  [[nodiscard]] std::optional<std::wstring> Throttled(std::int32_t minutes) const;
  // Floating-point operations a second per kernel, in GFLOP/s, over their
  // time; nothing where no kernel said any (the sieve, or no channel).
  [[nodiscard]] std::optional<double> GflopsPerKernel() const;

  // The same of some of the kernels only (on every CPU, a core's): their
  // clock now, over the stage, and their GFLOP/s.
  [[nodiscard]] std::optional<double> NowOf(const std::vector<std::size_t>& kernels) const;
  [[nodiscard]] std::optional<ClockSummary> StageOf(const std::vector<std::size_t>& kernels) const;
  [[nodiscard]] std::optional<double> GflopsOf(const std::vector<std::size_t>& kernels) const;
  // The checked passes a second of these kernels, on average over each
  // kernel's time; nothing before a kernel told a pass.
  [[nodiscard]] std::optional<double> PassesPerSecondOf(
      const std::vector<std::size_t>& kernels) const;
  // How many kernels were started or told something this stage.
  [[nodiscard]] std::size_t KernelsSeen() const { return kernels_.size(); }

 private:
  struct Kernel {
    std::uint32_t startedMs = 0;
    std::uint32_t lastMs = 0;
    std::uint32_t readings = 0;
    std::optional<double> latestGhz;
    std::uint64_t passes = 0;
    std::uint64_t flopsPerPass = 0;
    std::uint64_t flops = 0;  // so far, where the kernel counts them itself
    std::vector<double> all;  // its every reading of the stage
  };
  // Every kernel's index.
  [[nodiscard]] std::vector<std::size_t> Every() const;
  struct Point {
    std::uint32_t elapsedMs;
    double ghz;  // the mean of the tick's new readings
  };
  std::vector<Kernel> kernels_;
  std::vector<double> tick_;  // this tick's new readings
  std::vector<Point> points_;
};

}  // namespace run
