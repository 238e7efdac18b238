#pragma once

// A load run of the launcher, from Start to its end by Abbruch, time-up or
// failure: the main window's run handlers, written against a small host
// interface so that they run the same with the real window and in the unit
// tests. Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Ticks.h"
#include "clock_watch.h"
#include "compute_watch.h"
#include "core_outcome.h"
#include "hardware_errors.h"
#include "memory_plan.h"
#include "processors.h"
#include "run_failure.h"
#include "run_plan.h"

namespace run {

// A run on every CPU starts its kernels in steps of about this long, one
// kernel at least, so that the window paints and answers in between.
inline constexpr ticks::Tick kStartStepMs = 15;

// Core by core, the load changes: in every kLoadCycleMs of a core's turn,
// its kernels rest for the last kRestMs (they are suspended: the core
// idles), so that the core goes from idle to load and back again and again.
inline constexpr std::uint32_t kLoadCycleMs = 10'000;
inline constexpr std::uint32_t kRestMs = 1'000;

// How a run ended; the launcher's exit code.
enum class Verdict : int {
  Finished = 0,      // "Beendet"; also no run at all
  Aborted = 1,       // "Abgebrochen", or the window closed during the run
  Refused = 2,       // the command line was refused: no run
  ComputeError = 3,  // "Rechenfehler"
  Failed = 4,        // "Fehler"
};

// The end of a run: its verdict, the state shown, and the message that says
// why a run failed, or what a run core by core found (empty for the
// others), as the log keeps it. `note` is what the window says of a run's
// clock without a box: that it fell (in the log's message too); `brief`,
// the part of it that fits the status bar.
struct RunEnd {
  Verdict verdict = Verdict::Finished;
  std::wstring state;
  std::wstring message;
  std::wstring note = {};
  std::wstring brief = {};
};

// The end of a core's turn, core by core: the core and its CPUs, when the
// turn began (ms into the run), the core's own result ("Beendet",
// "Rechenfehler" or "Fehler") and a message with its clock and, for a
// failed core, its failure.
struct CoreEnd {
  std::uint32_t core = 0;
  std::vector<std::uint32_t> cpus;
  std::uint32_t sinceMs = 0;
  std::wstring state;
  std::wstring message;
  // The same as it is kept: the failure, and the clock.
  CoreOutcome outcome = {};
};

// What a run loads, as it began: its mode, its minutes (of each core, core
// by core), how many logical CPUs it loads at a time, and core by core the
// cores it tests in their order.
struct RunShape {
  LoadMode mode = LoadMode::OneOrTwo;
  std::int32_t minutes = 0;
  std::size_t cpus = 0;
  std::vector<std::uint32_t> cores;
  // The vector load in this set, or the memory load's set; nothing: the
  // sieve.
  std::optional<vectorset::Set> vector;
  // Core by core: whether the load changes within each core's turn.
  bool loadChanges = false;
  // The memory load: the bytes it tests.
  std::optional<std::uint64_t> memoryBytes = {};
  // The newest hardware error event at Start; nothing where the System log
  // could not be read.
  std::optional<std::uint64_t> hardwareErrorMark = {};
  // A run core by core that goes on after the PC went down: how the cores
  // before ended, the one cut off among them.
  std::vector<CoreOutcome> done = {};
};

// Core by core, where a run the PC cut off goes on: the stage (of the
// run's plan) to begin with, and how the stages before it ended.
struct Resumption {
  std::size_t firstStage = 0;
  std::vector<CoreOutcome> done;
};

// What the program's taskbar button shows of a run: how much of the whole
// run has passed (all cores together, core by core), and whether anything
// failed. Nothing between runs, and after Beendet and Abbruch.
struct Progress {
  enum class State { None, Normal, Error };
  State state = State::None;
  std::uint64_t doneMs = 0;
  std::uint64_t totalMs = 0;
  bool operator==(const Progress&) const = default;
};

// The memory load, as chosen: the total the user asked for (/speicher:MB),
// or nothing for what is free less the reserve; the set its kernels run in,
// or nothing for the widest each finds.
struct MemoryChoice {
  std::optional<std::uint64_t> megabytes;
  std::optional<vectorset::Set> set = {};
};

// What a run needs of the window and the system.
class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual ticks::Tick TickCount() = 0;
  // The slider's value, the second-CPU check box and the choice of how to load.
  virtual std::int32_t Minutes() = 0;
  virtual bool DualChecked() = 0;
  virtual LoadMode Mode() = 0;
  // The vector load's set when a way to load with it is chosen; nothing:
  // the sieve.
  virtual std::optional<vectorset::Set> Vector() = 0;
  // The memory load when its entry is chosen; nothing: another load.
  virtual std::optional<MemoryChoice> Memory() = 0;
  // What Windows says of the RAM now.
  virtual MemoryStatus MemoryNow() = 0;
  // The record number of the newest hardware error event in the System log
  // (0: none yet); nothing where the log cannot be read.
  virtual std::optional<std::uint64_t> HardwareErrorMark() = 0;
  // The hardware error events after record `mark`, oldest first; nothing
  // where the log cannot be read.
  virtual std::optional<std::vector<hwerrors::Event>> HardwareErrorsAfter(std::uint64_t mark) = 0;
  // Each logical CPU's APIC ID, by its index ("CPU n").
  virtual std::vector<std::uint32_t> ApicIds() = 0;
  // The cores a run core by core tests, in order; empty: every core.
  virtual std::vector<std::uint32_t> CoresToTest() = 0;
  // Core by core: whether the load changes within each core's turn.
  virtual bool LoadChanges() = 0;
  // Core by core: where the run goes on after the PC went down; nothing for
  // a new run.
  virtual std::optional<Resumption> Resume() = 0;
  // This PC's logical CPUs and cores.
  virtual processors::Machine Processors() = 0;
  virtual void ShowState(const std::wstring& text) = 0;
  // Switches the controls between their idle and running states.
  virtual void SetControlsRunning(bool running) = 0;
  virtual void SetTimerOn(bool on) = 0;
  // Starts a kernel as planned, for `minutes`: where it has a CPU, bound
  // to it before it runs its first instruction and ended with the
  // launcher, however the launcher ends. A kernel `held` runs no
  // instruction until RestKernel lets it go on. Says why when it cannot be
  // started.
  virtual std::optional<StartError> StartKernel(const PlannedKernel& kernel, std::int32_t minutes,
                                                bool held) = 0;
  // Switches the timer on or off that calls KernelStarterTimer; switched on,
  // it calls it first as soon as the window has handled what came before.
  virtual void SetKernelStarterOn(bool on) = 0;
  // Ends a kernel and returns once it has ended (or after a short while).
  virtual void TerminateKernel(Kernel kernel) = 0;
  // Suspends a kernel, so that its CPU idles, or lets it go on.
  virtual void RestKernel(Kernel kernel, bool rest) = 0;
  // Calls TimerTimer once more, `ms` from now, besides its every second.
  virtual void TickIn(std::uint32_t ms) = 0;
  // Calls LateLookTimer once, `ms` from now.
  virtual void LateLookIn(std::uint32_t ms) = 0;
  // The exit code of a kernel that has ended; nothing while it runs.
  virtual std::optional<std::uint32_t> KernelExitCode(Kernel kernel) = 0;
  // The CPU time a kernel has used so far, in milliseconds (user and
  // kernel time of its thread); nothing when it cannot be read.
  virtual std::optional<std::uint64_t> KernelCpuTimeMs(Kernel kernel) = 0;
  // What a kernel says of itself: its passes and its core's clock; nothing
  // where it cannot say (a kernel that has none to tell).
  virtual std::optional<KernelProgress> KernelProgressOf(Kernel kernel) = 0;
  // The clock now, for the window while no hint shows ("Takt 4,71 GHz");
  // empty: none.
  virtual void ShowClock(const std::wstring& text) = 0;
  virtual void PlayDoneSound() = 0;
  // Tells the user why a run failed, in a message box of the main window.
  virtual void ShowError(const std::wstring& message) = 0;
  // Tells the user what a run core by core found, in a message box of the
  // main window (after Beendet and its chime).
  virtual void ShowReport(const std::wstring& message) = 0;
  // A run began with its kernels yet to start.
  virtual void RunStarted(const RunShape& shape) = 0;
  // Core by core: stage `stage` of the plan, the test of `core`, began
  // `sinceMs` into the run, on these logical CPUs ("CPU n"), its kernels
  // yet to start.
  virtual void CoreBegan(std::size_t stage, std::uint32_t core,
                         const std::vector<std::uint32_t>& cpus, std::uint32_t sinceMs) = 0;
  // Core by core: a core's turn ended, however it ended.
  virtual void CoreEnded(const CoreEnd& end) = 0;
  // The run goes on `elapsedMs` into it (every second).
  virtual void RunSeen(std::uint32_t elapsedMs) = 0;
  // Shows the run's progress on the taskbar button.
  virtual void ShowProgress(const Progress& progress) = 0;
  // The run ended, however it ended: its state is shown and its controls
  // are idle; a failure's message box comes after this. Once more where
  // the hardware's error events written after the end add to it.
  virtual void RunEnded(const RunEnd& end) = 0;
};

// The state texts of a run.
inline constexpr wchar_t kAborted[] = L"Abgebrochen";
inline constexpr wchar_t kFinished[] = L"Beendet";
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
// set.
std::wstring KernelCommandLine(std::wstring_view kernelPath, std::int32_t minutes,
                               std::optional<vectorset::Set> set = std::nullopt,
                               std::optional<std::uint32_t> megabytes = std::nullopt);

// The folder part of a file's full path, with its trailing separator.
std::wstring DirectoryOf(std::wstring_view path);

// The run's handlers and state, as the main window has them.
class LoadRunHandlers {
 public:
  explicit LoadRunHandlers(RunHost& host) : host_(host) {}

  // Start: the controls switch to running, the countdown begins, the kernels
  // start: one or two at once, the first core's at once, or one per logical
  // CPU in steps by KernelStarterTimer. A kernel that cannot be started
  // fails the run at once.
  void btn_startClick();
  // Starts the next kernels of a run on every CPU, for about kStartStepMs.
  // They wait, bound to their CPUs, until the last one is created; then all
  // go on at once.
  void KernelStarterTimer();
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
  void LateLookTimer();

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
  // Why kernel `index` of the stage, which ended with `exitCode` `elapsedMs`
  // into it, fails its run or its core.
  [[nodiscard]] RunFailure EndedFailure(std::size_t index, std::uint32_t elapsedMs,
                                        std::uint32_t exitCode);
  // The memory load: what it checked, for the message and the log.
  [[nodiscard]] std::wstring MemorySummary() const;
  // Kernel `index` of the stage has still not begun its first pass
  // `elapsedMs` into it.
  [[nodiscard]] RunFailure SetUpFailure(std::size_t index, std::uint32_t elapsedMs) const;
  // Asks the System log for the hardware error events since the last look;
  // the failure of the first that fails the run or the core under test.
  std::optional<RunFailure> LookForHardwareErrors();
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

  RunHost& host_;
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
  // Core by core: the cores that failed so far, each with its failure, and
  // every core's clock.
  std::vector<RunFailure> failedCores_;
  std::vector<CoreClock> coreClocks_;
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
