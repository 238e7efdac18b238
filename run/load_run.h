#pragma once

// A load run of the launcher, from Start to its end by Abbruch, time-up or
// failure: the main window's run handlers, the stage loop written against
// the ports of run_ports.h so that it runs the same with the real window and
// in the unit tests. What differs by load is the load's part (load_part.h);
// the turns core by core, the load around, the load changes, the watch of
// the hardware's errors and the rows per core have files of their own.
// Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>

#include "Ticks.h"
#include "clock_watch.h"
#include "compute_watch.h"
#include "core_rows.h"
#include "core_turns.h"
#include "countdown.h"
#include "error_watch.h"
#include "kernel_trades.h"
#include "kernel_watch.h"
#include "load_around.h"
#include "load_changes.h"
#include "load_part.h"
#include "run_failure.h"
#include "run_plan.h"
#include "run_ports.h"

namespace run {

// A run on every CPU starts its kernels in steps of about this long, one
// kernel at least, so that the window paints and answers in between.
inline constexpr ticks::Tick kStartStepMs = 15;

// Why a run whose window was closed counts as aborted.
inline constexpr wchar_t kWindowClosed[] = L"Das Fenster wurde während des Laufs geschlossen.";

// The run's handlers and state, as the main window has them.
class LoadRunHandlers {
 public:
  explicit LoadRunHandlers(const RunPorts& ports)
      : choices_(ports.choices),
        pc_(ports.pc),
        timers_(ports.timers),
        kernels_(ports.kernels),
        errorLog_(ports.errorLog),
        view_(ports.view),
        books_(ports.books) {}

  // Start: the controls switch to running, the countdown begins, the kernels
  // start: one or two at once, the first core's at once, or one per logical
  // CPU in steps by StartMoreKernels. A kernel that cannot be started
  // fails the run at once.
  void btn_startClick();
  // Starts the next kernels of a run on every CPU, for about kStartStepMs.
  // They wait, bound to their CPUs, until the last one is created; then all
  // go on at once.
  void StartMoreKernels();
  // Every second of a run: the countdown, the kernels watched (still there,
  // and still computing), every kHardwareErrorLookMs and at the end the
  // hardware's error events, and the end once the time is over. Core by core,
  // the time is each core's: when it is over, or when a kernel of the core
  // fails, the core's kernels end and the next core's start in the same
  // tick; the run ends after the last core, failed if any core failed.
  void TimerTimer();
  // Abbruch (TimeUp false): the kernels are killed. Time-up (TimeUp true): the
  // sound plays and the kernels are left to end themselves (core by core,
  // the last core's have already been ended).
  void btn_stopClick();
  // The system goes to sleep, and wakes up again (WM_POWERBROADCAST). The
  // load stops while the PC sleeps, so a run that slept fails.
  void FormSuspend();
  void FormResume();
  // The window is being closed (WM_DESTROY): a run still going ends as
  // aborted. Its kernels are left as closing the window leaves them.
  void FormDestroy();
  // A few seconds after a run that read the System log ended: Windows may
  // write a hardware error of the run's last seconds only then. A new
  // event ends the run once more, with it counted; one that fails the run
  // turns its Beendet into Fehler. A new Start or the window's close takes
  // this look at once.
  void LookLateForHardwareErrors() { LookLate(true); }

  // Set by the tick that finds the time over, just before it stops the run.
  bool TimeUp = false;
  ticks::Tick StartTick = 0;

 private:
  // However a run ends: it no longer counts down nor starts kernels.
  void Halt();
  // Ends the run as failed: the kernels of this run are killed, the timer
  // stops, no sound; the state and the message say why.
  void Fail(const RunFailure& failure);
  // Begins stage `index` of the plan at `tick`: its kernels start at once,
  // or in steps on every CPU.
  void BeginStage(std::size_t index, ticks::Tick tick);
  // Starts the stage's next kernel, held or not; false when it could not be
  // started and the run failed.
  bool StartNextKernel(bool held);
  // Core by core: the core under test is done, failed with `failure` or
  // passed: its kernels end, and the next core begins or the run ends.
  void EndCore(const std::optional<RunFailure>& failure);
  // A core other than the one under test failed with `failure` while it
  // carried load in bursts on `cpus`: it counts among the failed cores, and
  // the books keep a line of it.
  void AroundFailed(std::uint32_t core, CpuNumbers cpus, const RunFailure& failure);
  // Ends every kernel the current stage started, those around included.
  void TerminateStage();
  // What fails a run fails only the core under test core by core: the run
  // goes on with the next core.
  void FailOrEndCore(const RunFailure& failure);
  // Core by core, after the last core: Beendet, or the failed cores' end.
  void EndRunCoreByCore();
  [[nodiscard]] const Stage& CurrentStage() const { return plan_.stages[stage_]; }
  // The run's progress `stageMs` into the current stage: normal, or an
  // error's once a core has failed.
  [[nodiscard]] Progress ProgressAt(std::uint32_t stageMs) const {
    return ProgressOf(turns_.AnyFailed(), stage_, plan_.stages.size(), minutes_, stageMs);
  }
  // The end of a run that ran its time (Beendet): its clock's note and
  // what its load did.
  [[nodiscard]] RunEnd FinishedEnd() const;
  // Reads what the stage's kernels say of themselves, at `stageMs` into
  // the stage, for their clock, their load and the compute watch.
  KernelsTold ReadProgress(const KernelList& kernels, std::uint32_t stageMs);
  // Whether a kernel that ended, a kernel around that failed or held, a
  // kernel that stopped or a hardware error failed the run or the core at
  // this tick, `stageMs` into the stage (`over`: past its time); told.
  bool FailedAtTick(const KernelReadings& readings, const KernelsTold& passes,
                    std::uint32_t stageMs, bool over);
  // The kernels the current stage started, in the order it started them.
  [[nodiscard]] KernelList StartedKernels() const;
  // The hardware's error events since the last look: the failure of the
  // first that fails the run or the core under test; after a run that did
  // not end Beendet (`canFail` false), only counted.
  std::optional<RunFailure> LookForHardwareErrors(bool canFail = true);
  // The run ended: its end is told, and where the System log was read, the
  // late look is asked for.
  void Ended(const RunEnd& end);
  // The late look, if one is due. Where it fails the run and `tell`, the
  // window shows so, with a message box; else only the books learn it.
  void LookLate(bool tell);
  // Tells the books and the window how the run ended.
  void TellEnded(const RunEnd& end);
  // On every CPU: the core of kernel `index` of the stage fails the run.
  void FailedOn(std::size_t index);
  // The time into the stage now, as the load's part reads it.
  [[nodiscard]] LoadPart::StageClock StageNow() const {
    return [this] { return ticks::ElapsedMs(timers_.TickCount(), stageTick_); };
  }

  // Not owned: the ports live as long as the handlers.
  Choices& choices_;
  Pc& pc_;
  Timers& timers_;
  Kernels& kernels_;
  ErrorLog& errorLog_;
  View& view_;
  Books& books_;
  bool running_ = false;
  RunPlan plan_;
  // What differs by load, chosen once at Start from the plan.
  std::unique_ptr<LoadPart> part_ = PartOf(RunPlan{});
  std::size_t stage_ = 0;
  // When the current stage began; a run of one stage began at StartTick.
  ticks::Tick stageTick_ = 0;
  std::size_t kernelsStarted_ = 0;
  std::int32_t minutes_ = 0;
  // The system went to sleep during this run.
  bool slept_ = false;
  // Whether this stage's kernels still compute, and their clock.
  ComputeWatch watch_;
  ClockWatch clocks_;
  CoreTurns turns_;
  LoadAround around_;
  CoreRows rows_;
  ErrorWatch errors_;
  // When the run stopped, ms into its stage: its speed is told as of then,
  // also where its end is told again after the late look.
  std::uint32_t haltedMs_ = 0;
  // Core by core: whether the load changes, and its kernels resting.
  bool loadChanges_ = false;
  LoadChanges changes_;
  KernelTrades trades_;
};

}  // namespace run
