#pragma once

// The kernel's main window: never shown, it owns the 3-second timer and runs
// the whole load from its creation handler. The load is the program's: the
// sieve in vorlak1.exe and vorlak2.exe, the vector load in vorlakv.exe, the
// memory load in vorlakm.exe.
// Started by a launcher that handed it a channel, it also tells the
// launcher its passes and, once a second, its core's clock.

#include <cstdint>
#include <optional>

#include "KernelChannel.h"
#include "bursts.h"
#include "form.h"
#include "load.h"
#include "shared_memory.h"
#include "timer.h"

class TMainForm : public ui::Form {
 public:
  // `load` outlives the form.
  explicit TMainForm(load::Load& load);

  // Checks the command line and runs the load; every way out of it asks the
  // application to end, with the exit code that tells how it went.
  void FormCreate();
  // Checked sieve passes until the time is up or a pass goes wrong.
  void RunLoad();
  // One round of the load loop: a pass, then the pending events. False when
  // the pass computed a wrong table.
  bool LoadStep();
  // One pass of the program's load, checked: false when it computed wrong.
  bool SievePass();
  // In bursts, at the end of a busy phase: rests until the next, the
  // timers still running.
  void RestWhileDue();
  // The time-out check, every TimerIntervalMs while the load runs.
  void TimerTimer();
  // Reads the core's clock and tells it through the channel, every
  // ClockIntervalMs while the load runs with one.
  void ClockTimerTimer();

  static constexpr UINT TimerIntervalMs = 3000;
  static constexpr UINT ClockIntervalMs = 1000;

  ui::Timer Timer;
  ui::Timer ClockTimer;
  std::int32_t Minutes = 0;
  ticks::Tick StartTick = 0;

 private:
  // The channel its launcher handed it, where there is one.
  void OpenChannel();

  load::Load& load_;  // not owned
  std::optional<load::RunClock> clock_;
  // The load in bursts, where its arguments ask for them.
  std::optional<load::Bursts> bursts_;
  std::optional<ui::SharedMemory> channelMemory_;
  kernel::Channel* channel_ = nullptr;  // in channelMemory_; we don't own it
  std::uint64_t passes_ = 0;
};

// A kernel program's whole life: the application set up, the form made,
// which runs `load` to its end, and the exit code that tells how it went.
int RunKernelProgram(load::Load& load);
