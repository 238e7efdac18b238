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
