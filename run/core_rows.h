#pragma once

// On every CPU, the run by core: the kernels of the stage grouped by the core
// they are bound to, the core whose kernel or hardware error failed the run,
// and each core's part of the run at its end (its CPUs, its result, its
// clock and what its load did), for the report. Portable: no platform
// headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "clock_watch.h"
#include "load_part.h"
#include "run_plan.h"
#include "run_ports.h"

namespace run {

class CoreRows {
 public:
  void Clear() { failed_.reset(); }
  // The core that failed the run, the first that did: of kernel `index` of
  // `stage`, or named by a hardware error.
  void FailedOn(const Stage& stage, std::size_t index);
  void Failed(std::uint32_t core);

  // The first `kernels` kernels of `stage` by the core they run on, in the
  // order of the plan; the core that failed the run has its row also where
  // its kernel never started.
  struct CoreKernels {
    std::uint32_t core = 0;
    std::vector<std::size_t> kernels;
    std::vector<std::uint32_t> cpus;
  };
  [[nodiscard]] std::vector<CoreKernels> ByCore(const Stage& stage, std::size_t kernels) const;
  // Each core's clock now: the mean of its first `kernels` kernels' latest
  // readings.
  [[nodiscard]] std::vector<CoreClockNow> ClocksNow(const Stage& stage, std::size_t kernels,
                                                    const ClockWatch& clocks) const;

  // Each core's part of the run that ended with `end`, `stageMs` into it.
  [[nodiscard]] std::vector<CoreEnd> Rows(const RunEnd& end, const Stage& stage,
                                          const ClockWatch& clocks, const LoadPart& part,
                                          std::uint32_t stageMs) const;

 private:
  std::optional<std::uint32_t> failed_;
};

}  // namespace run
