#pragma once

// Kernels of a stage that trade their CPUs now and then (Stage::trading):
// each pair swapped every kTradeMs into the stage, and back, by rebinding
// the running kernels, their work and their memory left as they are.
// Portable: no platform headers.

#include <cstddef>
#include <cstdint>

#include "run_plan.h"
#include "run_ports.h"

namespace run {

class KernelTrades {
 public:
  // A new stage: its kernels where the plan put them.
  void Begin() { done_ = 0; }
  // `stageMs` into `stage`, with `started` of its kernels running: the
  // trades that are due, made.
  void At(std::uint32_t stageMs, const Stage& stage, std::size_t started, Kernels& kernels);
  // Whether the pairs are where the plan put them (an even count of trades).
  [[nodiscard]] bool AsPlanned() const { return done_ % 2 == 0; }

 private:
  std::uint32_t done_ = 0;
};

}  // namespace run
