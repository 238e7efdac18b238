#pragma once

// A stage's own kernels at a tick: the first that ended before its time or
// erred, and the first that sets up too long or stopped computing, each with
// why. What the stage loop does with them (fail the core or the run) is its
// own. Portable: no platform headers.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "compute_watch.h"
#include "kernel_progress.h"
#include "load_part.h"
#include "run_failure.h"
#include "run_plan.h"
#include "run_ports.h"

namespace run {

// How long a kernel may take to set up before its first pass (a load that
// commits and locks RAM first may have Windows page other programs out);
// longer, or still at the run's end, fails the run.
inline constexpr std::uint32_t kSetUpBoundMs = 60'000;

// A kernel of the stage (from 0) in trouble, and why.
struct KernelTrouble {
  std::size_t kernel = 0;
  RunFailure failure;
};

// Why `kernel`, which ended with `exitCode` `stageMs` into its stage, fails
// its run or its core: its load's word for it where it has one (read from
// its channel, which outlives it), else its exit code's.
RunFailure EndedFailure(const PlannedKernel& kernel, std::uint32_t stageMs, std::uint32_t exitCode,
                        Kernels& kernels, LoadPart& part, Books& books);

// The first of the stage's started kernels that has ended, but for one at
// its own time-out once the stage's time is `over`: it did so after its time.
std::optional<KernelTrouble> EndedKernel(const Stage& stage, const KernelReadings& readings,
                                         std::uint32_t stageMs, bool over, Kernels& kernels,
                                         LoadPart& part, Books& books);

// The first of the stage's started kernels that still sets up too long (at
// time-up too), or stopped computing, as `watch` judges its passes and CPU
// time. A kernel that still sets up has not begun to compute: its watch
// begins once it has.
std::optional<KernelTrouble> StoppedKernel(const Stage& stage, const KernelReadings& readings,
                                           const KernelsTold& told, std::uint32_t stageMs,
                                           bool over, const LoadPart& part, ComputeWatch& watch);

}  // namespace run
