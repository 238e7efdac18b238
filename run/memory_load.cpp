// The memory load's part of a run: what its kernels checked instead of the
// clock, its coverage second by second for the books, a wrong word and a
// slice that could not be had or set up by name, and a kernel that did not
// check its whole slice once failing the run at its end.

#include "memory_load.h"

#include "KernelExitCode.h"
#include "Utils.h"
#include "load_part.h"

namespace run {

MemoryProgress ReadMemoryChannel(const kernel::MemoryChannel& channel) {
  MemoryProgress progress{kernel::Read(channel.bytesChecked),
                          kernel::Read(channel.memoryLocked) != 0, kernel::Read(channel.lockStep),
                          kernel::Read(channel.lockError)};
  if (const std::uint32_t pattern = kernel::Read(channel.faultPattern);
      pattern > 0 && pattern <= memorypattern::kPatterns) {
    progress.fault = MemoryFault{kernel::Read(channel.faultOffset),
                                 kernel::Read(channel.faultExpected),
                                 kernel::Read(channel.faultRead),
                                 kernel::Read(channel.faultReread),
                                 static_cast<memorypattern::Pattern>(pattern - 1),
                                 kernel::Read(channel.faultPass)};
  }
  return progress;
}

namespace {

class MemoryLoadPart final : public LoadPart {
 public:
  explicit MemoryLoadPart(const RunPlan& plan) {
    const auto* memory = std::get_if<MemoryLoad>(&plan.load);
    std::vector<std::wstring> cpus;
    if (!plan.stages.empty()) {
      for (const PlannedKernel& kernel : plan.stages.front().kernels) {
        if (kernel.cpu) cpus.push_back(CpuName(*kernel.cpu));
      }
    }
    watch_.Clear(memory != nullptr ? memory->bytes.value_or(0) : 0, std::move(cpus));
  }

  void Seen(std::size_t kernel, std::uint32_t stageMs, const KernelProgress& progress) override {
    const auto* memory = std::get_if<MemoryProgress>(&progress.load);
    watch_.Record(kernel, stageMs,
                  {progress.settingUp, memory != nullptr ? memory->bytesChecked : 0,
                   memory != nullptr && memory->locked, memory != nullptr ? memory->lockStep : 0,
                   memory != nullptr ? memory->lockError : 0});
  }

  [[nodiscard]] bool FollowsClock() const override { return false; }

  [[nodiscard]] std::wstring Shown(const std::wstring& /*clock*/,
                                   std::uint32_t stageMs) const override {
    return watch_.Now(stageMs);
  }

  void TellBooks(Books& books, std::uint32_t /*runMs*/, std::uint32_t stageMs) override {
    books.LoadTold(stageMs, MemorySecond{watch_.Coverage(), watch_.Speed(stageMs)});
  }

  // One that has not yet told anything has not set up either.
  [[nodiscard]] bool SettingUp(const std::optional<KernelProgress>& told) const override {
    return !told || told->settingUp;
  }

  [[nodiscard]] RunFailure SetUpFailure(const PlannedKernel& kernel,
                                        std::uint32_t stageMs) const override {
    return MemorySetUpFailure(KernelName(kernel.file, kernel.cpu, kernel.set),
                              kernel.megabytes.value_or(0), stageMs);
  }

  std::optional<RunFailure> Ended(const PlannedKernel& kernel, std::uint32_t stageMs,
                                  std::uint32_t exitCode, const std::optional<KernelProgress>& told,
                                  Books& books) override {
    const std::wstring name = KernelName(kernel.file, kernel.cpu, kernel.set);
    // Its channel outlives it: what it found is read after its end.
    const auto* memory = told ? std::get_if<MemoryProgress>(&told->load) : nullptr;
    if (exitCode == static_cast<std::uint32_t>(kernel::ExitCode::WrongResult) &&
        memory != nullptr && memory->fault) {
      books.LoadTold(stageMs,
                     WrongWordFound{memory->fault->expected, memory->fault->read,
                                    name + L", bei " + Gigabytes(memory->fault->offset, 2) +
                                        L" ihres Bereichs"});
      return MemoryFaultFailure(name, stageMs, *memory->fault);
    }
    if (exitCode == static_cast<std::uint32_t>(kernel::ExitCode::NoMemory)) {
      return MemoryNotHadFailure(name, kernel.megabytes.value_or(0));
    }
    return std::nullopt;
  }

  // It held only where every kernel checked its whole slice.
  [[nodiscard]] std::optional<Lagging> AtTimeUp(const Stage& stage,
                                                std::int32_t minutes) const override {
    const auto lagging = watch_.CheckedLessThanOnce();
    if (!lagging || lagging->kernel >= stage.kernels.size()) return std::nullopt;
    const PlannedKernel& kernel = stage.kernels[lagging->kernel];
    return Lagging{lagging->kernel,
                   MemoryNotCoveredFailure(KernelName(kernel.file, kernel.cpu, kernel.set),
                                           lagging->coverage, minutes)};
  }

  [[nodiscard]] std::wstring EndFigures(const ClockWatch& /*clocks*/,
                                        const StageClock& stageMs) const override {
    return watch_.Summary(stageMs());
  }

  [[nodiscard]] std::wstring CoreFigures(const ClockWatch& /*clocks*/,
                                         const std::vector<std::size_t>& kernels,
                                         std::uint32_t stageMs) const override {
    return utils::Decimal(watch_.CoverageOf(kernels), 0) + L" % geprüft, " +
           utils::Decimal(watch_.SpeedOf(kernels, stageMs), 1) + L" GB/s";
  }

  [[nodiscard]] Figures CoreValues(const ClockWatch& clocks,
                                   const std::vector<std::size_t>& kernels,
                                   std::uint32_t stageMs) const override {
    Figures values = LoadPart::CoreValues(clocks, kernels, stageMs);
    values.push_back({"coveragePercent", watch_.CoverageOf(kernels)});
    values.push_back({"gigabytesPerSecond", watch_.SpeedOf(kernels, stageMs)});
    return values;
  }

  // Nothing where nothing was planned (too little free).
  [[nodiscard]] std::wstring Done(const StageClock& stageMs) const override {
    return watch_.BytesUnderTest() > 0 ? watch_.Summary(stageMs()) : std::wstring();
  }

  [[nodiscard]] hwerrors::Load ErrorLoad(LoadMode /*mode*/) const override {
    return hwerrors::Load::Memory;
  }

 private:
  MemoryWatch watch_;
};

}  // namespace

std::unique_ptr<LoadPart> MemoryPart(const RunPlan& plan) {
  return std::make_unique<MemoryLoadPart>(plan);
}

}  // namespace run
