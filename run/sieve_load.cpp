// The sieve's and the vector load's part of a run: they tell nothing of their
// own, and only the vector load counts its floating-point operations.

#include "load_part.h"

namespace run {

namespace {

class SieveLoadPart final : public LoadPart {};

class VectorLoadPart final : public LoadPart {
 public:
  [[nodiscard]] std::wstring EndFigures(const ClockWatch& clocks,
                                        const StageClock& /*stageMs*/) const override {
    const auto gflops = clocks.GflopsPerKernel();
    return gflops ? L"Vektorlast: " + GflopsPerCpu(*gflops) + L"." : std::wstring();
  }
};

}  // namespace

std::unique_ptr<LoadPart> SievePart() { return std::make_unique<SieveLoadPart>(); }
std::unique_ptr<LoadPart> VectorPart() { return std::make_unique<VectorLoadPart>(); }

}  // namespace run
