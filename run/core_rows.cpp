#include "core_rows.h"

#include <algorithm>
#include <string>

namespace run {

void CoreRows::FailedOn(const Stage& stage, std::size_t index) {
  if (failed_ || index >= stage.kernels.size()) return;
  if (const auto& cpu = stage.kernels[index].cpu) failed_ = cpu->core.value_or(cpu->index);
}

void CoreRows::Failed(std::uint32_t core) {
  if (!failed_) failed_ = core;
}

std::vector<CoreRows::CoreKernels> CoreRows::ByCore(const Stage& stage, std::size_t kernels) const {
  std::vector<CoreKernels> cores;
  const auto& planned = stage.kernels;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const auto& cpu = planned[i].cpu;
    if (!cpu) continue;
    const std::uint32_t core = cpu->core.value_or(cpu->index);
    if (i >= kernels && failed_ != core) continue;
    auto group = std::find_if(cores.begin(), cores.end(),
                              [&](const CoreKernels& known) { return known.core == core; });
    if (group == cores.end()) group = cores.insert(cores.end(), CoreKernels{core, {}, {}});
    group->kernels.push_back(i);
    group->cpus.push_back(cpu->index);
  }
  return cores;
}

std::vector<CoreClockNow> CoreRows::ClocksNow(const Stage& stage, std::size_t kernels,
                                              const ClockWatch& clocks) const {
  std::vector<CoreClockNow> cores;
  for (const CoreKernels& core : ByCore(stage, kernels)) {
    cores.push_back({core.core, clocks.NowOf(core.kernels)});
  }
  return cores;
}

std::vector<CoreEnd> CoreRows::Rows(const RunEnd& end, const Stage& stage, const ClockWatch& clocks,
                                    const LoadPart& part, std::uint32_t stageMs) const {
  std::vector<CoreEnd> ends;
  for (CoreKernels& core : ByCore(stage, clocks.KernelsSeen())) {
    const bool failed =
        failed_ == core.core && end.verdict != Verdict::Finished && end.verdict != Verdict::Aborted;
    std::wstring state = failed                             ? end.state
                         : end.verdict == Verdict::Finished ? std::wstring(kFinished)
                         : end.verdict == Verdict::Aborted  ? std::wstring(kAborted)
                                                            : std::wstring(kHeldWhileOthersFailed);
    CoreEnd coreEnd{core.core, std::move(core.cpus), 0, std::move(state), {}};
    coreEnd.outcome = {core.core,
                       failed ? std::optional(RunFailure{end.state, end.message}) : std::nullopt,
                       clocks.StageOf(core.kernels)};
    coreEnd.figures = part.CoreFigures(clocks, core.kernels, stageMs);
    coreEnd.values = part.CoreValues(clocks, core.kernels, stageMs);
    coreEnd.verdict = failed                            ? end.verdict
                      : end.verdict == Verdict::Aborted ? Verdict::Aborted
                                                        : Verdict::Finished;
    ends.push_back(std::move(coreEnd));
  }
  return ends;
}

}  // namespace run
