#include "load_run.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "KernelExitCode.h"
#include "Utils.h"

namespace run {

namespace {

// A failure counted for no core the PC has.
constexpr std::uint32_t kNoCore = std::numeric_limits<std::uint32_t>::max();

// What a hardware error event that failed nothing did to the run.
constexpr wchar_t kEventCounted[] = L"gezählt";

}  // namespace

std::int32_t RemainingSeconds(std::int32_t minutes, std::uint32_t elapsedMs) {
  const auto elapsedSeconds = static_cast<std::int64_t>(static_cast<double>(elapsedMs) / 1000.0);
  return static_cast<std::int32_t>(std::int64_t{minutes} * 60 - elapsedSeconds);
}

std::wstring Countdown(std::int32_t seconds, const std::optional<std::uint32_t>& core) {
  const std::string text = utils::FormatMinSec(seconds);
  std::wstring shown(text.begin(), text.end());  // ASCII only
  if (core) shown = L"Kern " + std::to_wstring(*core) + L": " + shown;
  return shown;
}

std::wstring ClockNow(double ghz, bool everyCpu) {
  return L"Takt " + Ghz(ghz) + (everyCpu ? L" (Mittel aller CPUs)" : L"");
}

std::wstring KernelCommandLine(std::wstring_view kernelPath, std::int32_t minutes,
                               std::optional<vectorset::Set> set,
                               std::optional<std::uint32_t> megabytes, bool bursts) {
  std::wstring line = L"\"" + std::wstring(kernelPath) + L"\" -" + std::to_wstring(minutes);
  if (megabytes) line += L" " + std::to_wstring(*megabytes);
  if (set) {
    const std::string_view name = vectorset::ArgumentName(*set);
    line += L" " + std::wstring(name.begin(), name.end());  // ASCII only
  }
  if (bursts) line += L" stoesse";
  return line;
}

std::wstring DirectoryOf(std::wstring_view path) {
  const auto separator = path.find_last_of(L"\\/");
  return std::wstring(separator == std::wstring_view::npos ? std::wstring_view{}
                                                           : path.substr(0, separator + 1));
}

void LoadRunHandlers::btn_startClick() {
  // The last run's late look, before this run's mark hides what it would find.
  LookLate(true);
  TimeUp = false;
  running_ = true;
  slept_ = false;
  stage_ = 0;
  kernelsStarted_ = 0;
  failedCores_.clear();
  failedCoreNumbers_.clear();
  failedAround_.clear();
  passedTurns_.clear();
  coreClocks_.clear();
  failedCore_.reset();
  fft_.Clear();
  const LoadMode mode = choices_.Mode();
  const bool dual = choices_.DualChecked();
  const auto memory = choices_.Memory();
  const auto fft = memory ? std::nullopt : choices_.Fft();
  const auto vector = memory ? std::nullopt : fft ? fft : choices_.Vector();
  view_.SetControlsRunning(true);
  StartTick = timers_.TickCount();
  timers_.SetTimerOn(true);
  minutes_ = choices_.Minutes();
  loadChanges_ = mode == LoadMode::CoreByCore && choices_.LoadChanges();
  std::optional<RunFailure> tooLittle;
  if (!memory) {
    // One or two kernels need nothing of the processors: Windows places them.
    plan_ = mode == LoadMode::OneOrTwo
                ? PlanRun(mode, dual, {}, {}, vector, fft.has_value())
                : PlanRun(mode, dual, pc_.Processors(), choices_.CoresToTest(), vector,
                          fft.has_value(), mode == LoadMode::CoreByCore && choices_.LoadAround());
  } else {
    // The memory free now, split between a kernel on every CPU.
    auto planned = PlanMemoryRun(pc_.Processors(), pc_.MemoryNow(), *memory);
    if (auto* run = std::get_if<MemoryRunPlan>(&planned)) {
      plan_ = std::move(run->plan);
      std::vector<std::wstring> cpus;
      for (const PlannedKernel& kernel : plan_.stages.front().kernels) {
        cpus.push_back(CpuName(*kernel.cpu));
      }
      memory_.Clear(run->bytes, std::move(cpus));
    } else {
      plan_ = RunPlan{LoadMode::EveryCpu, {}, std::nullopt, 0};
      memory_.Clear(0);
      tooLittle = std::get<RunFailure>(planned);
    }
  }
  RunShape shape{plan_.mode, minutes_, 0, {}, memory ? memory->set : vector, loadChanges_};
  shape.fft = plan_.fft;
  shape.around = plan_.around;
  if (memory) shape.memoryBytes = memory_.BytesUnderTest();
  // The hardware's error events from here on.
  errors_ = {};
  errorsAskedMs_ = 0;
  const auto mark = errorLog_.Newest();
  errorsWatched_ = mark.has_value();
  if (mark) errors_.Mark(*mark);
  shape.hardwareErrorMark = mark;
  apicIds_ = errorsWatched_ ? pc_.ApicIds() : std::vector<std::uint32_t>{};
  for (const Stage& stage : plan_.stages) {
    shape.cpus = std::max(shape.cpus, stage.kernels.size());
    if (stage.core) shape.cores.push_back(*stage.core);
  }
  // Going on after the PC went down: the cores before end as they did.
  std::size_t first = 0;
  if (const auto resume = mode == LoadMode::CoreByCore ? choices_.Resume() : std::nullopt) {
    first = std::min(resume->firstStage, plan_.stages.size());
    shape.done = resume->done;
    for (const CoreOutcome& done : resume->done) {
      if (done.failure) {
        AddFailedCore(done.core, *done.failure, done.around);
      } else if (!done.around) {
        passedTurns_.push_back(done.core);
      }
      if (done.clock) coreClocks_.push_back({done.core, *done.clock});
    }
  }
  view_.ShowStarted();
  books_.RunStarted(shape);
  if (tooLittle) {
    Fail(*tooLittle);
    return;
  }
  if (plan_.stages.empty()) {
    // Only core by core, with cores chosen that this PC does not have.
    Fail(NoCoreFailure());
    return;
  }
  stage_ = first;
  if (first == plan_.stages.size()) {
    // Nothing was left to test: the run ends as its last core would.
    EndRunCoreByCore();
    return;
  }
  view_.ShowProgress(ProgressAt(0));
  BeginStage(first, StartTick);
}

Progress LoadRunHandlers::ProgressAt(std::uint32_t stageMs) const {
  const std::uint64_t stageTotal = static_cast<std::uint64_t>(minutes_) * ticks::kMsPerMinute;
  return {failedCores_.empty() ? Progress::State::Normal : Progress::State::Error,
          stage_ * stageTotal + std::min<std::uint64_t>(stageMs, stageTotal),
          plan_.stages.size() * stageTotal};
}

void LoadRunHandlers::BeginStage(std::size_t index, ticks::Tick tick) {
  stage_ = index;
  stageTick_ = tick;
  kernelsStarted_ = 0;
  aroundStarted_ = 0;
  aroundEnded_.assign(CurrentStage().around.size(), false);
  aroundWatch_.Clear();
  resting_ = false;
  watch_.Clear();
  clocks_.Clear();
  fftStage_.Clear();
  if (const auto& core = CurrentStage().core) {
    std::vector<std::uint32_t> cpus;
    for (const auto& kernel : CurrentStage().kernels) cpus.push_back(kernel.cpu->index);
    books_.CoreBegan(index, *core, cpus, ticks::ElapsedMs(tick, StartTick));
  }
  if (plan_.mode == LoadMode::EveryCpu) {
    // Creating a process takes a while; with a kernel per CPU the window
    // shows the run at once and the kernels follow, step by step.
    timers_.SetKernelStarterOn(true);
    return;
  }
  while (kernelsStarted_ < CurrentStage().kernels.size()) {
    if (!StartNextKernel(false)) return;
    watch_.Started(kernelsStarted_ - 1, 0);
    clocks_.Started(kernelsStarted_ - 1, 0);
  }
  StartAround();
}

bool LoadRunHandlers::StartAround() {
  for (const PlannedKernel& neighbour : CurrentStage().around) {
    if (const auto error = kernels_.Start(neighbour, minutes_, false)) {
      Fail(StartFailure(neighbour.file, *error, neighbour.cpu, neighbour.set));
      return false;
    }
    aroundWatch_.Started(aroundStarted_++, 0);
  }
  return true;
}

bool LoadRunHandlers::WatchAround(std::uint32_t elapsedMs, std::int32_t minutes) {
  for (std::size_t i = 0; i < aroundStarted_; ++i) {
    if (aroundEnded_[i]) continue;
    const PlannedKernel& neighbour = CurrentStage().around[i];
    if (const auto exitCode = kernels_.ExitCode(neighbour.kernel)) {
      // One at its time-out ended after the turn's time, which a reading
      // taken now shows.
      if (*exitCode == static_cast<std::uint32_t>(kernel::ExitCode::TimeUp) &&
          ticks::IsPast(ticks::ElapsedMs(timers_.TickCount(), stageTick_), minutes)) {
        continue;
      }
      aroundEnded_[i] = true;
      const std::uint32_t core = neighbour.cpu->core.value_or(neighbour.cpu->index);
      AroundFailed(core, {neighbour.cpu->index}, EndedFailure(neighbour, elapsedMs, *exitCode));
      // Its CPU stays idle for the rest of the turn.
      kernels_.Terminate(neighbour.kernel);
      view_.ShowProgress(ProgressAt(elapsedMs));
      continue;
    }
    const auto cpuMs = kernels_.CpuTimeMs(neighbour.kernel);
    if (!cpuMs) continue;
    const auto told = kernels_.ProgressOf(neighbour.kernel);
    if (const auto since = aroundWatch_.Record(i, elapsedMs, *cpuMs,
                                               told ? std::optional(told->passes) : std::nullopt)) {
      Fail(StalledFailure(neighbour.file, *since, neighbour.cpu, neighbour.set));
      return true;
    }
  }
  return false;
}

void LoadRunHandlers::AroundFailed(std::uint32_t core, std::vector<std::uint32_t> cpus,
                                   const RunFailure& failure) {
  RunFailure failed = failure;
  failed.message = L"Kern " + std::to_wstring(core) + L", Last ringsum beim Test von Kern " +
                   std::to_wstring(*CurrentStage().core) + L": " + failure.message;
  AddFailedCore(core, failed, true);
  CoreEnd end{core, std::move(cpus), ticks::ElapsedMs(stageTick_, StartTick), failed.state,
              failed.message};
  end.outcome = {core, failed, std::nullopt, true};
  books_.CoreEnded(end);
}

void LoadRunHandlers::AddFailedCore(std::uint32_t core, const RunFailure& failure, bool around) {
  for (std::size_t i = 0; i < failedCoreNumbers_.size() && around; ++i) {
    if (failedCoreNumbers_[i] != core || !failedAround_[i]) continue;
    RunFailure& known = failedCores_[i];
    known.message += L"\n" + failure.message;
    if (failure.state == kComputeError) known.state = kComputeError;
    return;
  }
  failedCores_.push_back(failure);
  failedCoreNumbers_.push_back(core);
  failedAround_.push_back(around);
}

std::size_t LoadRunHandlers::CoresJudged() const {
  std::size_t judged = failedCores_.size();
  for (const std::uint32_t core : passedTurns_) {
    bool failedAround = false;
    for (std::size_t i = 0; i < failedCoreNumbers_.size(); ++i) {
      failedAround = failedAround || (failedAround_[i] && failedCoreNumbers_[i] == core);
    }
    if (!failedAround) ++judged;
  }
  return judged;
}

void LoadRunHandlers::TerminateStage() {
  for (const Kernel kernel : StartedKernels()) kernels_.Terminate(kernel);
  for (std::size_t i = 0; i < aroundStarted_; ++i) {
    kernels_.Terminate(CurrentStage().around[i].kernel);
  }
  kernelsStarted_ = 0;
  aroundStarted_ = 0;
}

bool LoadRunHandlers::StartNextKernel(bool held) {
  const PlannedKernel& planned = CurrentStage().kernels[kernelsStarted_];
  if (const auto error = kernels_.Start(planned, minutes_, held)) {
    FailedOn(kernelsStarted_);
    Fail(StartFailure(planned.file, *error, planned.cpu, planned.set));
    return false;
  }
  ++kernelsStarted_;
  return true;
}

void LoadRunHandlers::StartMoreKernels() {
  const ticks::Tick stepBegan = timers_.TickCount();
  while (running_ && kernelsStarted_ < CurrentStage().kernels.size()) {
    // Held until the last is created: a kernel starting up takes the CPU
    // time that creating the next one needs.
    if (!StartNextKernel(true)) return;
    const ticks::Tick now = timers_.TickCount();
    watch_.Started(kernelsStarted_ - 1, ticks::ElapsedMs(now, stageTick_));
    clocks_.Started(kernelsStarted_ - 1, ticks::ElapsedMs(now, stageTick_));
    if (ticks::ElapsedMs(now, stepBegan) >= kStartStepMs) break;
  }
  if (!running_) {
    timers_.SetKernelStarterOn(false);
    return;
  }
  if (kernelsStarted_ == CurrentStage().kernels.size()) {
    timers_.SetKernelStarterOn(false);
    for (const Kernel kernel : StartedKernels()) kernels_.Rest(kernel, false);
  }
}

void LoadRunHandlers::TimerTimer() {
  if (!running_) return;
  // The first tick after the system went to sleep: the load was interrupted.
  if (slept_) {
    Fail(SleepFailure());
    return;
  }
  // The slider is disabled during a run, so this is the value it had at Start.
  const std::int32_t minutes = choices_.Minutes();
  const std::uint32_t e1 = ticks::ElapsedMs(timers_.TickCount(), stageTick_);
  view_.ShowState(Countdown(RemainingSeconds(minutes, e1), CurrentStage().core));

  // The kernels first, then a fresh reading. A kernel that ended at its own
  // time-out did so after its time, which began after the stage's; so the
  // reading taken after seeing it ended is past the stage's time too, and
  // such a kernel never counts as early. The fresh reading also sees the
  // end even if showing the countdown took a while.
  const auto started = StartedKernels();
  std::vector<std::optional<std::uint32_t>> exitCodes;
  std::vector<std::optional<std::uint64_t>> cpuTimes;
  exitCodes.reserve(started.size());
  cpuTimes.reserve(started.size());
  for (const Kernel kernel : started) {
    exitCodes.push_back(kernels_.ExitCode(kernel));
    cpuTimes.push_back(kernels_.CpuTimeMs(kernel));
  }
  const std::uint32_t e2 = ticks::ElapsedMs(timers_.TickCount(), stageTick_);
  const bool over = ticks::IsPast(e2, minutes);
  const auto passes = ReadProgress(started, e2);
  books_.RunSeen(ticks::ElapsedMs(stageTick_, StartTick) + e2);
  view_.ShowProgress(ProgressAt(e2));
  const bool coreByCore = plan_.mode == LoadMode::CoreByCore;
  for (std::size_t i = 0; i < started.size(); ++i) {
    const auto& exitCode = exitCodes[i];
    if (exitCode && (*exitCode != static_cast<std::uint32_t>(kernel::ExitCode::TimeUp) || !over)) {
      // Core by core, a kernel that erred or ended early is the core's
      // failure: the run goes on with the next core.
      FailedOn(i);
      FailOrEndCore(EndedFailure(KernelOf(i), e2, *exitCode));
      return;
    }
  }
  // Around it, a kernel that erred or ended fails its own core only.
  if (WatchAround(e2, minutes)) return;
  // Also at time-up: a kernel that stopped in the last seconds fails the
  // run rather than end it with "Beendet". Something holds it: that is no
  // fault of its core, so a run core by core ends too. A kernel at rest
  // since the last tick neither computed nor stopped: its readings wait.
  // A kernel that still sets up (the memory load's slice) has not begun to
  // compute: its watch begins once it has, unless that takes too long.
  for (std::size_t i = 0; i < started.size() && !resting_; ++i) {
    // A memory kernel that has not yet told anything has not set up either.
    if ((passes[i] && passes[i]->settingUp) || (plan_.memoryMegabytes && !passes[i])) {
      watch_.SettingUp(i);
      if (e2 >= kSetUpBoundMs || over) {
        FailedOn(i);
        Fail(SetUpFailure(i, e2));
        return;
      }
      continue;
    }
    if (!cpuTimes[i]) continue;
    const auto told = passes[i] ? std::optional(passes[i]->passes) : std::nullopt;
    if (const auto since = watch_.Record(i, e2, *cpuTimes[i], told)) {
      FailedOn(i);
      Fail(StalledFailure(KernelOf(i).file, *since, KernelOf(i).cpu, KernelOf(i).set));
      return;
    }
  }
  // The hardware's error events every few seconds, and once more at the end.
  const std::uint32_t runMs = ticks::ElapsedMs(timers_.TickCount(), StartTick);
  if (errorsWatched_ && (over || runMs - errorsAskedMs_ >= kHardwareErrorLookMs)) {
    errorsAskedMs_ = runMs;
    if (const auto failure = LookForHardwareErrors()) {
      FailOrEndCore(*failure);
      return;
    }
  }
  if (coreByCore && !over) {
    // The turn ends on its minute, and a rest begins and ends on its second,
    // not at the next tick after them: the ticks come a second apart, give
    // or take what a busy PC adds, which could skip a rest or double it.
    const std::uint32_t untilTurnEnd =
        static_cast<std::uint32_t>(minutes) * 60'000U - e2 + 1;  // past it
    std::uint32_t untilNext = untilTurnEnd;
    if (loadChanges_) {
      // The last rest ends with the turn.
      const std::uint32_t untilChange = ChangeLoad(e2);
      if (untilChange + 1 < untilTurnEnd) untilNext = untilChange;
    }
    if (loadChanges_ || untilNext < 1'000) timers_.TickIn(untilNext);
    return;
  }
  if (!over) return;
  if (coreByCore) {
    EndCore(std::nullopt);
    return;
  }
  // The memory load held only where every kernel checked its whole slice.
  if (const auto lagging = plan_.memoryMegabytes ? memory_.CheckedLessThanOnce() : std::nullopt) {
    const PlannedKernel& kernel = KernelOf(lagging->kernel);
    FailedOn(lagging->kernel);
    Fail(MemoryNotCoveredFailure(KernelName(kernel.file, kernel.cpu, kernel.set), lagging->coverage,
                                 minutes));
    return;
  }
  TimeUp = true;
  btn_stopClick();
}

std::uint32_t LoadRunHandlers::ChangeLoad(std::uint32_t stageMs) {
  const std::uint32_t inCycle = stageMs % kLoadCycleMs;
  const bool rest = inCycle >= kLoadCycleMs - kRestMs;
  if (rest != resting_) {
    // Every kernel of the core at once.
    for (const Kernel kernel : StartedKernels()) kernels_.Rest(kernel, rest);
    resting_ = rest;
    if (rest) {
      restSinceMs_ = stageMs;
    } else {
      watch_.Rested(restSinceMs_, stageMs);
    }
  }
  return rest ? kLoadCycleMs - inCycle : kLoadCycleMs - kRestMs - inCycle;
}

std::vector<std::optional<KernelProgress>> LoadRunHandlers::ReadProgress(
    const std::vector<Kernel>& kernels, std::uint32_t elapsedMs) {
  std::vector<std::optional<KernelProgress>> passes;
  for (std::size_t i = 0; i < kernels.size(); ++i) {
    const auto progress = kernels_.ProgressOf(kernels[i]);
    passes.push_back(progress);
    if (progress) clocks_.Record(i, elapsedMs, *progress);
    if (progress && plan_.memoryMegabytes) {
      memory_.Record(i, elapsedMs,
                     {progress->settingUp, progress->bytesChecked, progress->memoryLocked,
                      progress->lockStep, progress->lockError});
    }
    if (progress && plan_.fft) {
      fft_.Record(progress->fftLength, progress->fftLevel, progress->fftWorstError);
      fftStage_.Record(progress->fftLength, progress->fftLevel, progress->fftWorstError);
    }
  }
  clocks_.EndTick(elapsedMs);
  // The memory load shows what it checked, the others the clock, the FFT
  // load its length beside it.
  if (plan_.memoryMegabytes) {
    view_.ShowClock(memory_.Now(elapsedMs));
    books_.MemorySeen(elapsedMs, memory_.Coverage(), memory_.Speed(elapsedMs));
    return passes;
  }
  const auto now = clocks_.Now();
  const std::uint32_t runMs = ticks::ElapsedMs(stageTick_, StartTick) + elapsedMs;
  books_.ClockSeen(runMs, resting_ ? std::nullopt : now);
  if (plan_.mode == LoadMode::EveryCpu) {
    std::vector<CoreClockNow> cores;
    for (const CoreKernels& core : KernelsByCore(kernels.size())) {
      cores.push_back({core.core, clocks_.NowOf(core.kernels)});
    }
    books_.CoreClocksSeen(runMs, cores);
  }
  std::wstring shown = now ? ClockNow(*now, plan_.mode == LoadMode::EveryCpu) : std::wstring();
  if (plan_.fft && !passes.empty() && passes.front() && passes.front()->fftLength > 0) {
    shown += (shown.empty() ? L"" : L", ") +
             FftShown(passes.front()->fftLength, passes.front()->fftLevel);
  }
  if (plan_.around) shown += (shown.empty() ? L"" : L", ") + std::wstring(L"Last ringsum");
  view_.ShowClock(shown);
  return passes;
}

void LoadRunHandlers::EndCore(const std::optional<RunFailure>& failure) {
  if (failure) {
    AddFailedCore(*CurrentStage().core, *failure);
  } else {
    passedTurns_.push_back(*CurrentStage().core);
  }
  // The core's own end, with its clock over its turn.
  CoreEnd end{*CurrentStage().core,
              {},
              ticks::ElapsedMs(stageTick_, StartTick),
              failure ? failure->state : std::wstring(kFinished),
              {}};
  for (const auto& kernel : CurrentStage().kernels) end.cpus.push_back(kernel.cpu->index);
  end.outcome = {end.core, failure, clocks_.Stage()};
  if (const auto clock = clocks_.Stage()) {
    coreClocks_.push_back({end.core, *clock});
    end.message = L"Takt " + Ghz(clock->median) + L" (Median), niedrigster " + Ghz(clock->lowest);
  }
  if (const auto gflops = clocks_.GflopsPerKernel()) end.figures = GflopsPerCpu(*gflops);
  if (!fftStage_.Empty()) {
    end.figures += (end.figures.empty() ? L"" : L", ") + fftStage_.Summary();
  }
  if (!end.figures.empty()) end.message += (end.message.empty() ? L"" : L", ") + end.figures;
  if (failure) end.message += (end.message.empty() ? L"" : L". ") + failure->message;
  books_.CoreEnded(end);
  // Ended before the next core's start, so that no two cores overlap.
  TerminateStage();
  if (stage_ + 1 < plan_.stages.size()) {
    BeginStage(stage_ + 1, timers_.TickCount());
    if (running_) {
      view_.ShowState(Countdown(minutes_ * 60, CurrentStage().core));
      view_.ShowProgress(ProgressAt(0));
    }
    return;
  }
  EndRunCoreByCore();
}

RunFailure LoadRunHandlers::CoreByCoreVerdict() const {
  RunFailure verdict = CoreByCoreFailure(failedCores_, CoresJudged());
  if (const auto report = CoreClockReport(coreClocks_); !report.empty()) {
    verdict.message += L"\n\n" + report;
  }
  return verdict;
}

void LoadRunHandlers::FailOrEndCore(const RunFailure& failure) {
  if (plan_.mode == LoadMode::CoreByCore) {
    EndCore(failure);
  } else {
    Fail(failure);
  }
}

void LoadRunHandlers::EndRunCoreByCore() {
  if (!failedCores_.empty()) {
    Fail(CoreByCoreVerdict());
    return;
  }
  TimeUp = true;
  btn_stopClick();
}

RunEnd LoadRunHandlers::FinishedEnd() const {
  RunEnd end{Verdict::Finished, kFinished, {}};
  if (plan_.mode == LoadMode::CoreByCore) {
    // Its result is the table of the cores' clocks, where the kernels told them.
    if (const auto report = CoreClockReport(coreClocks_); !report.empty()) {
      end.message = CoreByCorePassed(plan_.stages.size()) + L"\n\n" + report;
    }
    return end;
  }
  // The clock of the first part of the run against that of the last.
  const std::uint32_t runMs = static_cast<std::uint32_t>(minutes_) * 60'000U;
  const std::uint32_t window = ThrottleWindowMs(minutes_);
  const auto first = clocks_.MedianBetween(0, window);
  const auto last = clocks_.MedianBetween(runMs > window ? runMs - window : 0, runMs + 1'000);
  if (first && last) {
    if (const auto sentence = ThrottleSentence(*first, *last)) {
      end.note = *sentence;
      end.brief = ThrottleBrief(*sentence);
    }
  }
  end.message = end.note;
  if (plan_.memoryMegabytes) {
    end.message += (end.message.empty() ? L"" : L" ") + MemorySummary();
  }
  if (const auto gflops = clocks_.GflopsPerKernel()) {
    end.message += (end.message.empty() ? L"" : L" ") +
                   std::wstring(plan_.fft ? L"FFT-Last: " : L"Vektorlast: ") +
                   GflopsPerCpu(*gflops) + (fft_.Empty() ? L"" : L", " + fft_.Summary()) + L".";
  }
  return end;
}

void LoadRunHandlers::btn_stopClick() {
  Halt();
  view_.ShowProgress({});
  if (!TimeUp) {
    if (plan_.mode == LoadMode::OneOrTwo) {
      kernels_.Terminate(Kernel::First);
      if (choices_.DualChecked()) kernels_.Terminate(Kernel::Second);
    } else {
      TerminateStage();
    }
    view_.ShowState(kAborted);
  } else {
    view_.PlayDoneSound();
    view_.ShowState(kFinished);
  }
  view_.ShowClock({});
  view_.SetControlsRunning(false);
  if (TimeUp) {
    const RunEnd end = FinishedEnd();
    Ended(end);
    if (plan_.mode == LoadMode::CoreByCore && !end.message.empty()) view_.ShowReport(end.message);
    return;
  }
  // The cores that failed before Abbruch are not lost: the log keeps them,
  // among the cores done so far; nor what the memory load checked.
  Ended({Verdict::Aborted, kAborted,
         plan_.memoryMegabytes  ? MemorySummary()
         : failedCores_.empty() ? std::wstring()
                                : CoreByCoreFailure(failedCores_, CoresJudged()).message});
}

void LoadRunHandlers::FormSuspend() {
  if (running_) slept_ = true;
}

void LoadRunHandlers::FormResume() {
  if (running_ && slept_) Fail(SleepFailure());
}

void LoadRunHandlers::FormDestroy() {
  if (!running_) {
    // No message box while the window goes: the log has it.
    LookLate(false);
    return;
  }
  Halt();
  view_.ShowProgress({});
  TellEnded(WithHardwareErrors({Verdict::Aborted, kAborted, kWindowClosed}));
}

std::vector<Kernel> LoadRunHandlers::StartedKernels() const {
  std::vector<Kernel> kernels;
  for (std::size_t i = 0; i < kernelsStarted_; ++i)
    kernels.push_back(CurrentStage().kernels[i].kernel);
  return kernels;
}

const PlannedKernel& LoadRunHandlers::KernelOf(std::size_t index) const {
  return CurrentStage().kernels[index];
}

RunFailure LoadRunHandlers::EndedFailure(const PlannedKernel& kernel, std::uint32_t elapsedMs,
                                         std::uint32_t exitCode) {
  if (plan_.fft && exitCode == static_cast<std::uint32_t>(kernel::ExitCode::WrongResult)) {
    // Its channel outlives it: which check failed is read after its end.
    if (const auto told = kernels_.ProgressOf(kernel.kernel); told && told->fftFault) {
      return FftFaultFailure(KernelName(kernel.file, kernel.cpu, kernel.set), elapsedMs,
                             *told->fftFault);
    }
  }
  if (plan_.fft && exitCode == static_cast<std::uint32_t>(kernel::ExitCode::NoMemory)) {
    return FftNotHadFailure(KernelName(kernel.file, kernel.cpu, kernel.set));
  }
  if (kernel.megabytes) {
    // Its channel outlives it: what it found is read after its end.
    const auto told = kernels_.ProgressOf(kernel.kernel);
    const std::wstring name = KernelName(kernel.file, kernel.cpu, kernel.set);
    if (exitCode == static_cast<std::uint32_t>(kernel::ExitCode::WrongResult) && told &&
        told->fault) {
      books_.WrongWordFound(
          told->fault->expected, told->fault->read,
          name + L", bei " + Gigabytes(told->fault->offset, 2) + L" ihres Bereichs");
      return MemoryFaultFailure(name, elapsedMs, *told->fault);
    }
    if (exitCode == static_cast<std::uint32_t>(kernel::ExitCode::NoMemory)) {
      return MemoryNotHadFailure(name, *kernel.megabytes);
    }
  }
  return KernelEndedFailure(kernel.file, elapsedMs, exitCode, kernel.cpu, kernel.set);
}

RunFailure LoadRunHandlers::SetUpFailure(std::size_t index, std::uint32_t elapsedMs) const {
  const PlannedKernel& kernel = KernelOf(index);
  const std::wstring name = KernelName(kernel.file, kernel.cpu, kernel.set);
  if (kernel.megabytes) return MemorySetUpFailure(name, *kernel.megabytes, elapsedMs);
  return StalledFailure(kernel.file, 0, kernel.cpu, kernel.set);
}

std::optional<RunFailure> LoadRunHandlers::LookForHardwareErrors(bool canFail) {
  const auto events = errorLog_.After(errors_.Newest());
  if (!events) {
    // Never "no errors" where nothing was read.
    errorsWatched_ = false;
    return std::nullopt;
  }
  const auto machine = pc_.Processors();
  const bool coreByCore = plan_.mode == LoadMode::CoreByCore;
  const hwerrors::Load load = plan_.ErrorLoad();
  // A run that failed before any core began, or had none left, has none
  // under test.
  const std::optional<std::uint32_t> underTest =
      stage_ < plan_.stages.size() ? CurrentStage().core : std::nullopt;
  std::optional<RunFailure> failure;
  for (const hwerrors::Event& event : *events) {
    if (event.recordId <= errors_.Newest()) continue;
    errors_.Add(event);
    const auto cpu =
        event.apicId ? hwerrors::CpuOfApic(machine, apicIds_, *event.apicId) : std::nullopt;
    std::wstring effect = kEventCounted;
    if (!failure && hwerrors::Fails(event, load, cpu, underTest)) {
      failure = hwerrors::EventFailure(event, cpu, coreByCore);
      if (canFail) {
        effect = coreByCore && underTest ? L"Kern " + std::to_wstring(*underTest) + L" fehlerhaft"
                                         : L"Lauf fehlerhaft";
        if (plan_.mode == LoadMode::EveryCpu && cpu && !failedCore_) {
          failedCore_ = cpu->core.value_or(cpu->index);
        }
      }
    } else if (plan_.around && running_ && underTest && cpu && cpu->core &&
               *cpu->core != *underTest && hwerrors::Fails(event, load, cpu, cpu->core)) {
      // A core loaded around the one under test fails as its kernel would.
      AroundFailed(*cpu->core, {cpu->index}, hwerrors::EventFailure(event, cpu, false));
      effect = L"Kern " + std::to_wstring(*cpu->core) + L" fehlerhaft";
    }
    books_.HardwareEventSeen(ticks::ElapsedMs(timers_.TickCount(), StartTick),
                             hwerrors::Named(event, cpu), cpu ? cpu->core : std::nullopt, effect);
  }
  return failure;
}

RunEnd LoadRunHandlers::WithHardwareErrors(RunEnd end) const {
  if (errorsWatched_ && errors_.Total() == 0) return end;
  const std::wstring said =
      hwerrors::Summary(errors_, errorsWatched_, pc_.Processors(), apicIds_) + L".";
  end.message += (end.message.empty() ? L"" : L" ") + said;
  end.note += (end.note.empty() ? L"" : L" ") + said;
  return end;
}

void LoadRunHandlers::Ended(const RunEnd& end) {
  TellEnded(WithHardwareErrors(end));
  if (!errorsWatched_) return;
  lateLookOf_ = end;
  timers_.LateLookIn(kHardwareErrorLateLookMs);
}

void LoadRunHandlers::TellEnded(const RunEnd& end) {
  if (plan_.mode == LoadMode::EveryCpu && !plan_.stages.empty()) books_.CoresSummed(CoresOf(end));
  books_.RunEnded(end, errorsWatched_);
  view_.ShowEnded(end);
}

void LoadRunHandlers::LookLateForHardwareErrors() { LookLate(true); }

void LoadRunHandlers::LookLate(bool tell) {
  if (!lateLookOf_) return;
  const RunEnd end = *std::exchange(lateLookOf_, std::nullopt);
  const auto before = errors_.Total();
  // Only a run that held is failed after its end (LateEnd).
  const auto failure = LookForHardwareErrors(end.verdict == Verdict::Finished);
  // Nothing new, or nothing read now: the end stands as it was told.
  if (!errorsWatched_ || errors_.Total() == before) return;
  const RunEnd late = LateEnd(end, failure);
  TellEnded(WithHardwareErrors(late));
  // The window, where it stays, shows the run failed.
  if (late.verdict == end.verdict || !tell) return;
  const std::uint64_t total = ProgressAt(0).totalMs;
  view_.ShowProgress({Progress::State::Error, total, total});
  view_.ShowState(late.state);
  view_.ShowError(late.message);
}

RunEnd LoadRunHandlers::LateEnd(const RunEnd& end, const std::optional<RunFailure>& failure) {
  const std::wstring lead =
      L"Nachtrag " + std::to_wstring(kHardwareErrorLateLookMs / 1000) + L" s nach dem Ende: ";
  // Only a run that held is failed after its end; the others stay as they
  // ended, with the new events counted.
  if (!failure || end.verdict != Verdict::Finished) {
    RunEnd late = end;
    late.message = lead + L"Windows meldete weitere Hardwarefehler." +
                   (end.message.empty() ? L"" : L" " + end.message);
    return late;
  }
  if (plan_.mode == LoadMode::CoreByCore) {
    // The last turn, passed at the end, failed after all.
    if (stage_ < plan_.stages.size()) {
      const auto last = std::find(passedTurns_.rbegin(), passedTurns_.rend(), *CurrentStage().core);
      if (last != passedTurns_.rend()) passedTurns_.erase(std::next(last).base());
    }
    AddFailedCore(stage_ < plan_.stages.size() ? *CurrentStage().core : kNoCore, *failure);
    const RunFailure verdict = CoreByCoreVerdict();
    return {Verdict::Failed, verdict.state, lead + verdict.message, end.note, end.brief};
  }
  return {Verdict::Failed, failure->state,
          lead + failure->message + (end.message.empty() ? L"" : L"\n\n" + end.message), end.note,
          end.brief};
}

void LoadRunHandlers::FailedOn(std::size_t index) {
  if (plan_.mode != LoadMode::EveryCpu || failedCore_ || index >= CurrentStage().kernels.size()) {
    return;
  }
  if (const auto& cpu = KernelOf(index).cpu) failedCore_ = cpu->core.value_or(cpu->index);
}

std::vector<LoadRunHandlers::CoreKernels> LoadRunHandlers::KernelsByCore(
    std::size_t kernels) const {
  std::vector<CoreKernels> cores;
  if (plan_.stages.empty()) return cores;
  const auto& planned = plan_.stages.front().kernels;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const auto& cpu = planned[i].cpu;
    if (!cpu) continue;
    const std::uint32_t core = cpu->core.value_or(cpu->index);
    // The core that failed the run has its row also where its kernel never started.
    if (i >= kernels && failedCore_ != core) continue;
    auto group = std::find_if(cores.begin(), cores.end(),
                              [&](const CoreKernels& known) { return known.core == core; });
    if (group == cores.end()) group = cores.insert(cores.end(), CoreKernels{core, {}, {}});
    group->kernels.push_back(i);
    group->cpus.push_back(cpu->index);
  }
  return cores;
}

std::vector<CoreEnd> LoadRunHandlers::CoresOf(const RunEnd& end) const {
  std::vector<CoreEnd> ends;
  for (CoreKernels& core : KernelsByCore(clocks_.KernelsSeen())) {
    const bool failed = failedCore_ == core.core && end.verdict != Verdict::Finished &&
                        end.verdict != Verdict::Aborted;
    std::wstring state = failed                             ? end.state
                         : end.verdict == Verdict::Finished ? std::wstring(kFinished)
                         : end.verdict == Verdict::Aborted  ? std::wstring(kAborted)
                                                            : std::wstring(kHeldWhileOthersFailed);
    CoreEnd coreEnd{core.core, std::move(core.cpus), 0, std::move(state), {}};
    coreEnd.outcome = {core.core,
                       failed ? std::optional(RunFailure{end.state, end.message}) : std::nullopt,
                       clocks_.StageOf(core.kernels)};
    if (plan_.memoryMegabytes) {
      coreEnd.figures = utils::Decimal(memory_.CoverageOf(core.kernels), 0) + L" % geprüft, " +
                        utils::Decimal(memory_.SpeedOf(core.kernels, haltedMs_), 1) + L" GB/s";
    } else if (const auto gflops = clocks_.GflopsOf(core.kernels)) {
      coreEnd.figures = GflopsPerCpu(*gflops);
    }
    ends.push_back(std::move(coreEnd));
  }
  return ends;
}

std::wstring LoadRunHandlers::MemorySummary() const {
  return memory_.Summary(ticks::ElapsedMs(timers_.TickCount(), stageTick_));
}

void LoadRunHandlers::Halt() {
  haltedMs_ = ticks::ElapsedMs(timers_.TickCount(), stageTick_);
  running_ = false;
  timers_.SetTimerOn(false);
  timers_.SetKernelStarterOn(false);
}

void LoadRunHandlers::Fail(const RunFailure& failure) {
  Halt();
  slept_ = false;
  TerminateStage();
  // Full, in the error's state, until the next Start or change of a setting.
  const std::uint64_t total = ProgressAt(0).totalMs;
  view_.ShowProgress({Progress::State::Error, total, total});
  view_.ShowState(failure.state);
  view_.ShowClock({});
  view_.SetControlsRunning(false);
  // The memory load's message says how much it had checked by then.
  const std::wstring message = plan_.memoryMegabytes && *plan_.memoryMegabytes > 0
                                   ? failure.message + L"\n\n" + MemorySummary()
                                   : failure.message;
  Ended({failure.state == kComputeError ? Verdict::ComputeError : Verdict::Failed, failure.state,
         message});
  // Last: the message box waits for the user, with the window behind it
  // already showing how the run ended.
  view_.ShowError(message);
}

}  // namespace run
