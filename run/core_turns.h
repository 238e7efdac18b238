#pragma once

// The turns of a run core by core: the cores that failed (in their own turn,
// or while they carried the load around another's), the turns passed, each
// core's clock, and what they make of the run: its verdict, its report, and
// where a run cut off by the PC goes on, what the cores before it did.
// Portable: no platform headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "clock_watch.h"
#include "core_outcome.h"
#include "run_failure.h"
#include "run_ports.h"

namespace run {

class CoreTurns {
 public:
  // A new run; where it goes on after the PC went down, with how the cores
  // before ended.
  void Clear(const std::vector<CoreOutcome>& done = {});
  // `core` failed with `failure`: in its own turn, or `around` another's. A
  // core counts once for all its failures around others.
  void Failed(std::uint32_t core, const RunFailure& failure, bool around = false);
  // `core`'s turn passed; its clock over the turn, where its kernels told it.
  void Passed(std::uint32_t core);
  void Clocked(std::uint32_t core, const ClockSummary& clock);
  // The last turn of `core` (none where it is nothing), passed at the end,
  // failed after all with `failure`: the run's verdict with it.
  RunFailure FailedAfterAll(std::optional<std::uint32_t> core, const RunFailure& failure);

  // A turn of `core` on `cpus`, begun `sinceMs` into the run, ended with
  // `failure` or passed, its kernels' clock over it and what its load did:
  // counted, and its end as the books keep it.
  CoreEnd TurnEnded(std::uint32_t core, std::vector<std::uint32_t> cpus, std::uint32_t sinceMs,
                    const std::optional<RunFailure>& failure,
                    const std::optional<ClockSummary>& clock, const std::wstring& figures);
  // `core` failed with `failure` on `cpus` while it carried the load around
  // `underTest`'s turn, `sinceMs` into the run: counted, and its end as the
  // books keep it.
  CoreEnd FailedAround(std::uint32_t core, std::vector<std::uint32_t> cpus, std::uint32_t underTest,
                       std::uint32_t sinceMs, const RunFailure& failure);

  [[nodiscard]] bool AnyFailed() const { return !failed_.empty(); }
  // How many cores (turns, and cores failed around others) the verdict
  // counts so far: those failed, and the turns passed by cores that never
  // failed around another.
  [[nodiscard]] std::size_t Judged() const;
  // With cores failed: the run's failure, with every core's clock where the
  // kernels told them.
  [[nodiscard]] RunFailure Verdict() const;
  // The failed cores so far, as one failure (for the log of an aborted run).
  [[nodiscard]] RunFailure FailedSoFar() const;
  // Every core's clock, as the end of a run that passed reports it after
  // `tested` turns; empty where no kernel told a clock.
  [[nodiscard]] std::wstring PassedReport(std::size_t tested) const;

 private:
  struct Failure {
    std::uint32_t core;
    RunFailure failure;
    bool around;
  };
  [[nodiscard]] std::vector<RunFailure> Failures() const;
  std::vector<Failure> failed_;
  std::vector<std::uint32_t> passed_;
  std::vector<CoreClock> clocks_;
};

}  // namespace run
