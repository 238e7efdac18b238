#pragma once

// The kernel's main window: never shown, it owns the 3-second timer and runs
// the whole load from its creation handler. The load is the program's: the
// sieve in vorlak1.exe and vorlak2.exe, the vector load in vorlakv.exe.

#include <cstdint>
#include <optional>

#include "form.h"
#include "load.h"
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
  // The time-out check, every TimerIntervalMs while the load runs.
  void TimerTimer();

  static constexpr UINT TimerIntervalMs = 3000;

  ui::Timer Timer;
  std::int32_t Minutes = 0;
  ticks::Tick StartTick = 0;

 private:
  load::Load& load_;  // not owned
  std::optional<load::RunClock> clock_;
};

// A kernel program's whole life: the application set up, the form made,
// which runs `load` to its end, and the exit code that tells how it went.
int RunKernelProgram(load::Load& load);
