#include "report_book.h"

#include <utility>

namespace report {

namespace {

std::wstring TwoDigits(int value) { return (value < 10 ? L"0" : L"") + std::to_wstring(value); }

}  // namespace

std::wstring WayOf(const runlog::Entry& entry) {
  if (entry.cores.empty() && !entry.vector && !entry.memoryBytes && !entry.core) {
    if (entry.everyCpu) return L"Alle CPUs (" + std::to_wstring(entry.cpus) + L")";
    return entry.cpus > 1 ? L"Zwei CPUs" : L"Eine CPU";
  }
  return runlog::CpusField(entry);
}

std::wstring FileName(const runlog::LocalTime& start) {
  return std::to_wstring(start.year) + L"-" + TwoDigits(start.month) + L"-" + TwoDigits(start.day) +
         L" " + TwoDigits(start.hour) + L"-" + TwoDigits(start.minute) + L"-" +
         TwoDigits(start.second) + L".html";
}

std::wstring ShownTime(const runlog::LocalTime& time) {
  return TwoDigits(time.day) + L"." + TwoDigits(time.month) + L"." + std::to_wstring(time.year) +
         L" " + TwoDigits(time.hour) + L":" + TwoDigits(time.minute) + L":" +
         TwoDigits(time.second);
}

void Book::Started(const runlog::Entry& entry, std::wstring start) {
  Page fresh;
  fresh.cpuName = std::move(page.cpuName);
  fresh.logicalCpus = page.logicalCpus;
  fresh.cores = page.cores;
  fresh.ramBytes = page.ramBytes;
  fresh.windows = std::move(page.windows);
  page = std::move(fresh);
  page.way = WayOf(entry);
  page.minutes = entry.minutes;
  page.cpus = entry.cpus;
  page.start = std::move(start);
  coreByCore_ = !entry.cores.empty();
  core_.reset();
  if (!coreByCore_) {
    page.clocks.push_back(
        {0, {}, std::nullopt, entry.everyCpu ? L"Mittel aller CPUs" : std::wstring(L"Takt")});
  }
}

CoreClocks& Book::SeriesOf(std::uint32_t core) {
  for (CoreClocks& series : page.clocks) {
    if (series.core == core) return series;
  }
  return page.clocks.emplace_back(CoreClocks{core, {}, std::nullopt});
}

void Book::CoreBegan(std::uint32_t core, const std::vector<std::uint32_t>& /*cpus*/,
                     std::uint32_t sinceMs) {
  core_ = core;
  // A gap from where its series left off: the other cores' turns.
  CoreClocks& series = SeriesOf(core);
  if (!series.points.empty()) series.points.push_back({sinceMs, std::nullopt});
}

void Book::ClockSeen(std::uint32_t runMs, std::optional<double> ghz) {
  if (page.clocks.empty() && !core_) return;
  CoreClocks& series = coreByCore_ && core_ ? SeriesOf(*core_) : page.clocks.front();
  series.points.push_back({runMs, ghz});
}

void Book::CoreEnded(const run::CoreEnd& end, std::uint32_t runMs) {
  CoreRow row{end.core,   end.cpus,     runMs > end.sinceMs ? runMs - end.sinceMs : 0,
              end.state,  std::nullopt, std::nullopt,
              end.figures};
  if (end.outcome.clock) {
    row.medianGhz = end.outcome.clock->median;
    row.lowestGhz = end.outcome.clock->lowest;
  }
  if (end.outcome.failure) {
    row.firstErrorMs = runMs;
    CoreClocks& series = SeriesOf(end.core);
    if (!series.failedAtMs) series.failedAtMs = runMs;
  }
  // A core failed around another carries no load figures of its own.
  if (end.outcome.around) row.underLoadMs = 0;
  page.rows.push_back(std::move(row));
}

void Book::Ended(const run::RunEnd& end, std::wstring finished, std::uint32_t runMs) {
  page.end = std::move(finished);
  page.state = end.state;
  page.message = end.message;
  const bool failed =
      end.verdict == run::Verdict::Failed || end.verdict == run::Verdict::ComputeError;
  if (!coreByCore_ && failed && !page.clocks.empty() && !page.clocks.front().failedAtMs) {
    page.clocks.front().failedAtMs = runMs;
  }
}

}  // namespace report
