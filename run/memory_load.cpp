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
  // Under load, the stage's kernels are the memory kernels and the vector
  // load's beside them: the watch follows the memory kernels alone.
  explicit MemoryLoadPart(const RunPlan& plan) {
    const auto* memory = std::get_if<MemoryLoad>(&plan.load);
    underLoad_ = memory != nullptr && memory->underLoad;
    std::vector<std::wstring> cpus;
    if (!plan.stages.empty()) {
      for (const PlannedKernel& kernel : plan.stages.front().kernels) {
        names_.push_back(KernelName(kernel.file, kernel.cpu, kernel.set));
        if (kernel.file != kMemoryKernelFile) {
          watched_.push_back(std::nullopt);
          continue;
        }
        watched_.push_back(memoryKernels_.size());
        memoryKernels_.push_back(watched_.size() - 1);
        if (kernel.cpu) cpus.push_back(CpuName(*kernel.cpu));
      }
    }
    watch_.Clear(memory != nullptr ? memory->bytes.value_or(0) : 0, std::move(cpus));
  }

  void Seen(std::size_t kernel, std::uint32_t stageMs, const KernelProgress& progress) override {
    const auto watched = WatchedOf(kernel);
    if (!watched) return;
    const auto* memory = std::get_if<MemoryProgress>(&progress.load);
    watch_.Record(*watched, stageMs,
                  {progress.settingUp, memory != nullptr ? memory->bytesChecked : 0,
                   memory != nullptr && memory->locked, memory != nullptr ? memory->lockStep : 0,
                   memory != nullptr ? memory->lockError : 0});
    if (memory != nullptr && memory->errors.words > 0) {
      errors_[kernel] = {memory->errors, memory->firstWrong};
    }
  }

  // Alone it shows what it checked instead of the clock; under load both.
  [[nodiscard]] bool FollowsClock() const override { return underLoad_; }

  [[nodiscard]] std::wstring Shown(const std::wstring& clock,
                                   std::uint32_t stageMs) const override {
    const std::uint64_t wrong = Total().words;
    std::wstring shown =
        watch_.Now(stageMs) + (wrong > 0 ? L", " + ErrorsNow(wrong) : std::wstring());
    if (underLoad_ && !clock.empty()) shown += L", " + clock;
    return shown;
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
    if (!lagging || lagging->kernel >= memoryKernels_.size()) return std::nullopt;
    const std::size_t index = memoryKernels_[lagging->kernel];
    if (index >= stage.kernels.size()) return std::nullopt;
    const PlannedKernel& kernel = stage.kernels[index];
    return Lagging{index, MemoryNotCoveredFailure(KernelName(kernel.file, kernel.cpu, kernel.set),
                                                  lagging->coverage, minutes)};
  }

  [[nodiscard]] std::wstring EndFigures(const ClockWatch& clocks,
                                        const StageClock& stageMs) const override {
    std::wstring figures = watch_.Summary(stageMs());
    if (const auto gflops = clocks.GflopsOf(HeatOf(Every()))) {
      figures += L" Vektorlast: " + GflopsPerCpu(*gflops) + L".";
    }
    return figures;
  }

  // A core's memory kernels' coverage and speed, and under load the GFLOP/s
  // of its vector load.
  [[nodiscard]] std::wstring CoreFigures(const ClockWatch& clocks,
                                         const std::vector<std::size_t>& kernels,
                                         std::uint32_t stageMs) const override {
    std::wstring figures;
    if (const auto memory = MemoryOf(kernels); !memory.empty()) {
      figures = utils::Decimal(watch_.CoverageOf(memory), 0) + L" % geprüft, " +
                utils::Decimal(watch_.SpeedOf(memory, stageMs), 1) + L" GB/s";
    }
    if (const auto gflops = clocks.GflopsOf(HeatOf(kernels))) {
      figures += (figures.empty() ? L"" : L", ") + GflopsPerCpu(*gflops);
    }
    return figures;
  }

  [[nodiscard]] Figures CoreValues(const ClockWatch& clocks,
                                   const std::vector<std::size_t>& kernels,
                                   std::uint32_t stageMs) const override {
    Figures values;
    if (const auto passes = clocks.PassesPerSecondOf(kernels)) {
      values.push_back({"passesPerSecond", *passes});
    }
    if (const auto gflops = clocks.GflopsOf(HeatOf(kernels))) {
      values.push_back({"gflopsPerCpu", *gflops});
    }
    if (const auto memory = MemoryOf(kernels); !memory.empty()) {
      values.push_back({"coveragePercent", watch_.CoverageOf(memory)});
      values.push_back({"gigabytesPerSecond", watch_.SpeedOf(memory, stageMs)});
    }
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
  // The watch's number of the stage's kernel `kernel`; nothing for the
  // vector load's.
  [[nodiscard]] std::optional<std::size_t> WatchedOf(std::size_t kernel) const {
    // A plan without stages (a test's) watches every kernel.
    if (watched_.empty()) return kernel;
    return kernel < watched_.size() ? watched_[kernel] : std::nullopt;
  }
  // Of the stage's kernels `kernels`, the memory kernels by the watch's
  // numbers, and the vector load's.
  [[nodiscard]] std::vector<std::size_t> MemoryOf(const std::vector<std::size_t>& kernels) const {
    std::vector<std::size_t> memory;
    for (const std::size_t kernel : kernels) {
      if (const auto watched = WatchedOf(kernel)) memory.push_back(*watched);
    }
    return memory;
  }
  [[nodiscard]] std::vector<std::size_t> HeatOf(const std::vector<std::size_t>& kernels) const {
    std::vector<std::size_t> heat;
    for (const std::size_t kernel : kernels) {
      if (!WatchedOf(kernel)) heat.push_back(kernel);
    }
    return heat;
  }
  [[nodiscard]] std::vector<std::size_t> Every() const {
    std::vector<std::size_t> every(watched_.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    return every;
  }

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
  bool underLoad_ = false;
  // Each stage kernel's number in the watch (nothing: the vector load's),
  // and the stage's number of each memory kernel.
  std::vector<std::optional<std::size_t>> watched_;
  std::vector<std::size_t> memoryKernels_;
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
