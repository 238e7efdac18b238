#pragma once

// What a loading kernel asks of Windows' power management, for as long as
// the load runs.
//
// - The system stays awake: Windows' idle timer counts only user input, not
//   CPU work, so a PC left alone during a long run would otherwise go to
//   sleep mid-run and the load would silently stop. The display may still
//   turn off.
// - No power throttling: Windows 10 and 11 may run a process without a
//   visible window at its lowest clock, and on hybrid CPUs on the efficiency
//   cores only (EcoQoS). The kernel opts out of that; its priority class
//   stays the one the launcher gave it.
//
// Both are best effort: where the system lacks a call, the load runs as
// before and nothing is reported.

#include <windows.h>

namespace power {

class FullPowerWhileLoading {
 public:
  FullPowerWhileLoading();
  FullPowerWhileLoading(const FullPowerWhileLoading&) = delete;
  FullPowerWhileLoading& operator=(const FullPowerWhileLoading&) = delete;
  // The system may sleep again. A kernel killed by Abbruch never gets here;
  // the request belongs to its thread and ends with it.
  ~FullPowerWhileLoading();
};

}  // namespace power
