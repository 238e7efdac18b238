#include "load_around.h"

#include "KernelExitCode.h"
#include "kernel_watch.h"

namespace run {

void LoadAround::Begin(const Stage& stage) {
  started_ = 0;
  ended_.assign(stage.around.size(), false);
  watch_.Clear();
}

std::optional<RunFailure> LoadAround::Start(const Stage& stage, Kernels& kernels,
                                            std::int32_t minutes) {
  for (const PlannedKernel& neighbour : stage.around) {
    if (const auto error = kernels.Start(neighbour, minutes, false)) {
      return StartFailure(neighbour.file, *error, neighbour.cpu, neighbour.set);
    }
    watch_.Started(started_++, 0);
  }
  return std::nullopt;
}

LoadAround::Watched LoadAround::Watch(const Stage& stage, Kernels& kernels, LoadPart& part,
                                      Books& books, std::uint32_t stageMs,
                                      const std::function<bool()>& over) {
  Watched watched;
  for (std::size_t i = 0; i < started_; ++i) {
    if (ended_[i]) continue;
    const PlannedKernel& neighbour = stage.around[i];
    if (const auto exitCode = kernels.ExitCode(neighbour.kernel)) {
      // One at its time-out ended after the turn's time, which a reading
      // taken now shows.
      if (*exitCode == static_cast<std::uint32_t>(kernel::ExitCode::TimeUp) && over()) continue;
      ended_[i] = true;
      const std::uint32_t core = neighbour.cpu->core.value_or(neighbour.cpu->index);
      watched.failed.push_back({core,
                                {neighbour.cpu->index},
                                EndedFailure(neighbour, stageMs, *exitCode, kernels, part, books)});
      // Its CPU stays idle for the rest of the turn.
      kernels.Terminate(neighbour.kernel);
      continue;
    }
    const auto cpuMs = kernels.CpuTimeMs(neighbour.kernel);
    if (!cpuMs) continue;
    const auto told = kernels.ProgressOf(neighbour.kernel);
    if (const auto since =
            watch_.Record(i, stageMs, *cpuMs, told ? std::optional(told->passes) : std::nullopt)) {
      watched.held = StalledFailure(neighbour.file, *since, neighbour.cpu, neighbour.set);
      return watched;
    }
  }
  return watched;
}

void LoadAround::Terminate(const Stage& stage, Kernels& kernels) {
  for (std::size_t i = 0; i < started_; ++i) kernels.Terminate(stage.around[i].kernel);
  started_ = 0;
}

}  // namespace run
