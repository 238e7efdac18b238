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
#include "compute_watch.h"
#include "processors.h"
#include "run_failure.h"

namespace run {

// A kernel of a run, by its number in the order the run starts them. A run
// of one or two kernels starts First (vorlak1.exe) and Second
// (vorlak2.exe); a run on every CPU starts one kernel per logical CPU,
// numbered from 1, each of them vorlak1.exe.
enum class Kernel : std::uint32_t { First = 1, Second = 2 };
constexpr Kernel NumberedKernel(std::size_t number) { return static_cast<Kernel>(number); }
constexpr std::size_t NumberOf(Kernel kernel) { return static_cast<std::size_t>(kernel); }

// The program file of a kernel of a run of one or two, beside the launcher's own.
std::wstring_view KernelFile(Kernel kernel);
// The program file every kernel of a run on every CPU is started from.
inline constexpr wchar_t kEveryCpuKernelFile[] = L"vorlak1.exe";

// A run on every CPU starts its kernels in steps of about this long, one
// kernel at least, so that the window paints and answers in between.
inline constexpr ticks::Tick kStartStepMs = 15;

// How a run ended; the launcher's exit code.
enum class Verdict : int {
  Finished = 0,      // "Beendet"; also no run at all
  Aborted = 1,       // "Abgebrochen", or the window closed during the run
  Refused = 2,       // the command line was refused: no run
  ComputeError = 3,  // "Rechenfehler"
  Failed = 4,        // "Fehler"
};

// The end of a run: its verdict, the state shown, and for a failed run the
// message that says why (empty for the others).
struct RunEnd {
  Verdict verdict = Verdict::Finished;
  std::wstring state;
  std::wstring message;
};

// What a run needs of the window and the system.
class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual ticks::Tick TickCount() = 0;
  // The slider's value, the second-CPU check box and the every-CPU check box.
  virtual std::int32_t Minutes() = 0;
  virtual bool DualChecked() = 0;
  virtual bool AllCpusChecked() = 0;
  // This PC's logical CPUs and cores.
  virtual processors::Machine Processors() = 0;
  virtual void ShowState(const std::wstring& text) = 0;
  // Switches the controls between their idle and running states.
  virtual void SetControlsRunning(bool running) = 0;
  virtual void SetTimerOn(bool on) = 0;
  // Starts a kernel; says why when it cannot be started.
  virtual std::optional<StartError> StartKernel(Kernel kernel, std::int32_t minutes) = 0;
  // Starts `kernel` of a run on every CPU from kEveryCpuKernelFile, bound to
  // `cpu` before it runs its first instruction and ended with the launcher,
  // however the launcher ends; says why when it cannot be started.
  virtual std::optional<StartError> StartKernelOn(Kernel kernel, const processors::LogicalCpu& cpu,
                                                  std::int32_t minutes) = 0;
  // Switches the timer on or off that calls KernelStarterTimer.
  virtual void SetKernelStarterOn(bool on) = 0;
  virtual void TerminateKernel(Kernel kernel) = 0;
  // The exit code of a kernel that has ended; nothing while it runs.
  virtual std::optional<std::uint32_t> KernelExitCode(Kernel kernel) = 0;
  // The CPU time a kernel has used so far, in milliseconds (user and
  // kernel time of its thread); nothing when it cannot be read.
  virtual std::optional<std::uint64_t> KernelCpuTimeMs(Kernel kernel) = 0;
  virtual void PlayDoneSound() = 0;
  // Tells the user why a run failed, in a message box of the main window.
  virtual void ShowError(const std::wstring& message) = 0;
  // A run began with its kernels yet to start: its minutes and how many
  // logical CPUs it loads, every one of the PC's when `everyCpu`.
  virtual void RunStarted(std::int32_t minutes, std::size_t cpus, bool everyCpu) = 0;
  // The run ended, however it ended: its state is shown and its controls
  // are idle; a failure's message box comes after this.
  virtual void RunEnded(const RunEnd& end) = 0;
};

// The state texts of a run.
inline constexpr wchar_t kAborted[] = L"Abgebrochen";
inline constexpr wchar_t kFinished[] = L"Beendet";
// Why a run whose window was closed counts as aborted.
inline constexpr wchar_t kWindowClosed[] = L"Das Fenster wurde während des Laufs geschlossen.";

// Whole seconds left of a run of `minutes` after `elapsedMs`; negative once
// the time is over.
std::int32_t RemainingSeconds(std::int32_t minutes, std::uint32_t elapsedMs);

// The command line of a kernel: its full path quoted, so that blanks in it
// do not split it, then "-" and the minutes.
std::wstring KernelCommandLine(std::wstring_view kernelPath, std::int32_t minutes);

// The folder part of a file's full path, with its trailing separator.
std::wstring DirectoryOf(std::wstring_view path);

// The run's handlers and state, as the main window has them.
class LoadRunHandlers {
 public:
  explicit LoadRunHandlers(RunHost& host) : host_(host) {}

  // Start: the controls switch to running, the countdown begins, the kernels
  // start: one or two at once, or one per logical CPU in steps by
  // KernelStarterTimer. A kernel that cannot be started fails the run at once.
  void btn_startClick();
  // Starts the next kernels of a run on every CPU, for about kStartStepMs.
  void KernelStarterTimer();
  // Every second of a run: the countdown, the kernels watched (still there,
  // and still computing), and the end once the time is over.
  void TimerTimer();
  // Abbruch (TimeUp false): the kernels are killed. Time-up (TimeUp true): the
  // sound plays and the kernels are left to end themselves.
  void btn_stopClick();
  // The system goes to sleep, and wakes up again (WM_POWERBROADCAST). The
  // load stops while the PC sleeps, so a run that slept fails.
  void FormSuspend();
  void FormResume();
  // The window is being closed (WM_DESTROY): a run still going ends as
  // aborted. Its kernels are left as closing the window leaves them.
  void FormDestroy();

  // Set by the tick that finds the time over, just before it stops the run.
  bool TimeUp = false;
  ticks::Tick StartTick = 0;

 private:
  // However a run ends: it no longer counts down nor starts kernels.
  void Halt();
  // Ends the run as failed: the kernels of this run are killed, the timer
  // stops, no sound; the state and the message say why.
  void Fail(const RunFailure& failure);
  // The kernels this run started, in the order it started them.
  [[nodiscard]] std::vector<Kernel> StartedKernels() const;
  // A kernel of this run (from 0) as the messages name it: its file, and
  // in a run on every CPU the CPU it was bound to.
  [[nodiscard]] std::wstring_view FileOf(std::size_t index) const;
  [[nodiscard]] std::optional<processors::LogicalCpu> CpuOf(std::size_t index) const;

  RunHost& host_;
  bool running_ = false;
  std::size_t kernelsStarted_ = 0;
  // A run on every CPU, and the CPUs to bind its kernels to, kernel 1 first.
  bool everyCpu_ = false;
  std::vector<processors::LogicalCpu> cpus_;
  std::int32_t minutes_ = 0;
  // The system went to sleep during this run.
  bool slept_ = false;
  // Whether this run's kernels still compute.
  ComputeWatch watch_;
};

}  // namespace run
