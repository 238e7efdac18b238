#include "run_plan.h"

namespace run {

hwerrors::Load RunPlan::ErrorLoad() const {
  if (memoryMegabytes) return hwerrors::Load::Memory;
  return mode == LoadMode::CoreByCore ? hwerrors::Load::CoreByCore : hwerrors::Load::Cpus;
}

std::wstring_view KernelFile(Kernel kernel) {
  return kernel == Kernel::First ? L"vorlak1.exe" : L"vorlak2.exe";
}

RunPlan PlanRun(LoadMode mode, bool dual, const processors::Machine& machine,
                const std::vector<std::uint32_t>& cores, std::optional<vectorset::Set> vector,
                bool fft, bool around) {
  RunPlan plan{mode, {}, vector};
  plan.fft = fft && vector.has_value();
  plan.around = around && mode == LoadMode::CoreByCore;
  // The kernel numbered `kernel`, from `sieveFile` unless it loads vectors
  // or FFTs.
  const std::wstring_view wideFile = plan.fft ? kFftKernelFile : kVectorKernelFile;
  const auto planned = [&](Kernel kernel, std::wstring_view sieveFile,
                           std::optional<processors::LogicalCpu> cpu) {
    return PlannedKernel{kernel, vector ? wideFile : sieveFile, cpu, vector};
  };
  switch (mode) {
    case LoadMode::OneOrTwo: {
      Stage& stage = plan.stages.emplace_back();
      stage.kernels.push_back(planned(Kernel::First, KernelFile(Kernel::First), std::nullopt));
      if (dual) {
        stage.kernels.push_back(planned(Kernel::Second, KernelFile(Kernel::Second), std::nullopt));
      }
      break;
    }
    case LoadMode::EveryCpu: {
      // Every CPU includes the second one of each core: no vorlak2.exe.
      Stage& stage = plan.stages.emplace_back();
      for (const auto& cpu : processors::EveryLogicalCpu(machine)) {
        stage.kernels.push_back(
            planned(NumberedKernel(stage.kernels.size() + 1), kEveryCpuKernelFile, cpu));
      }
      break;
    }
    case LoadMode::CoreByCore: {
      const auto physical = processors::PhysicalCores(machine);
      std::vector<std::uint32_t> order = cores;
      if (order.empty()) {
        for (const auto& core : physical) order.push_back(core.index);
      }
      for (const std::uint32_t index : order) {
        if (index >= physical.size()) continue;
        const auto& cpus = physical[index].cpus;
        Stage& stage = plan.stages.emplace_back();
        stage.core = index;
        stage.kernels.push_back(planned(Kernel::First, KernelFile(Kernel::First), cpus[0]));
        if (dual && cpus.size() > 1) {
          stage.kernels.push_back(planned(Kernel::Second, KernelFile(Kernel::Second), cpus[1]));
        }
        if (!plan.around) continue;
        // The core's own second CPU stays as the box says: the core under
        // test is loaded as it is without the load around.
        for (const auto& other : physical) {
          if (other.index == index) continue;
          for (const auto& cpu : other.cpus) {
            PlannedKernel neighbour =
                planned(NumberedKernel(3 + stage.around.size()), kEveryCpuKernelFile, cpu);
            neighbour.bursts = true;
            stage.around.push_back(neighbour);
          }
        }
      }
      break;
    }
  }
  // Each FFT kernel shares the caches with the others of its stage.
  for (Stage& stage : plan.stages) {
    if (!plan.fft) break;
    std::vector<processors::LogicalCpu> bound;
    for (const auto* kernels : {&stage.kernels, &stage.around}) {
      for (const PlannedKernel& kernel : *kernels) {
        if (kernel.cpu) bound.push_back(*kernel.cpu);
      }
    }
    const std::size_t count = stage.kernels.size() + stage.around.size();
    for (auto* kernels : {&stage.kernels, &stage.around}) {
      for (PlannedKernel& kernel : *kernels) {
        kernel.cacheShares = processors::CacheShares(machine, kernel.cpu, bound, count);
      }
    }
  }
  return plan;
}

RunPlan PlanMemoryRun(const processors::Machine& machine, std::uint32_t megabytesEach,
                      std::optional<vectorset::Set> set) {
  RunPlan plan{LoadMode::EveryCpu, {}, std::nullopt, megabytesEach};
  Stage& stage = plan.stages.emplace_back();
  for (const auto& cpu : processors::EveryLogicalCpu(machine)) {
    stage.kernels.push_back(
        {NumberedKernel(stage.kernels.size() + 1), kMemoryKernelFile, cpu, set, megabytesEach});
  }
  return plan;
}

std::variant<MemoryRunPlan, RunFailure> PlanMemoryRun(const processors::Machine& machine,
                                                      const MemoryStatus& memory,
                                                      const MemoryChoice& choice) {
  const auto cpus = static_cast<std::uint32_t>(processors::EveryLogicalCpu(machine).size());
  const std::uint64_t least = LeastMemoryMegabytes(machine.lastLevelCacheBytes);
  const auto split = SplitMemory(memory, cpus, choice.megabytes, least);
  if (!split) {
    return MemoryShortFailure(
        choice.megabytes ? std::optional(*choice.megabytes * kMegabyte) : std::nullopt, memory,
        least * kMegabyte);
  }
  return MemoryRunPlan{PlanMemoryRun(machine, split->megabytesEach, choice.set),
                       split->megabytesTotal * kMegabyte};
}

}  // namespace run
