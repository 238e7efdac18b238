#include "core_turns.h"

#include <algorithm>

namespace run {

void CoreTurns::Clear(const std::vector<CoreOutcome>& done) {
  failed_.clear();
  passed_.clear();
  clocks_.clear();
  for (const CoreOutcome& outcome : done) {
    if (outcome.failure) {
      Failed(outcome.core, *outcome.failure, outcome.around);
    } else if (!outcome.around) {
      Passed(outcome.core);
    }
    if (outcome.clock) Clocked(outcome.core, *outcome.clock);
  }
}

void CoreTurns::Failed(std::uint32_t core, const RunFailure& failure, bool around) {
  for (Failure& known : failed_) {
    if (!around || known.core != core || !known.around) continue;
    known.failure.message += L"\n" + failure.message;
    if (failure.state == kComputeError) known.failure.state = kComputeError;
    return;
  }
  failed_.push_back({core, failure, around});
}

void CoreTurns::Passed(std::uint32_t core) { passed_.push_back(core); }

void CoreTurns::Clocked(std::uint32_t core, const ClockSummary& clock) {
  clocks_.push_back({core, clock});
}

RunFailure CoreTurns::FailedAfterAll(std::optional<std::uint32_t> core, const RunFailure& failure) {
  // A failure counted for no core the PC has, where none was under test.
  constexpr std::uint32_t kNoCore = 0xFFFFFFFFU;
  if (core) {
    const auto last = std::find(passed_.rbegin(), passed_.rend(), *core);
    if (last != passed_.rend()) passed_.erase(std::next(last).base());
  }
  Failed(core.value_or(kNoCore), failure);
  return Verdict();
}

CoreEnd CoreTurns::TurnEnded(std::uint32_t core, std::vector<std::uint32_t> cpus,
                             std::uint32_t sinceMs, const std::optional<RunFailure>& failure,
                             const std::optional<ClockSummary>& clock,
                             const std::wstring& figures) {
  if (failure) {
    Failed(core, *failure);
  } else {
    Passed(core);
  }
  CoreEnd end{
      core, std::move(cpus), sinceMs, failure ? failure->state : std::wstring(kFinished), {}};
  end.outcome = {core, failure, clock};
  end.verdict = VerdictOf(failure);
  end.figures = figures;
  if (clock) {
    Clocked(core, *clock);
    end.message = L"Takt " + Ghz(clock->median) + L" (Median), niedrigster " + Ghz(clock->lowest);
  }
  if (!figures.empty()) end.message += (end.message.empty() ? L"" : L", ") + figures;
  if (failure) end.message += (end.message.empty() ? L"" : L". ") + failure->message;
  return end;
}

CoreEnd CoreTurns::FailedAround(std::uint32_t core, std::vector<std::uint32_t> cpus,
                                std::uint32_t underTest, std::uint32_t sinceMs,
                                const RunFailure& failure) {
  RunFailure failed = failure;
  failed.message = L"Kern " + std::to_wstring(core) + L", Last ringsum beim Test von Kern " +
                   std::to_wstring(underTest) + L": " + failure.message;
  Failed(core, failed, true);
  CoreEnd end{core, std::move(cpus), sinceMs, failed.state, failed.message};
  end.outcome = {core, failed, std::nullopt, true};
  end.verdict = VerdictOf(failed);
  return end;
}

std::size_t CoreTurns::Judged() const {
  std::size_t judged = failed_.size();
  for (const std::uint32_t core : passed_) {
    const bool failedAround = std::any_of(failed_.begin(), failed_.end(), [&](const Failure& f) {
      return f.around && f.core == core;
    });
    if (!failedAround) ++judged;
  }
  return judged;
}

std::vector<RunFailure> CoreTurns::Failures() const {
  std::vector<RunFailure> failures;
  for (const Failure& failure : failed_) failures.push_back(failure.failure);
  return failures;
}

RunFailure CoreTurns::Verdict() const {
  RunFailure verdict = CoreByCoreFailure(Failures(), Judged());
  if (const auto report = CoreClockReport(clocks_); !report.empty()) {
    verdict.message += L"\n\n" + report;
  }
  return verdict;
}

RunFailure CoreTurns::FailedSoFar() const { return CoreByCoreFailure(Failures(), Judged()); }

std::wstring CoreTurns::PassedReport(std::size_t tested) const {
  const auto report = CoreClockReport(clocks_);
  return report.empty() ? std::wstring() : CoreByCorePassed(tested) + L"\n\n" + report;
}

}  // namespace run
