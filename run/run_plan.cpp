#include "run_plan.h"

namespace run {

namespace {

template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};

// The program file of every kernel of `load`; nothing for the sieve, whose
// kernels are vorlak1.exe and vorlak2.exe, and each one of a run on every
// CPU vorlak1.exe.
std::optional<std::wstring_view> LoadFile(const Load& load) {
  return std::visit(
      Overloaded{
          [](const SieveLoad&) { return std::optional<std::wstring_view>(); },
          [](const VectorLoad&) { return std::optional(std::wstring_view(kVectorKernelFile)); },
          [](const FftLoad&) { return std::optional(std::wstring_view(kFftKernelFile)); },
          [](const MemoryLoad&) { return std::optional(std::wstring_view(kMemoryKernelFile)); },
          [](const MixLoad&) { return std::optional(std::wstring_view(kMixKernelFile)); }},
      load);
}

}  // namespace

std::wstring_view KernelFile(Kernel kernel) {
  return kernel == Kernel::First ? L"vorlak1.exe" : L"vorlak2.exe";
}

RunPlan PlanRun(LoadMode mode, bool dual, const processors::Machine& machine,
                const std::vector<std::uint32_t>& cores, const Load& load, bool around) {
  RunPlan plan{mode, {}, load, around && mode == LoadMode::CoreByCore};
  const auto loadFile = LoadFile(load);
  const auto set = SetOf(load);
  // The kernel numbered `kernel`, from `sieveFile` unless it is another load's.
  const auto planned = [&](Kernel kernel, std::wstring_view sieveFile,
                           std::optional<processors::LogicalCpu> cpu) {
    return PlannedKernel{kernel, loadFile.value_or(sieveFile), cpu, set};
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
    if (!std::holds_alternative<FftLoad>(load)) break;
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
                      std::optional<vectorset::Set> set, std::uint64_t bytes, bool firstErrorEnds) {
  RunPlan plan{LoadMode::EveryCpu, {}, MemoryLoad{set, bytes, firstErrorEnds}};
  Stage& stage = plan.stages.emplace_back();
  for (const auto& cpu : processors::EveryLogicalCpu(machine)) {
    PlannedKernel& kernel = stage.kernels.emplace_back(PlannedKernel{
        NumberedKernel(stage.kernels.size() + 1), kMemoryKernelFile, cpu, set, megabytesEach});
    kernel.firstErrorEnds = firstErrorEnds;
  }
  return plan;
}

namespace {

// Under load, where each load goes: the memory kernels' CPUs and the vector
// load's, and the pairs of them (by their places) on cores of one logical
// CPU that trade.
struct UnderLoad {
  std::vector<processors::LogicalCpu> memory;
  std::vector<processors::LogicalCpu> heat;
  std::vector<std::pair<std::size_t, std::size_t>> trading;
};
UnderLoad SplitUnderLoad(const processors::Machine& machine) {
  UnderLoad split;
  // The last memory kernel on a core of one, while it has no partner yet.
  bool unpaired = false;
  std::size_t single = 0;
  for (const auto& core : processors::PhysicalCores(machine)) {
    if (core.cpus.size() > 1) {
      split.memory.push_back(core.cpus.front());
      split.heat.insert(split.heat.end(), core.cpus.begin() + 1, core.cpus.end());
    } else if (!unpaired) {
      single = split.memory.size();
      unpaired = true;
      split.memory.push_back(core.cpus.front());
    } else {
      split.trading.emplace_back(single, split.heat.size());
      split.heat.push_back(core.cpus.front());
      unpaired = false;
    }
  }
  return split;
}

}  // namespace

std::vector<processors::LogicalCpu> MemoryCpus(const processors::Machine& machine, bool underLoad) {
  return underLoad ? SplitUnderLoad(machine).memory : processors::EveryLogicalCpu(machine);
}

RunPlan PlanMemoryRun(const processors::Machine& machine, std::uint32_t megabytesEach,
                      const MemoryLoad& load) {
  if (!load.underLoad) {
    return PlanMemoryRun(machine, megabytesEach, load.set, load.bytes.value_or(0),
                         load.firstErrorEnds);
  }
  RunPlan plan{LoadMode::EveryCpu, {}, load};
  Stage& stage = plan.stages.emplace_back();
  const UnderLoad split = SplitUnderLoad(machine);
  for (const auto& cpu : split.memory) {
    PlannedKernel& kernel = stage.kernels.emplace_back(PlannedKernel{
        NumberedKernel(stage.kernels.size() + 1), kMemoryKernelFile, cpu, load.set, megabytesEach});
    kernel.firstErrorEnds = load.firstErrorEnds;
  }
  const std::size_t heatFrom = stage.kernels.size();
  for (const auto& cpu : split.heat) {
    stage.kernels.push_back(
        {NumberedKernel(stage.kernels.size() + 1), kVectorKernelFile, cpu, load.heat});
  }
  for (const auto& [memory, heat] : split.trading)
    stage.trading.emplace_back(memory, heatFrom + heat);
  return plan;
}

std::string_view ModeWord(LoadMode mode) {
  switch (mode) {
    case LoadMode::EveryCpu:
      return "every-cpu";
    case LoadMode::CoreByCore:
      return "core-by-core";
    case LoadMode::OneOrTwo:
      break;
  }
  return "one-or-two";
}

std::optional<MemorySplit> MemoryShare(const processors::Machine& machine,
                                       const MemoryStatus& memory,
                                       std::optional<std::uint64_t> askedBytes, bool underLoad) {
  return MemoryShare(static_cast<std::uint32_t>(MemoryCpus(machine, underLoad).size()),
                     machine.lastLevelCacheBytes, memory, askedBytes);
}

std::optional<MemorySplit> MemoryShare(std::uint32_t cpus, std::uint64_t lastLevelCacheBytes,
                                       const MemoryStatus& memory,
                                       std::optional<std::uint64_t> askedBytes) {
  return SplitMemory(memory, cpus,
                     askedBytes ? std::optional(*askedBytes / kMegabyte) : std::nullopt,
                     LeastMemoryMegabytes(lastLevelCacheBytes));
}

PlannedRun PlanFor(LoadMode mode, bool dual, const Load& load, const processors::Machine& machine,
                   const MemoryStatus& memory, const std::vector<std::uint32_t>& cores,
                   bool around) {
  const auto* asked = std::get_if<MemoryLoad>(&load);
  if (asked == nullptr) return {PlanRun(mode, dual, machine, cores, load, around)};
  // The memory free now, split between a kernel on every CPU.
  const auto split = MemoryShare(machine, memory, asked->bytes, asked->underLoad);
  if (!split) {
    const std::uint64_t least = LeastMemoryMegabytes(machine.lastLevelCacheBytes);
    MemoryLoad none = *asked;
    none.bytes = 0;
    return {RunPlan{LoadMode::EveryCpu, {}, none},
            MemoryShortFailure(asked->bytes, memory, least * kMegabyte)};
  }
  MemoryLoad planned = *asked;
  planned.bytes = split->megabytesTotal * kMegabyte;
  return {PlanMemoryRun(machine, split->megabytesEach, planned)};
}

std::wstring KernelCommandLine(std::wstring_view kernelPath, std::int32_t minutes,
                               std::optional<vectorset::Set> set,
                               std::optional<std::uint32_t> megabytes, bool bursts,
                               bool firstErrorEnds) {
  std::wstring line = L"\"" + std::wstring(kernelPath) + L"\" -" + std::to_wstring(minutes);
  if (megabytes) line += L" " + std::to_wstring(*megabytes);
  if (set) {
    const std::string_view name = vectorset::ArgumentName(*set);
    line += L" " + std::wstring(name.begin(), name.end());  // ASCII only
  }
  if (bursts) line += L" stoesse";
  if (firstErrorEnds) line += L" erster-fehler";
  return line;
}

CpuNumbers CpusOf(const Stage& stage) {
  CpuNumbers cpus;
  for (const auto& kernel : stage.kernels) {
    if (kernel.cpu) cpus.push_back(kernel.cpu->index);
  }
  return cpus;
}

std::wstring DirectoryOf(std::wstring_view path) {
  const auto separator = path.find_last_of(L"\\/");
  return std::wstring(separator == std::wstring_view::npos ? std::wstring_view{}
                                                           : path.substr(0, separator + 1));
}

}  // namespace run
