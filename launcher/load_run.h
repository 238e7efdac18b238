#pragma once

// A load run of the launcher, from Start to its end by Abbruch or time-up:
// the main window's run handlers, written against a small host interface so
// that they run the same with the real window and in the unit tests.
// Portable: no platform headers.

#include <cstdint>
#include <string>
#include <string_view>

#include "Ticks.h"

namespace run {

enum class Kernel { First = 1, Second = 2 };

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
  virtual void StartKernel(Kernel kernel, std::int32_t minutes) = 0;
  virtual void TerminateKernel(Kernel kernel) = 0;
  virtual void PlayDoneSound() = 0;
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

  // Start: the controls switch to running, the countdown begins, the kernels start.
  void btn_startClick();
  // Every second of a run: the countdown, and the end once the time is over.
  void TimerTimer();
  // Abbruch (TimeUp false): the kernels are killed. Time-up (TimeUp true): the
  // sound plays and the kernels are left to end themselves.
  void btn_stopClick();

  // Set by the tick that finds the time over, just before it stops the run.
  bool TimeUp = false;
  ticks::Tick StartTick = 0;

 private:
  RunHost& host_;
};

}  // namespace run
