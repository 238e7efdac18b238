#include "kernel_trades.h"

namespace run {

void KernelTrades::At(std::uint32_t stageMs, const Stage& stage, std::size_t started,
                      Kernels& kernels) {
  if (stage.trading.empty()) return;
  const std::uint32_t due = stageMs / kTradeMs;
  if (due == done_) return;
  done_ = due;
  for (const auto& [first, second] : stage.trading) {
    if (first >= started || second >= started) continue;
    const PlannedKernel& a = stage.kernels[first];
    const PlannedKernel& b = stage.kernels[second];
    if (!a.cpu || !b.cpu) continue;
    kernels.Rebind(a.kernel, AsPlanned() ? *a.cpu : *b.cpu);
    kernels.Rebind(b.kernel, AsPlanned() ? *b.cpu : *a.cpu);
  }
}

}  // namespace run
