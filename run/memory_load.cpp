// The memory load's part of a run: what its kernels checked instead of the
// clock, its coverage second by second for the books, a wrong word and a
// slice that could not be had or set up by name, and a kernel that did not
// check its whole slice once failing the run at its end.

#include "memory_load.h"

#include <algorithm>
#include <map>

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
  // The count first: what it counts was written before it.
  progress.errors.words = kernel::Read(channel.wrongWords);
  if (progress.errors.words == 0) return progress;
  for (std::size_t i = 0; i < progress.errors.byPattern.size(); ++i) {
    progress.errors.byPattern[i] = kernel::Read(channel.byPattern[i]);
  }
  for (std::size_t i = 0; i < progress.errors.byBit.size(); ++i) {
    progress.errors.byBit[i] = kernel::Read(channel.byBit[i]);
  }
  for (std::size_t i = 0; i < progress.errors.byLane.size(); ++i) {
    progress.errors.byLane[i] = kernel::Read(channel.byLane[i]);
  }
  progress.errors.readRightAgain = kernel::Read(channel.readRightAgain);
  progress.errors.storedWrong = kernel::Read(channel.storedWrong);
  const std::size_t told =
      std::min<std::size_t>(kernel::Read(channel.firstTold), memoryerrors::kFirstWords);
  for (std::size_t i = 0; i < told; ++i) {
    const auto& word = channel.first[i];
    const std::uint32_t pattern = kernel::Read(word.pattern);
    if (pattern >= memorypattern::kPatterns) continue;
    progress.firstWrong.push_back({kernel::Read(word.offset), kernel::Read(word.expected),
                                   kernel::Read(word.read), kernel::Read(word.reread),
                                   static_cast<memorypattern::Pattern>(pattern),
                                   kernel::Read(word.pass), kernel::Read(word.ms)});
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
    if (!plan.stages.empty()) {
      for (const PlannedKernel& kernel : plan.stages.front().kernels) {
        names_.push_back(KernelName(kernel.file, kernel.cpu, kernel.set));
      }
    }
  }

  void Seen(std::size_t kernel, std::uint32_t stageMs, const KernelProgress& progress) override {
    const auto* memory = std::get_if<MemoryProgress>(&progress.load);
    watch_.Record(kernel, stageMs,
                  {progress.settingUp, memory != nullptr ? memory->bytesChecked : 0,
                   memory != nullptr && memory->locked, memory != nullptr ? memory->lockStep : 0,
                   memory != nullptr ? memory->lockError : 0});
    if (memory != nullptr && memory->errors.words > 0) {
      errors_[kernel] = {memory->errors, memory->firstWrong};
    }
  }

  [[nodiscard]] bool FollowsClock() const override { return false; }

  [[nodiscard]] std::wstring Shown(const std::wstring& /*clock*/,
                                   std::uint32_t stageMs) const override {
    const std::uint64_t wrong = Total().words;
    return watch_.Now(stageMs) + (wrong > 0 ? L", " + ErrorsNow(wrong) : std::wstring());
  }

  void TellBooks(Books& books, std::uint32_t /*runMs*/, std::uint32_t stageMs) override {
    books.LoadTold(stageMs, MemorySecond{watch_.Coverage(), watch_.Speed(stageMs)});
    if (const auto counted = Counted(); counted.errors.words > toldWords_) {
      toldWords_ = counted.errors.words;
      books.LoadTold(stageMs, counted);
    }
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

  // It held only where no kernel counted a wrong word, and every one
  // checked its whole slice.
  [[nodiscard]] std::optional<Lagging> AtTimeUp(const Stage& stage,
                                                std::int32_t minutes) const override {
    if (const auto counted = Counted(); !counted.first.empty()) {
      const auto& first = counted.first.front();
      return Lagging{first.kernel,
                     MemoryErrorsFailure(counted.errors, first.where,
                                         static_cast<std::uint32_t>(first.fault.ms), first.fault)};
    }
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
    if (watch_.BytesUnderTest() == 0) return {};
    const std::uint64_t wrong = Total().words;
    return watch_.Summary(stageMs()) +
           (wrong > 0 ? L" Bis dahin " + WrongWords(wrong) + L"." : std::wstring());
  }

  [[nodiscard]] hwerrors::Load ErrorLoad(LoadMode /*mode*/) const override {
    return hwerrors::Load::Memory;
  }

 private:
  [[nodiscard]] memoryerrors::Tally Total() const {
    memoryerrors::Tally total;
    for (const auto& [kernel, counted] : errors_) total += counted.errors;
    return total;
  }

  // Every kernel's wrong words, the earliest of them in full (each kernel's
  // time into its test is the stage's: they start with it).
  [[nodiscard]] WrongWordsCounted Counted() const {
    WrongWordsCounted counted{Total(), {}};
    for (const auto& [kernel, each] : errors_) {
      for (const MemoryFault& fault : each.first) {
        counted.first.push_back({fault, kernel < names_.size() ? names_[kernel] : L"", kernel});
      }
    }
    std::stable_sort(counted.first.begin(), counted.first.end(),
                     [](const auto& a, const auto& b) { return a.fault.ms < b.fault.ms; });
    if (counted.first.size() > memoryerrors::kFirstWords) {
      counted.first.resize(memoryerrors::kFirstWords);
    }
    return counted;
  }

  MemoryWatch watch_;
  std::vector<std::wstring> names_;
  struct Counts {
    memoryerrors::Tally errors;
    std::vector<MemoryFault> first;
  };
  std::map<std::size_t, Counts> errors_;
  std::uint64_t toldWords_ = 0;
};

}  // namespace

std::unique_ptr<LoadPart> MemoryPart(const RunPlan& plan) {
  return std::make_unique<MemoryLoadPart>(plan);
}

}  // namespace run
