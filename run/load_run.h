#pragma once

// A load run of the launcher, from Start to its end by Abbruch, time-up or
// failure: the main window's run handlers, written against the ports of
// run_ports.h so that they run the same with the real window and in the
// unit tests. Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Ticks.h"
#include "clock_watch.h"
#include "compute_watch.h"
#include "core_outcome.h"
#include "fft_watch.h"
#include "hardware_errors.h"
#include "memory_plan.h"
#include "processors.h"
#include "run_failure.h"
#include "run_plan.h"
#include "run_ports.h"

namespace run {

// A run on every CPU starts its kernels in steps of about this long, one
// kernel at least, so that the window paints and answers in between.
inline constexpr ticks::Tick kStartStepMs = 15;

// Core by core, the load changes: in every kLoadCycleMs of a core's turn,
// its kernels rest for the last kRestMs (they are suspended: the core
// idles), so that the core goes from idle to load and back again and again.
inline constexpr std::uint32_t kLoadCycleMs = 10'000;
inline constexpr std::uint32_t kRestMs = 1'000;

// The state texts of a run.
inline constexpr wchar_t kAborted[] = L"Abgebrochen";
inline constexpr wchar_t kFinished[] = L"Beendet";
// On every CPU, a core that held while the run failed elsewhere.
inline constexpr wchar_t kHeldWhileOthersFailed[] = L"ohne Fehler";
// Why a run whose window was closed counts as aborted.
inline constexpr wchar_t kWindowClosed[] = L"Das Fenster wurde während des Laufs geschlossen.";

// The clock now, as the window shows it during a run: "Takt 4,71 GHz", on
// every CPU "Takt 4,52 GHz (Mittel aller CPUs)".
std::wstring ClockNow(double ghz, bool everyCpu);

// Whole seconds left of a run of `minutes` after `elapsedMs`; negative once
// the time is over.
std::int32_t RemainingSeconds(std::int32_t minutes, std::uint32_t elapsedMs);

// The countdown of the state panel: minutes and seconds ("05:59"), and core
// by core the core under test in front ("Kern 3: 05:59").
std::wstring Countdown(std::int32_t seconds, const std::optional<std::uint32_t>& core = {});

// The command line of a kernel: its full path quoted, so that blanks in it
// do not split it, then "-" and the minutes, for the memory kernel the
// megabytes of its slice, for the vector kernel and the memory kernel its
// set, and last for a kernel in bursts "stoesse".
std::wstring KernelCommandLine(std::wstring_view kernelPath, std::int32_t minutes,
                               std::optional<vectorset::Set> set = std::nullopt,
                               std::optional<std::uint32_t> megabytes = std::nullopt,
                               bool bursts = false);

// The folder part of a file's full path, with its trailing separator.
std::wstring DirectoryOf(std::wstring_view path);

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
  void LookLateForHardwareErrors();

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
  // Core by core with the load around: starts a kernel in bursts on each
  // CPU of every other core; false when one could not be started and the
  // run failed.
  bool StartAround();
  // Watches the kernels in bursts `elapsedMs` into the core's turn: one that
  // ended or computed wrong fails the core it ran on, and the turn goes on;
  // one held fails the run as a held kernel of the core under test does
  // (then true).
  bool WatchAround(std::uint32_t elapsedMs, std::int32_t minutes);
  // A core other than the one under test failed with `failure` while it
  // carried load in bursts on `cpus`: it counts among the failed cores, and
  // the books keep a line of it.
  void AroundFailed(std::uint32_t core, std::vector<std::uint32_t> cpus, const RunFailure& failure);
  // Counts `failure` of `core`: in its own turn, or `around` another's. A
  // core counts once for all its failures around others.
  void AddFailedCore(std::uint32_t core, const RunFailure& failure, bool around = false);
  // How many cores (turns, and cores failed around others) the verdict
  // counts so far: those failed, and the turns passed by cores that never
  // failed around another.
  [[nodiscard]] std::size_t CoresJudged() const;
  // Ends every kernel the current stage started, those around included.
  void TerminateStage();
  // What fails a run fails only the core under test core by core: the run
  // goes on with the next core.
  void FailOrEndCore(const RunFailure& failure);
  // Core by core, after the last core: Beendet, or the failed cores' end.
  void EndRunCoreByCore();
  // Core by core, with cores failed: the run's failure, with every core's
  // clock where the kernels told them.
  [[nodiscard]] RunFailure CoreByCoreVerdict() const;
  [[nodiscard]] const Stage& CurrentStage() const { return plan_.stages[stage_]; }
  // The run's progress `stageMs` into the current stage: normal, or an
  // error's once a core has failed.
  [[nodiscard]] Progress ProgressAt(std::uint32_t stageMs) const;
  // The end of a run that ran its time (Beendet): its clock's note and
  // message.
  [[nodiscard]] RunEnd FinishedEnd() const;
  // Reads what the stage's kernels say of themselves, at `elapsedMs` into
  // the stage: their clocks, what the memory load checked, and for the
  // compute watch their passes and whether they still set up.
  std::vector<std::optional<KernelProgress>> ReadProgress(const std::vector<Kernel>& kernels,
                                                          std::uint32_t elapsedMs);
  // Core by core with load changes: the kernels rest or load as the
  // core's turn is `stageMs` in; returns the milliseconds until the next
  // change.
  std::uint32_t ChangeLoad(std::uint32_t stageMs);
  // The kernels the current stage started, in the order it started them.
  [[nodiscard]] std::vector<Kernel> StartedKernels() const;
  // A kernel of the current stage (from 0), as the messages name it.
  [[nodiscard]] const PlannedKernel& KernelOf(std::size_t index) const;
  // Why `kernel` of the stage, which ended with `exitCode` `elapsedMs`
  // into it, fails its run or its core.
  [[nodiscard]] RunFailure EndedFailure(const PlannedKernel& kernel, std::uint32_t elapsedMs,
                                        std::uint32_t exitCode);
  // The memory load: what it checked, for the message and the log.
  [[nodiscard]] std::wstring MemorySummary() const;
  // Kernel `index` of the stage has still not begun its first pass
  // `elapsedMs` into it.
  [[nodiscard]] RunFailure SetUpFailure(std::size_t index, std::uint32_t elapsedMs) const;
  // Asks the System log for the hardware error events since the last look;
  // the failure of the first that fails the run or the core under test.
  // After a run that did not end Beendet (`canFail` false), what they did
  // to it is only to be counted.
  std::optional<RunFailure> LookForHardwareErrors(bool canFail = true);
  // The run's end as the log and the tooltip keep it: with what the
  // hardware reported, where it reported anything or could not be watched.
  [[nodiscard]] RunEnd WithHardwareErrors(RunEnd end) const;
  // The run ended: its end is told, and where the System log was read, the
  // late look is asked for.
  void Ended(const RunEnd& end);
  // The late look, if one is due. Where it fails the run and `tell`, the
  // window shows so, with a message box; else only the books learn it.
  void LookLate(bool tell);
  // The end once more, with `failure` found after it.
  [[nodiscard]] RunEnd LateEnd(const RunEnd& end, const std::optional<RunFailure>& failure);

  // Tells the books and the window how the run ended.
  void TellEnded(const RunEnd& end);

  // On every CPU: the kernels of the stage by the core they run on (the
  // first `kernels` of them), in the order of the plan.
  struct CoreKernels {
    std::uint32_t core = 0;
    std::vector<std::size_t> kernels;
    std::vector<std::uint32_t> cpus;
  };
  [[nodiscard]] std::vector<CoreKernels> KernelsByCore(std::size_t kernels) const;
  // On every CPU: each core's part of the run that ended with `end`.
  [[nodiscard]] std::vector<CoreEnd> CoresOf(const RunEnd& end) const;
  // On every CPU: the core the kernel `index` of the stage runs on fails the run.
  void FailedOn(std::size_t index);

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
  MemoryWatch memory_;
  // The FFT load: the lengths and errors of the run, and of the stage.
  FftWatch fft_;
  FftWatch fftStage_;
  // Core by core: the cores that failed so far, each with its failure (and
  // its number, and whether it failed around another), the cores of the
  // turns passed, and every core's clock.
  std::vector<RunFailure> failedCores_;
  std::vector<std::uint32_t> failedCoreNumbers_;
  std::vector<bool> failedAround_;
  std::vector<std::uint32_t> passedTurns_;
  // Core by core with the load around: the kernels in bursts started in
  // this stage, which of them ended or failed, and whether they compute.
  std::size_t aroundStarted_ = 0;
  std::vector<bool> aroundEnded_;
  ComputeWatch aroundWatch_;
  std::vector<CoreClock> coreClocks_;
  // On every CPU: the core whose kernel, or whose hardware error, failed the run.
  std::optional<std::uint32_t> failedCore_;
  // When the run stopped, ms into its stage: its speed is told as of then,
  // also where its end is told again after the late look.
  std::uint32_t haltedMs_ = 0;
  // Core by core: whether the load changes, and whether the kernels rest
  // now, since when (ms into the stage).
  bool loadChanges_ = false;
  bool resting_ = false;
  std::uint32_t restSinceMs_ = 0;
  // The hardware error events: whether the System log could be read all
  // along, the events since Start, when it was last asked (ms into the run).
  bool errorsWatched_ = false;
  hwerrors::Tally errors_;
  std::uint32_t errorsAskedMs_ = 0;
  std::vector<std::uint32_t> apicIds_;
  // The end of the run whose late look is due, as told before the hardware's
  // errors were added to it.
  std::optional<RunEnd> lateLookOf_;
};

// How often a run asks the System log for hardware error events, and how
// long after its end it asks once more (before /beenden's close after the
// chime).
inline constexpr std::uint32_t kHardwareErrorLookMs = 5'000;
inline constexpr std::uint32_t kHardwareErrorLateLookMs = 3'000;

// How long a kernel may take to set up before its first pass (the memory
// load commits and locks its slice, which may have Windows page other
// programs out first); longer, or still at the run's end, fails the run.
inline constexpr std::uint32_t kSetUpBoundMs = 60'000;

}  // namespace run
