#pragma once

// How one core's turn ended, core by core: passed or failed, and its clock.
// A run that goes on after the PC went down starts from those of the cores
// before. Portable: no platform headers.

#include <cstdint>
#include <optional>

#include "clock_watch.h"
#include "run_failure.h"

namespace run {

struct CoreOutcome {
  std::uint32_t core = 0;
  std::optional<RunFailure> failure;  // nothing: it passed
  std::optional<ClockSummary> clock;  // its median and lowest, where read
  // Failed while it carried the load around another core under test: not
  // a turn of its own.
  bool around = false;
};

}  // namespace run
