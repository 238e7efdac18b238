#include "load_part.h"

namespace run {

namespace {

template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};

}  // namespace

RunFailure LoadPart::SetUpFailure(const PlannedKernel& kernel, std::uint32_t /*stageMs*/) const {
  return StalledFailure(kernel.file, 0, kernel.cpu, kernel.set);
}

std::optional<RunFailure> LoadPart::Ended(const PlannedKernel& /*kernel*/,
                                          std::uint32_t /*stageMs*/, std::uint32_t /*exitCode*/,
                                          const std::optional<KernelProgress>& /*told*/,
                                          Books& /*books*/) {
  return std::nullopt;
}

std::wstring LoadPart::TurnFigures(const ClockWatch& clocks) const {
  const auto gflops = clocks.GflopsPerKernel();
  return gflops ? GflopsPerCpu(*gflops) : std::wstring();
}

std::wstring LoadPart::CoreFigures(const ClockWatch& clocks,
                                   const std::vector<std::size_t>& kernels,
                                   std::uint32_t /*stageMs*/) const {
  const auto gflops = clocks.GflopsOf(kernels);
  return gflops ? GflopsPerCpu(*gflops) : std::wstring();
}

Figures LoadPart::TurnValues(const ClockWatch& clocks) const {
  std::vector<std::size_t> every(clocks.KernelsSeen());
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
  return CoreValues(clocks, every, 0);
}

Figures LoadPart::CoreValues(const ClockWatch& clocks, const std::vector<std::size_t>& kernels,
                             std::uint32_t /*stageMs*/) const {
  Figures values;
  if (const auto passes = clocks.PassesPerSecondOf(kernels)) {
    values.push_back({"passesPerSecond", *passes});
  }
  if (const auto gflops = clocks.GflopsOf(kernels)) values.push_back({"gflopsPerCpu", *gflops});
  return values;
}

hwerrors::Load LoadPart::ErrorLoad(LoadMode mode) const {
  return mode == LoadMode::CoreByCore ? hwerrors::Load::CoreByCore : hwerrors::Load::Cpus;
}

std::unique_ptr<LoadPart> PartOf(const RunPlan& plan) {
  return std::visit(Overloaded{[](const SieveLoad&) { return SievePart(); },
                               [](const VectorLoad&) { return VectorPart(); },
                               [](const FftLoad&) { return FftPart(); },
                               [&](const MemoryLoad&) { return MemoryPart(plan); },
                               [](const MixLoad&) { return MixPart(); }},
                    plan.load);
}

}  // namespace run
