#pragma once

// A load run of the launcher, from Start to its end by Abbruch, time-up or
// failure: the main window's run handlers, written against a small host
// interface so that they run the same with the real window and in the unit
// tests. Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Ticks.h"
#include "run_failure.h"

namespace run {

enum class Kernel { First = 1, Second = 2 };

// The kernel's program file, beside the launcher's own.
std::wstring_view KernelFile(Kernel kernel);

// What a run needs of the window and the system.
class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual ticks::Tick TickCount() = 0;
  // The slider's value and the second-CPU check box.
  virtual std::int32_t Minutes() = 0;
  virtual bool DualChecked() = 0;
  virtual void ShowState(const std::wstring& text) = 0;
  // Switches the controls between their idle and running states.
  virtual void SetControlsRunning(bool running) = 0;
  virtual void SetTimerOn(bool on) = 0;
  // Starts a kernel; says why when it cannot be started.
  virtual std::optional<StartError> StartKernel(Kernel kernel, std::int32_t minutes) = 0;
  virtual void TerminateKernel(Kernel kernel) = 0;
  // The exit code of a kernel that has ended; nothing while it runs.
  virtual std::optional<std::uint32_t> KernelExitCode(Kernel kernel) = 0;
  virtual void PlayDoneSound() = 0;
  // Tells the user why a run failed, in a message box of the main window.
  virtual void ShowError(const std::wstring& message) = 0;
};

// The state texts of a run.
inline constexpr wchar_t kAborted[] = L"Abgebrochen";
inline constexpr wchar_t kFinished[] = L"Beendet";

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
  // start. A kernel that cannot be started fails the run at once.
  void btn_startClick();
  // Every second of a run: the countdown, the kernels watched, and the end
  // once the time is over.
  void TimerTimer();
  // Abbruch (TimeUp false): the kernels are killed. Time-up (TimeUp true): the
  // sound plays and the kernels are left to end themselves.
  void btn_stopClick();
  // The system goes to sleep, and wakes up again (WM_POWERBROADCAST). The
  // load stops while the PC sleeps, so a run that slept fails.
  void FormSuspend();
  void FormResume();

  // Set by the tick that finds the time over, just before it stops the run.
  bool TimeUp = false;
  ticks::Tick StartTick = 0;

 private:
  // Ends the run as failed: the kernels of this run are killed, the timer
  // stops, no sound; the state and the message say why.
  void Fail(const RunFailure& failure);
  // The kernels this run started: kernel 1, then kernel 2.
  [[nodiscard]] std::span<const Kernel> StartedKernels() const;

  RunHost& host_;
  bool running_ = false;
  std::size_t kernelsStarted_ = 0;
  // The system went to sleep during this run.
  bool slept_ = false;
};

}  // namespace run
