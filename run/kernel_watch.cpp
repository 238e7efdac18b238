#include "kernel_watch.h"

#include "KernelExitCode.h"

namespace run {

RunFailure EndedFailure(const PlannedKernel& kernel, std::uint32_t stageMs, std::uint32_t exitCode,
                        Kernels& kernels, LoadPart& part, Books& books) {
  const auto told = kernels.ProgressOf(kernel.kernel);
  if (auto failure = part.Ended(kernel, stageMs, exitCode, told, books)) return *failure;
  return KernelEndedFailure(kernel.file, stageMs, exitCode, kernel.cpu, kernel.set);
}

std::optional<KernelTrouble> EndedKernel(const Stage& stage, const KernelReadings& readings,
                                         std::uint32_t stageMs, bool over, Kernels& kernels,
                                         LoadPart& part, Books& books) {
  for (std::size_t i = 0; i < readings.exitCodes.size(); ++i) {
    const auto& exitCode = readings.exitCodes[i];
    if (exitCode && (*exitCode != static_cast<std::uint32_t>(kernel::ExitCode::TimeUp) || !over)) {
      return KernelTrouble{
          i, EndedFailure(stage.kernels[i], stageMs, *exitCode, kernels, part, books)};
    }
  }
  return std::nullopt;
}

std::optional<KernelTrouble> StoppedKernel(const Stage& stage, const KernelReadings& readings,
                                           const KernelsTold& told, std::uint32_t stageMs,
                                           bool over, const LoadPart& part, ComputeWatch& watch) {
  for (std::size_t i = 0; i < readings.cpuTimes.size(); ++i) {
    const PlannedKernel& kernel = stage.kernels[i];
    if (part.SettingUp(told[i])) {
      watch.SettingUp(i);
      if (stageMs >= kSetUpBoundMs || over)
        return KernelTrouble{i, part.SetUpFailure(kernel, stageMs)};
      continue;
    }
    if (!readings.cpuTimes[i]) continue;
    const auto passes = told[i] ? std::optional(told[i]->passes) : std::nullopt;
    if (const auto since = watch.Record(i, stageMs, *readings.cpuTimes[i], passes)) {
      return KernelTrouble{i, StalledFailure(kernel.file, *since, kernel.cpu, kernel.set)};
    }
  }
  return std::nullopt;
}

}  // namespace run
