#pragma once

// The kernel's main window: never shown, it owns the 3-second timer and runs
// the whole load from its creation handler.

#include <cstdint>
#include <optional>

#include "form.h"
#include "load.h"
#include "timer.h"

class TMainForm : public ui::Form {
 public:
  TMainForm();

  // Checks the command line and runs the load; every way out of it asks the
  // application to end.
  void FormCreate();
  // Sieve passes until the application is asked to end.
  void RunLoad();
  // One round of the load loop: a pass, then the pending events.
  void LoadStep();
  // One unit of work; the table it builds is thrown away.
  void SievePass();
  // The time-out check, every TimerIntervalMs while the load runs.
  void TimerTimer();

  static constexpr UINT TimerIntervalMs = 3000;

  ui::Timer Timer;
  std::int32_t Minutes = 0;
  ticks::Tick StartTick = 0;
  // Passes run so far; read by the loop-rate benchmark.
  std::uint64_t PassCount = 0;

 private:
  std::optional<load::RunClock> clock_;
};
