#pragma once

// The watch of the hardware's error events through a run: its mark at
// Start, a look every kHardwareErrorLookMs and at the end, what each event
// did (failed the run, the core under test, a core around it, or was
// counted), the run's end with what the hardware reported, and the late look
// a few seconds after the end, where Windows may write an event of the run's
// last seconds only then. Portable: no platform headers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hardware_errors.h"
#include "run_failure.h"
#include "run_plan.h"
#include "run_ports.h"

namespace run {

// How often a run asks the System log for hardware error events, and how
// long after its end it asks once more (before /beenden's close after the
// chime).
inline constexpr std::uint32_t kHardwareErrorLookMs = 5'000;
inline constexpr std::uint32_t kHardwareErrorLateLookMs = 3'000;

class ErrorWatch {
 public:
  // A run begins: the newest event now is its mark; nothing where the
  // System log cannot be read.
  std::optional<std::uint64_t> Begin(ErrorLog& log, Pc& pc);
  // Whether the System log could be read all along.
  [[nodiscard]] bool Watched() const { return watched_; }
  // Whether a look is due `runMs` into the run: every kHardwareErrorLookMs,
  // and at the end of the run's time (`over`).
  bool Due(std::uint32_t runMs, bool over);

  // What a look is for: the run's mode and what its load's events fail, the
  // core under test core by core, and the load around it while the run goes
  // on. After a run that did not end Beendet (`canFail` false) an event
  // fails nothing: it is counted.
  struct Run {
    LoadMode mode = LoadMode::OneOrTwo;
    hwerrors::Load load = hwerrors::Load::Cpus;
    std::optional<std::uint32_t> underTest;
    bool around = false;
    bool canFail = true;
  };
  // What a look tells the run: a core around the one under test failed, the
  // core of an event that failed the run on every CPU, the time into the run
  // now.
  struct Tell {
    std::function<void(std::uint32_t core, CpuNumbers cpus, const RunFailure&)> aroundFailed;
    std::function<void(std::uint32_t core)> failedOn;
    std::function<std::uint32_t()> runMs;
  };
  // Asks the System log for the events since the last look; the books learn
  // each. The failure of the first that fails the run or the core under test.
  std::optional<RunFailure> Look(ErrorLog& log, Pc& pc, Books& books, const Run& run,
                                 const Tell& tell);

  // The run's end as the log and the tooltip keep it: with what the
  // hardware reported, where it reported anything or could not be watched.
  [[nodiscard]] RunEnd WithEvents(RunEnd end, Pc& pc) const;
  [[nodiscard]] std::uint64_t Total() const { return errors_.Total(); }

  // The end of the run whose late look is due, as told before the
  // hardware's errors were added to it; taken once.
  void LookLaterAt(const RunEnd& end) { lateLookOf_ = end; }
  std::optional<RunEnd> TakeLateLook();

  // A late look's end: `end` once more, with `failure` found after it; core
  // by core `verdict` is the run's with it counted on the core under test.
  static RunEnd LateEnd(const RunEnd& end, const std::optional<RunFailure>& failure,
                        const std::optional<RunFailure>& verdict);

 private:
  bool watched_ = false;
  hwerrors::Tally errors_;
  std::uint32_t askedMs_ = 0;
  std::vector<std::uint32_t> apicIds_;
  std::optional<RunEnd> lateLookOf_;
};

}  // namespace run
