#include "error_watch.h"

#include <utility>

namespace run {

namespace {

// What a hardware error event that failed nothing did to the run.
constexpr wchar_t kEventCounted[] = L"gezählt";

}  // namespace

std::optional<std::uint64_t> ErrorWatch::Begin(ErrorLog& log, Pc& pc) {
  errors_ = {};
  askedMs_ = 0;
  const auto mark = log.Newest();
  watched_ = mark.has_value();
  if (mark) errors_.Mark(*mark);
  apicIds_ = watched_ ? pc.ApicIds() : std::vector<std::uint32_t>{};
  return mark;
}

bool ErrorWatch::Due(std::uint32_t runMs, bool over) {
  if (!watched_ || (!over && runMs - askedMs_ < kHardwareErrorLookMs)) return false;
  askedMs_ = runMs;
  return true;
}

std::optional<RunFailure> ErrorWatch::Look(ErrorLog& log, Pc& pc, Books& books, const Run& run,
                                           const Tell& tell) {
  const auto events = log.After(errors_.Newest());
  if (!events) {
    // Never "no errors" where nothing was read.
    watched_ = false;
    return std::nullopt;
  }
  const auto machine = pc.Processors();
  const bool coreByCore = run.mode == LoadMode::CoreByCore;
  std::optional<RunFailure> failure;
  for (const hwerrors::Event& event : *events) {
    if (event.recordId <= errors_.Newest()) continue;
    errors_.Add(event);
    const auto cpu =
        event.apicId ? hwerrors::CpuOfApic(machine, apicIds_, *event.apicId) : std::nullopt;
    std::wstring effect = kEventCounted;
    bool failed = false;
    if (!failure && hwerrors::Fails(event, run.load, cpu, run.underTest)) {
      failure = hwerrors::EventFailure(event, cpu, coreByCore);
      if (run.canFail) {
        effect = coreByCore && run.underTest
                     ? L"Kern " + std::to_wstring(*run.underTest) + L" fehlerhaft"
                     : L"Lauf fehlerhaft";
        if (run.mode == LoadMode::EveryCpu && cpu) tell.failedOn(cpu->core.value_or(cpu->index));
        failed = true;
      }
    } else if (run.around && run.underTest && cpu && cpu->core && *cpu->core != *run.underTest &&
               hwerrors::Fails(event, run.load, cpu, cpu->core)) {
      // A core loaded around the one under test fails as its kernel would.
      tell.aroundFailed(*cpu->core, {cpu->index}, hwerrors::EventFailure(event, cpu, false));
      effect = L"Kern " + std::to_wstring(*cpu->core) + L" fehlerhaft";
      failed = true;
    }
    books.HardwareEventSeen(tell.runMs(), {hwerrors::Named(event, cpu), event.eventId,
                                           cpu ? std::optional(cpu->index) : std::nullopt,
                                           cpu ? cpu->core : std::nullopt, effect, failed});
  }
  return failure;
}

RunEnd ErrorWatch::WithEvents(RunEnd end, Pc& pc) const {
  if (watched_ && errors_.Total() == 0) return end;
  const std::wstring said = hwerrors::Summary(errors_, watched_, pc.Processors(), apicIds_) + L".";
  end.message += (end.message.empty() ? L"" : L" ") + said;
  end.note += (end.note.empty() ? L"" : L" ") + said;
  return end;
}

std::optional<RunEnd> ErrorWatch::TakeLateLook() {
  return std::exchange(lateLookOf_, std::nullopt);
}

RunEnd ErrorWatch::LateEnd(const RunEnd& end, const std::optional<RunFailure>& failure,
                           const std::optional<RunFailure>& verdict) {
  const std::wstring lead =
      L"Nachtrag " + std::to_wstring(kHardwareErrorLateLookMs / 1000) + L" s nach dem Ende: ";
  // Only a run that held is failed after its end; the others stay as they
  // ended, with the new events counted.
  if (!failure || end.verdict != Verdict::Finished) {
    RunEnd late = end;
    late.message = lead + L"Windows meldete weitere Hardwarefehler." +
                   (end.message.empty() ? L"" : L" " + end.message);
    return late;
  }
  if (verdict)
    return {Verdict::Failed, verdict->state, lead + verdict->message, end.note, end.brief};
  return {Verdict::Failed, failure->state,
          lead + failure->message + (end.message.empty() ? L"" : L"\n\n" + end.message), end.note,
          end.brief};
}

}  // namespace run
