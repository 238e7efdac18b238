#pragma once

// What a run needs of the world outside its handlers, split by role into
// ports, each implemented by the part of the program that owns that role
// (the kernel processes, the books, the System log's reader, the window)
// and faked on its own in the unit tests; and the values that cross them.
// Portable: no platform headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ticks.h"
#include "clock_watch.h"
#include "core_outcome.h"
#include "countdown.h"
#include "hardware_errors.h"
#include "kernel_progress.h"
#include "load_figures.h"
#include "load_news.h"
#include "memory_plan.h"
#include "processors.h"
#include "run_failure.h"
#include "run_load.h"
#include "run_plan.h"

namespace run {

// How a run ended; the launcher's exit code.
enum class Verdict : int {
  Finished = 0,      // "Beendet"; also no run at all
  Aborted = 1,       // "Abgebrochen", or the window closed during the run
  Refused = 2,       // the command line was refused: no run
  ComputeError = 3,  // "Rechenfehler"
  Failed = 4,        // "Fehler"
};

// The verdict of a run or a core that failed with `failure`, or held.
inline Verdict VerdictOf(const std::optional<RunFailure>& failure) {
  if (!failure) return Verdict::Finished;
  return failure->state == kComputeError ? Verdict::ComputeError : Verdict::Failed;
}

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
  // What the load did, as the message says it: "14,3 GFLOP/s je CPU, Längen
  // 512 und 1K (L1), 16K und 32K (L2), 64K (L3), 256K (RAM), größter
  // Rundungsfehler 0,031"; empty for the sieve.
  std::wstring figures = {};
  // The same as numbers, with every load's checked passes a second.
  Figures values = {};
  // How it ended, as a value: Finished where it held (on every CPU also
  // while the run failed elsewhere).
  Verdict verdict = Verdict::Finished;
};

// A hardware error event as the run saw it: in its words ("WHEA 19 auf CPU
// 10 (Kern 5), MCA-Bank 1"), its event ID, the logical CPU and the core it
// names where the PC has them, and what it did to the run ("Kern 5
// fehlerhaft", "Lauf fehlerhaft", or "gezählt" where it failed nothing).
struct SeenEvent {
  std::wstring what;
  std::uint32_t eventId = 0;
  std::optional<std::uint32_t> cpu = {};
  std::optional<std::uint32_t> core = {};
  std::wstring effect = {};
  bool failed = false;
};

// On every CPU, a core's clock at a tick: the mean of the latest readings
// of its kernels; nothing while they told none.
struct CoreClockNow {
  std::uint32_t core = 0;
  std::optional<double> ghz;
  bool operator==(const CoreClockNow&) const = default;
};

// What a run loads, as it began: its mode, its minutes (of each core, core
// by core), how many logical CPUs it loads at a time, core by core the cores
// it tests in their order, and its load as planned.
struct RunShape {
  LoadMode mode = LoadMode::OneOrTwo;
  std::int32_t minutes = 0;
  std::size_t cpus = 0;
  std::vector<std::uint32_t> cores;
  Load load = SieveLoad{};
  // Core by core: whether the load changes within each core's turn.
  bool loadChanges = false;
  // The newest hardware error event at Start; nothing where the System log
  // could not be read.
  std::optional<std::uint64_t> hardwareErrorMark = {};
  // A run core by core that goes on after the PC went down: how the cores
  // before ended, the one cut off among them.
  std::vector<CoreOutcome> done = {};
  // Core by core: the other cores loaded in bursts around the one under test.
  bool around = false;
};

// The shape of a run of `plan`, `minutes` each stage, core by core with or
// without load changes; the rest is the run's to add.
RunShape ShapeOf(const RunPlan& plan, std::int32_t minutes, bool loadChanges);

// Core by core, where a run the PC cut off goes on: the stage (of the
// run's plan) to begin with, and how the stages before it ended.
struct Resumption {
  std::size_t firstStage = 0;
  std::vector<CoreOutcome> done;
};

// What the user chose for the run: in the window, on the command line, or
// for a run that goes on, what the run cut off had chosen.
class Choices {
 public:
  virtual ~Choices() = default;
  // The slider's value, the second-CPU check box and the way to load.
  virtual std::int32_t Minutes() = 0;
  virtual bool DualChecked() = 0;
  virtual LoadMode Mode() = 0;
  // The load chosen with the way, in the set this PC gets (the memory
  // load's as the user chose it, its size too).
  virtual Load ChosenLoad() = 0;
  // The cores a run core by core tests, in order; empty: every core.
  virtual std::vector<std::uint32_t> CoresToTest() = 0;
  // Core by core: whether the load changes within each core's turn.
  virtual bool LoadChanges() = 0;
  // Core by core: whether the other cores carry the load in bursts.
  virtual bool LoadAround() = 0;
  // Core by core: where the run goes on after the PC went down; nothing for
  // a new run.
  virtual std::optional<Resumption> Resume() = 0;
};

// The PC the run loads.
class Pc {
 public:
  virtual ~Pc() = default;
  // Its logical CPUs, cores and last-level cache.
  virtual processors::Machine Processors() = 0;
  // What Windows says of the RAM now.
  virtual MemoryStatus RamNow() = 0;
  // Each logical CPU's APIC ID, by its index ("CPU n").
  virtual std::vector<std::uint32_t> ApicIds() = 0;
};

// The clock and the timers that call the run's handlers.
class Timers {
 public:
  virtual ~Timers() = default;
  virtual ticks::Tick TickCount() = 0;
  // Switches on or off the timer that calls TimerTimer every second.
  virtual void SetTimerOn(bool on) = 0;
  // Switches on or off the timer that calls StartMoreKernels; switched on,
  // it calls it first as soon as the window has handled what came before.
  virtual void SetKernelStarterOn(bool on) = 0;
  // Calls TimerTimer once more, `ms` from now, besides its every second.
  virtual void TickIn(std::uint32_t ms) = 0;
  // Calls LookLateForHardwareErrors once, `ms` from now.
  virtual void LateLookIn(std::uint32_t ms) = 0;
};

// The kernel processes of the runs.
class Kernels {
 public:
  virtual ~Kernels() = default;
  // Starts a kernel as planned, for `minutes`: where it has a CPU, bound
  // to it before it runs its first instruction and ended with the
  // launcher, however the launcher ends. A kernel `held` runs no
  // instruction until Rest lets it go on. Says why when it cannot be
  // started.
  virtual std::optional<StartError> Start(const PlannedKernel& kernel, std::int32_t minutes,
                                          bool held) = 0;
  // Ends a kernel and returns once it has ended (or after a short while).
  virtual void Terminate(Kernel kernel) = 0;
  // Suspends a kernel, so that its CPU idles, or lets it go on.
  virtual void Rest(Kernel kernel, bool rest) = 0;
  // Moves a running kernel to `cpu`, its work going on there.
  virtual void Rebind(Kernel kernel, const processors::LogicalCpu& cpu) = 0;
  // The exit code of a kernel that has ended; nothing while it runs.
  virtual std::optional<std::uint32_t> ExitCode(Kernel kernel) = 0;
  // The CPU time a kernel has used so far, in milliseconds (user and
  // kernel time of its thread); nothing when it cannot be read.
  virtual std::optional<std::uint64_t> CpuTimeMs(Kernel kernel) = 0;
  // What a kernel says of itself: whether it still sets up, its passes,
  // its core's clock, what the memory load checked; nothing where it cannot
  // say (a kernel that has none to tell).
  virtual std::optional<KernelProgress> ProgressOf(Kernel kernel) = 0;
};

// The hardware's error events in the System log.
class ErrorLog {
 public:
  virtual ~ErrorLog() = default;
  // The record number of the newest hardware error event (0: none yet);
  // nothing where the log cannot be read.
  virtual std::optional<std::uint64_t> Newest() = 0;
  // The hardware error events after record `mark`, oldest first; nothing
  // where the log cannot be read.
  virtual std::optional<std::vector<hwerrors::Event>> After(std::uint64_t mark) = 0;
};

// What the window shows of a run.
class View {
 public:
  virtual ~View() = default;
  // A run began: what the window said of the last run goes.
  virtual void ShowStarted() = 0;
  // The run's state in the state panel: the countdown, then how it ended.
  virtual void ShowState(const std::wstring& text) = 0;
  // Switches the controls between their idle and running states.
  virtual void SetControlsRunning(bool running) = 0;
  // The clock now, or what the memory load checked, while no hint shows
  // ("Takt 4,71 GHz"); empty: none.
  virtual void ShowClock(const std::wstring& text) = 0;
  // The run's progress on the taskbar button.
  virtual void ShowProgress(const Progress& progress) = 0;
  virtual void PlayDoneSound() = 0;
  // The run ended, however it ended (once more where the hardware's error
  // events written after the end add to it): what needs no box, and the
  // verdict the program ends with.
  virtual void ShowEnded(const RunEnd& end) = 0;
  // Tells the user why a run failed, in a message box of the main window.
  virtual void ShowError(const std::wstring& message) = 0;
  // Tells the user what a run core by core found, in a message box of the
  // main window (after Beendet and its chime).
  virtual void ShowReport(const std::wstring& message) = 0;
};

// The books the launcher keeps of its runs: the log, and the record of the
// run in progress.
class Books {
 public:
  virtual ~Books() = default;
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
  // The clock of the core under test (on every CPU, their mean) `elapsedMs`
  // into the run, every second, nothing while its kernels rest or told
  // none; on every CPU also each core's.
  virtual void ClocksSeen(std::uint32_t elapsedMs, std::optional<double> ghz,
                          const std::optional<std::vector<CoreClockNow>>& cores) = 0;
  // What the load told `elapsedMs` into the run beyond what every load has
  // (the memory load's coverage each second, a wrong word).
  virtual void LoadTold(std::uint32_t elapsedMs, const LoadNews& news) = 0;
  // A hardware error event read `elapsedMs` into the run.
  virtual void HardwareEventSeen(std::uint32_t elapsedMs, const SeenEvent& event) = 0;
  // The run ended, however it ended; once more where the hardware's error
  // events written after the end add to it. `eventsWatched`: whether the
  // System log could be read all along. On every CPU, each core's part of
  // it (its CPUs, its result, its clock and figures), for the report; no
  // line of the log.
  virtual void RunEnded(const RunEnd& end, bool eventsWatched,
                        const std::optional<std::vector<CoreEnd>>& cores) = 0;
};

using CoreClocksNow = std::vector<CoreClockNow>;
using CoreEnds = std::vector<CoreEnd>;

// Of kernels that were started, at a tick: each one's exit code (nothing
// while it runs) and the CPU time it used (nothing where it cannot be read).
struct KernelReadings {
  std::vector<std::optional<std::uint32_t>> exitCodes;
  std::vector<std::optional<std::uint64_t>> cpuTimes;
};
KernelReadings ReadKernels(Kernels& kernels, const KernelList& started);

// The ports a run's handlers take.
struct RunPorts {
  Choices& choices;
  Pc& pc;
  Timers& timers;
  Kernels& kernels;
  ErrorLog& errorLog;
  View& view;
  Books& books;
};

}  // namespace run
