#include "load_run.h"

#include <algorithm>
#include <string>
#include <utility>

namespace run {

void LoadRunHandlers::btn_startClick() {
  // The last run's late look, before this run's mark hides what it would find.
  LookLate(true);
  TimeUp = false;
  running_ = true;
  slept_ = false;
  stage_ = 0;
  kernelsStarted_ = 0;
  rows_.Clear();
  const LoadMode mode = choices_.Mode();
  view_.SetControlsRunning(true);
  StartTick = timers_.TickCount();
  timers_.SetTimerOn(true);
  minutes_ = choices_.Minutes();
  loadChanges_ = mode == LoadMode::CoreByCore && choices_.LoadChanges();
  const PlannedRun planned =
      PlanFor(mode, choices_.DualChecked(), choices_.ChosenLoad(), pc_.Processors(), pc_.RamNow(),
              choices_.CoresToTest(), mode == LoadMode::CoreByCore && choices_.LoadAround());
  plan_ = planned.plan;
  part_ = PartOf(plan_);
  RunShape shape = ShapeOf(plan_, minutes_, loadChanges_);
  // The hardware's error events from here on.
  shape.hardwareErrorMark = errors_.Begin(errorLog_, pc_);
  // Going on after the PC went down: the cores before end as they did.
  std::size_t first = 0;
  const auto resume = mode == LoadMode::CoreByCore ? choices_.Resume() : std::nullopt;
  if (resume) {
    first = std::min(resume->firstStage, plan_.stages.size());
    shape.done = resume->done;
  }
  turns_.Clear(shape.done);
  view_.ShowStarted();
  books_.RunStarted(shape);
  if (planned.refused) {
    Fail(*planned.refused);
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

void LoadRunHandlers::BeginStage(std::size_t index, ticks::Tick tick) {
  stage_ = index;
  stageTick_ = tick;
  kernelsStarted_ = 0;
  around_.Begin(CurrentStage());
  changes_.Begin();
  trades_.Begin();
  watch_.Clear();
  clocks_.Clear();
  part_->StageBegan();
  if (const auto& core = CurrentStage().core) {
    books_.CoreBegan(index, *core, CpusOf(CurrentStage()), ticks::ElapsedMs(tick, StartTick));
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
  if (const auto failure = around_.Start(CurrentStage(), kernels_, minutes_)) Fail(*failure);
}

void LoadRunHandlers::AroundFailed(std::uint32_t core, CpuNumbers cpus, const RunFailure& failure) {
  books_.CoreEnded(turns_.FailedAround(core, std::move(cpus), *CurrentStage().core,
                                       ticks::ElapsedMs(stageTick_, StartTick), failure));
}

void LoadRunHandlers::TerminateStage() {
  for (const Kernel kernel : StartedKernels()) kernels_.Terminate(kernel);
  around_.Terminate(CurrentStage(), kernels_);
  kernelsStarted_ = 0;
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
  const KernelReadings readings = ReadKernels(kernels_, started);
  const std::uint32_t e2 = ticks::ElapsedMs(timers_.TickCount(), stageTick_);
  const bool over = ticks::IsPast(e2, minutes);
  const auto passes = ReadProgress(started, e2);
  books_.RunSeen(ticks::ElapsedMs(stageTick_, StartTick) + e2);
  view_.ShowProgress(ProgressAt(e2));
  if (FailedAtTick(readings, passes, e2, over)) return;
  trades_.At(e2, CurrentStage(), kernelsStarted_, kernels_);
  const bool coreByCore = plan_.mode == LoadMode::CoreByCore;
  if (coreByCore && !over) {
    // The turn ends on its minute, and a rest begins and ends on its second,
    // not at the next tick after them.
    const auto untilChange =
        loadChanges_ ? std::optional(changes_.At(e2, kernels_, started, watch_)) : std::nullopt;
    if (const auto due = TickDueIn(e2, minutes, untilChange)) timers_.TickIn(*due);
    return;
  }
  if (!over) return;
  if (coreByCore) {
    EndCore(std::nullopt);
    return;
  }
  // Held only where every kernel did its load's share.
  if (const auto lagging = part_->AtTimeUp(CurrentStage(), minutes)) {
    FailedOn(lagging->kernel);
    Fail(lagging->failure);
    return;
  }
  TimeUp = true;
  btn_stopClick();
}

bool LoadRunHandlers::FailedAtTick(const KernelReadings& readings, const KernelsTold& passes,
                                   std::uint32_t stageMs, bool over) {
  // Core by core, a kernel that erred or ended early is the core's failure:
  // the run goes on with the next core.
  if (const auto ended =
          EndedKernel(CurrentStage(), readings, stageMs, over, kernels_, *part_, books_)) {
    FailedOn(ended->kernel);
    FailOrEndCore(ended->failure);
    return true;
  }
  // Around it, a kernel that erred or ended fails its own core only.
  const auto watched = around_.Watch(CurrentStage(), kernels_, *part_, books_, stageMs, [&] {
    return ticks::IsPast(ticks::ElapsedMs(timers_.TickCount(), stageTick_), minutes_);
  });
  for (const LoadAround::Failed& failed : watched.failed) {
    AroundFailed(failed.core, failed.cpus, failed.failure);
    view_.ShowProgress(ProgressAt(stageMs));
  }
  if (watched.held) {
    Fail(*watched.held);
    return true;
  }
  // Also at time-up: a kernel that stopped in the last seconds fails the
  // run rather than end it with "Beendet". Something holds it: that is no
  // fault of its core, so a run core by core ends too. A kernel at rest
  // since the last tick neither computed nor stopped: its readings wait.
  // A kernel that still sets up has not begun to compute, unless that takes
  // too long.
  if (const auto stopped = changes_.Resting() ? std::nullopt
                                              : StoppedKernel(CurrentStage(), readings, passes,
                                                              stageMs, over, *part_, watch_)) {
    FailedOn(stopped->kernel);
    Fail(stopped->failure);
    return true;
  }
  // The hardware's error events every few seconds, and once more at the end.
  if (errors_.Due(ticks::ElapsedMs(timers_.TickCount(), StartTick), over)) {
    if (const auto failure = LookForHardwareErrors()) {
      FailOrEndCore(*failure);
      return true;
    }
  }
  return false;
}

KernelsTold LoadRunHandlers::ReadProgress(const KernelList& kernels, std::uint32_t stageMs) {
  KernelsTold passes;
  for (std::size_t i = 0; i < kernels.size(); ++i) {
    const auto progress = kernels_.ProgressOf(kernels[i]);
    passes.push_back(progress);
    if (!progress) continue;
    clocks_.Record(i, stageMs, *progress);
    part_->Seen(i, stageMs, *progress);
  }
  clocks_.EndTick(stageMs);
  const std::uint32_t runMs = ticks::ElapsedMs(stageTick_, StartTick) + stageMs;
  part_->TellBooks(books_, runMs, stageMs);
  const auto now = clocks_.Now();
  if (part_->FollowsClock()) {
    std::optional<CoreClocksNow> cores;
    if (plan_.mode == LoadMode::EveryCpu)
      cores = rows_.ClocksNow(CurrentStage(), kernels.size(), clocks_);
    books_.ClocksSeen(runMs, changes_.Resting() ? std::nullopt : now, cores);
  }
  std::wstring shown = part_->Shown(
      now ? ClockNow(*now, plan_.mode == LoadMode::EveryCpu) : std::wstring(), stageMs);
  if (plan_.around) shown += (shown.empty() ? L"" : L", ") + std::wstring(L"Last ringsum");
  view_.ShowClock(shown);
  return passes;
}

void LoadRunHandlers::EndCore(const std::optional<RunFailure>& failure) {
  // The core's own end, with its clock over its turn.
  CoreEnd end = turns_.TurnEnded(*CurrentStage().core, CpusOf(CurrentStage()),
                                 ticks::ElapsedMs(stageTick_, StartTick), failure, clocks_.Stage(),
                                 part_->TurnFigures(clocks_));
  end.values = part_->TurnValues(clocks_);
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

void LoadRunHandlers::FailOrEndCore(const RunFailure& failure) {
  if (plan_.mode == LoadMode::CoreByCore) {
    EndCore(failure);
  } else {
    Fail(failure);
  }
}

void LoadRunHandlers::EndRunCoreByCore() {
  if (turns_.AnyFailed()) {
    Fail(turns_.Verdict());
    return;
  }
  TimeUp = true;
  btn_stopClick();
}

RunEnd LoadRunHandlers::FinishedEnd() const {
  RunEnd end{Verdict::Finished, kFinished, {}};
  if (plan_.mode == LoadMode::CoreByCore) {
    // Its result is the table of the cores' clocks, where the kernels told them.
    end.message = turns_.PassedReport(plan_.stages.size());
    return end;
  }
  // The clock of the first part of the run against that of the last.
  if (const auto sentence = clocks_.Throttled(minutes_)) {
    end.note = *sentence;
    end.brief = ThrottleBrief(*sentence);
  }
  end.message = end.note;
  if (const auto figures = part_->EndFigures(clocks_, StageNow()); !figures.empty()) {
    end.message += (end.message.empty() ? L"" : L" ") + figures;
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
  // among the cores done so far; nor what the load had done.
  const std::wstring done = part_->Done(StageNow());
  Ended({Verdict::Aborted, kAborted,
         !done.empty()        ? done
         : turns_.AnyFailed() ? turns_.FailedSoFar().message
                              : std::wstring()});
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
  TellEnded(errors_.WithEvents({Verdict::Aborted, kAborted, kWindowClosed}, pc_));
}

KernelList LoadRunHandlers::StartedKernels() const {
  KernelList kernels;
  for (std::size_t i = 0; i < kernelsStarted_; ++i)
    kernels.push_back(CurrentStage().kernels[i].kernel);
  return kernels;
}

std::optional<RunFailure> LoadRunHandlers::LookForHardwareErrors(bool canFail) {
  // A run that failed before any core began, or had none left, has none
  // under test.
  const ErrorWatch::Run run{plan_.mode, part_->ErrorLoad(plan_.mode),
                            stage_ < plan_.stages.size() ? CurrentStage().core : std::nullopt,
                            plan_.around && running_, canFail};
  const ErrorWatch::Tell tell{
      [this](std::uint32_t core, CpuNumbers cpus, const RunFailure& failure) {
        AroundFailed(core, std::move(cpus), failure);
      },
      [this](std::uint32_t core) { rows_.Failed(core); },
      [this] { return ticks::ElapsedMs(timers_.TickCount(), StartTick); }};
  return errors_.Look(errorLog_, pc_, books_, run, tell);
}

void LoadRunHandlers::Ended(const RunEnd& end) {
  TellEnded(errors_.WithEvents(end, pc_));
  if (!errors_.Watched()) return;
  errors_.LookLaterAt(end);
  timers_.LateLookIn(kHardwareErrorLateLookMs);
}

void LoadRunHandlers::TellEnded(const RunEnd& end) {
  std::optional<CoreEnds> cores;
  if (plan_.mode == LoadMode::EveryCpu && !plan_.stages.empty()) {
    cores = rows_.Rows(end, plan_.stages.front(), clocks_, *part_, haltedMs_);
  }
  books_.RunEnded(end, errors_.Watched(), cores);
  view_.ShowEnded(end);
}

void LoadRunHandlers::LookLate(bool tell) {
  const auto end = errors_.TakeLateLook();
  if (!end) return;
  const auto before = errors_.Total();
  // Only a run that held is failed after its end (LateEnd).
  const auto failure = LookForHardwareErrors(end->verdict == Verdict::Finished);
  // Nothing new, or nothing read now: the end stands as it was told.
  if (!errors_.Watched() || errors_.Total() == before) return;
  std::optional<RunFailure> verdict;
  if (failure && end->verdict == Verdict::Finished && plan_.mode == LoadMode::CoreByCore) {
    // The last turn, passed at the end, failed after all.
    verdict = turns_.FailedAfterAll(
        stage_ < plan_.stages.size() ? CurrentStage().core : std::nullopt, *failure);
  }
  const RunEnd late = ErrorWatch::LateEnd(*end, failure, verdict);
  TellEnded(errors_.WithEvents(late, pc_));
  // The window, where it stays, shows the run failed.
  if (late.verdict == end->verdict || !tell) return;
  const std::uint64_t total = ProgressAt(0).totalMs;
  view_.ShowProgress({Progress::State::Error, total, total});
  view_.ShowState(late.state);
  view_.ShowError(late.message);
}

void LoadRunHandlers::FailedOn(std::size_t index) {
  if (plan_.mode == LoadMode::EveryCpu) rows_.FailedOn(CurrentStage(), index);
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
  // What the load had done by then, where it says.
  const std::wstring done = part_->Done(StageNow());
  const std::wstring message = done.empty() ? failure.message : failure.message + L"\n\n" + done;
  Ended({VerdictOf(failure), failure.state, message});
  // Last: the message box waits for the user, with the window behind it
  // already showing how the run ended.
  view_.ShowError(message);
}

}  // namespace run
