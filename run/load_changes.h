#pragma once

// Core by core, the load changes: in every kLoadCycleMs of a core's turn, its
// kernels rest for the last kRestMs (they are suspended: the core idles), so
// that the core goes from idle to load and back again and again. Portable: no
// platform headers.

#include <cstdint>
#include <optional>

#include "compute_watch.h"
#include "run_plan.h"
#include "run_ports.h"

namespace run {

inline constexpr std::uint32_t kLoadCycleMs = 10'000;
inline constexpr std::uint32_t kRestMs = 1'000;

// At `stageMs` into a core's turn: whether its kernels rest, and how long
// until that changes.
struct LoadChange {
  bool rest = false;
  std::uint32_t untilChangeMs = 0;
};
LoadChange LoadChangeAt(std::uint32_t stageMs);

// A turn's kernels resting and loading in turn.
class LoadChanges {
 public:
  // A turn begins, its kernels loading.
  void Begin() { resting_ = false; }
  [[nodiscard]] bool Resting() const { return resting_; }
  // `stageMs` into the turn: every one of `kernels` rests or loads as the
  // turn is in, at once; a rest is no stop for `watch`. The milliseconds
  // until the next change.
  std::uint32_t At(std::uint32_t stageMs, Kernels& kernels, const KernelList& started,
                   ComputeWatch& watch);

 private:
  bool resting_ = false;
  std::uint32_t restSinceMs_ = 0;
};

// Core by core, `stageMs` into a turn of `minutes` that is not over: when the
// next tick is due before the one a second on, so that the turn ends on its
// minute and a rest begins and ends on its second (with load changes, the
// next change `untilChangeMs` on); nothing where the tick a second on comes
// first.
std::optional<std::uint32_t> TickDueIn(std::uint32_t stageMs, std::int32_t minutes,
                                       std::optional<std::uint32_t> untilChangeMs);

}  // namespace run
