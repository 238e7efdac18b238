#include "load_changes.h"

namespace run {

LoadChange LoadChangeAt(std::uint32_t stageMs) {
  const std::uint32_t inCycle = stageMs % kLoadCycleMs;
  const bool rest = inCycle >= kLoadCycleMs - kRestMs;
  return {rest, rest ? kLoadCycleMs - inCycle : kLoadCycleMs - kRestMs - inCycle};
}

std::uint32_t LoadChanges::At(std::uint32_t stageMs, Kernels& kernels, const KernelList& started,
                              ComputeWatch& watch) {
  const LoadChange change = LoadChangeAt(stageMs);
  if (change.rest != resting_) {
    for (const Kernel kernel : started) kernels.Rest(kernel, change.rest);
    resting_ = change.rest;
    if (change.rest) {
      restSinceMs_ = stageMs;
    } else {
      watch.Rested(restSinceMs_, stageMs);
    }
  }
  return change.untilChangeMs;
}

std::optional<std::uint32_t> TickDueIn(std::uint32_t stageMs, std::int32_t minutes,
                                       std::optional<std::uint32_t> untilChangeMs) {
  // The ticks come a second apart, give or take what a busy PC adds, which
  // could skip a rest or double it.
  const std::uint32_t untilTurnEnd =
      static_cast<std::uint32_t>(minutes) * 60'000U - stageMs + 1;  // past it
  std::uint32_t untilNext = untilTurnEnd;
  // The last rest ends with the turn.
  if (untilChangeMs && *untilChangeMs + 1 < untilTurnEnd) untilNext = *untilChangeMs;
  if (untilChangeMs || untilNext < 1'000) return untilNext;
  return std::nullopt;
}

}  // namespace run
