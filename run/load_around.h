#pragma once

// Core by core with the load around: a kernel in bursts on each CPU of every
// other core while one is under test, started with the core's turn, watched
// each second (one that ends or errs fails the core it ran on, and the turn
// goes on; one held fails the run), and ended with the turn. Portable: no
// platform headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Ticks.h"
#include "compute_watch.h"
#include "load_part.h"
#include "run_failure.h"
#include "run_plan.h"
#include "run_ports.h"

namespace run {

class LoadAround {
 public:
  // A new turn of `stage`: nothing started yet.
  void Begin(const Stage& stage);
  // Starts the stage's kernels around; the failure of one that could not be
  // started, which fails the run.
  std::optional<RunFailure> Start(const Stage& stage, Kernels& kernels, std::int32_t minutes);

  // What the watch found `stageMs` into the turn: the cores that failed
  // around it (their kernels ended, their CPUs idle for the rest of the
  // turn), and a kernel held, which fails the run.
  struct Failed {
    std::uint32_t core = 0;
    std::vector<std::uint32_t> cpus;
    RunFailure failure;
  };
  struct Watched {
    std::vector<Failed> failed;
    std::optional<RunFailure> held;
  };
  // `overMs`: whether a reading now is past the turn's time, where a
  // kernel at its time-out ended after it.
  Watched Watch(const Stage& stage, Kernels& kernels, LoadPart& part, Books& books,
                std::uint32_t stageMs, const std::function<bool()>& over);
  // Ends every kernel around that was started.
  void Terminate(const Stage& stage, Kernels& kernels);

 private:
  std::size_t started_ = 0;
  std::vector<bool> ended_;
  ComputeWatch watch_;
};

}  // namespace run
