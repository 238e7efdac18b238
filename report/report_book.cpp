#include "report_book.h"

#include <algorithm>
#include <utility>

#include "Utils.h"

namespace report {

std::wstring WayOf(const runlog::Entry& entry) {
  if (entry.cores.empty() && std::holds_alternative<run::SieveLoad>(entry.load) && !entry.core) {
    if (entry.everyCpu) return L"Alle CPUs (" + std::to_wstring(entry.cpus) + L")";
    return entry.cpus > 1 ? L"Zwei CPUs" : L"Eine CPU";
  }
  return runlog::CpusField(entry);
}

std::wstring FileName(const runlog::LocalTime& start) {
  return std::to_wstring(start.year) + L"-" + runlog::Digits(start.month, 2) + L"-" +
         runlog::Digits(start.day, 2) + L" " + runlog::Digits(start.hour, 2) + L"-" +
         runlog::Digits(start.minute, 2) + L"-" + runlog::Digits(start.second, 2) + L".html";
}

bool IsPageName(std::wstring_view path) {
  const auto dot = path.find_last_of(L".\\/");
  if (dot == std::wstring_view::npos || path[dot] != L'.') return false;
  const std::wstring extension = utils::AsciiLower(path.substr(dot + 1));
  return extension == L"html" || extension == L"htm";
}

std::wstring ShownTime(const runlog::LocalTime& time) {
  return runlog::Digits(time.day, 2) + L"." + runlog::Digits(time.month, 2) + L"." +
         std::to_wstring(time.year) + L" " + runlog::Digits(time.hour, 2) + L":" +
         runlog::Digits(time.minute, 2) + L":" + runlog::Digits(time.second, 2);
}

void Book::Started(const runlog::Entry& entry, std::wstring start) {
  Page fresh;
  fresh.cpuName = std::move(page.cpuName);
  fresh.logicalCpus = page.logicalCpus;
  fresh.cores = page.cores;
  fresh.ramBytes = page.ramBytes;
  fresh.windows = std::move(page.windows);
  fresh.machine = std::move(page.machine);
  page = std::move(fresh);
  page.way = WayOf(entry);
  page.mode = !entry.cores.empty() ? run::LoadMode::CoreByCore
              : entry.everyCpu     ? run::LoadMode::EveryCpu
                                   : run::LoadMode::OneOrTwo;
  page.load = entry.load;
  page.around = entry.around;
  if (entry.start.year != 0) page.started = entry.start;
  page.note = entry.note;
  page.minutes = entry.minutes;
  page.cpus = entry.cpus;
  page.start = std::move(start);
  coreByCore_ = !entry.cores.empty();
  everyCpu_ = !coreByCore_ && entry.everyCpu;
  core_.reset();
  coreEvents_.clear();
  if (!coreByCore_ && !everyCpu_) page.clocks.push_back({0, {}, std::nullopt, L"Takt"});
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

void Book::ClocksSeen(std::uint32_t runMs, std::optional<double> ghz,
                      const std::optional<std::vector<run::CoreClockNow>>& cores) {
  if (everyCpu_) {
    for (const run::CoreClockNow& core : cores.value_or(std::vector<run::CoreClockNow>{})) {
      SeriesOf(core.core).points.push_back({runMs, core.ghz});
    }
    return;
  }
  if (page.clocks.empty() && !core_) return;
  CoreClocks& series = coreByCore_ && core_ ? SeriesOf(*core_) : page.clocks.front();
  series.points.push_back({runMs, ghz});
}

void Book::CoreEnded(const run::CoreEnd& end, std::uint32_t runMs) {
  CoreRow row{end.core,   end.cpus,     runMs > end.sinceMs ? runMs - end.sinceMs : 0,
              end.state,  std::nullopt, std::nullopt,
              end.figures};
  row.outcome = OutcomeOf(end.verdict);
  row.verdict = end.verdict;
  row.values = end.values;
  if (end.outcome.failure) row.firstError = end.outcome.failure->message;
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
  row.hardwareErrors = EventsOf(end.core);
  page.rows.push_back(std::move(row));
}

void Book::LoadTold(std::uint32_t runMs, const run::LoadNews& news) {
  if (const auto* second = std::get_if<run::MemorySecond>(&news)) {
    page.memory.push_back({runMs, second->coverage, second->gigabytesPerSecond});
  } else if (const auto* word = std::get_if<run::WrongWordFound>(&news)) {
    // The first one found is the one the run failed on.
    if (!page.wrongWord) page.wrongWord = WrongWord{word->expected, word->read, word->where};
  } else if (const auto* counted = std::get_if<run::WrongWordsCounted>(&news)) {
    page.wrongWords = *counted;
    if (!page.wrongWord && !counted->first.empty()) {
      const auto& first = counted->first.front();
      page.wrongWord = WrongWord{
          first.fault.expected, first.fault.read,
          first.where + L", bei " + run::Gigabytes(first.fault.offset, 2) + L" ihres Bereichs"};
    }
  }
}

std::uint32_t Book::EventsOf(std::uint32_t core) const {
  for (const auto& [eventCore, count] : coreEvents_) {
    if (eventCore == core) return count;
  }
  return 0;
}

void Book::HardwareEventSeen(std::uint32_t runMs, const run::SeenEvent& event) {
  page.events.push_back({runrecord::RunTime(runMs), event.what, event.effect, runMs, event});
  const auto& core = event.core;
  if (!core) return;
  auto counted = std::find_if(coreEvents_.begin(), coreEvents_.end(),
                              [&](const auto& entry) { return entry.first == *core; });
  if (counted == coreEvents_.end()) counted = coreEvents_.insert(counted, {*core, 0});
  ++counted->second;
  // A row already there (an event read after its turn) counts it too.
  for (CoreRow& row : page.rows) {
    if (row.core == *core) row.hardwareErrors = counted->second;
  }
}

void Book::Ended(const run::RunEnd& end, std::wstring finished, std::uint32_t runMs,
                 bool eventsWatched, const std::optional<std::vector<run::CoreEnd>>& cores) {
  if (cores) {
    page.rows.clear();
    for (const run::CoreEnd& core : *cores) CoreEnded(core, runMs);
  }
  page.eventsWatched = eventsWatched;
  page.end = std::move(finished);
  page.state = end.state;
  page.outcome = OutcomeOf(end.verdict);
  page.verdict = end.verdict;
  page.message = end.message;
  const bool failed =
      end.verdict == run::Verdict::Failed || end.verdict == run::Verdict::ComputeError;
  if (!coreByCore_ && !everyCpu_ && failed && !page.clocks.empty() &&
      !page.clocks.front().failedAtMs) {
    page.clocks.front().failedAtMs = runMs;
  }
}

Page InterruptedPage(const runrecord::Read& read, const std::wstring& message, const Page& pc) {
  Book book;
  book.page = pc;
  const runlog::Entry entry = runrecord::LogEntry(read);
  book.Started(entry, read.start ? ShownTime(*read.start) : std::wstring());
  // Its record keeps no clock second by second: no line to draw.
  book.page.clocks.clear();
  for (const run::CoreOutcome& outcome : read.done) {
    CoreRow row{outcome.core, {}, 0, outcome.failure ? outcome.failure->state : run::kFinished};
    row.verdict = run::VerdictOf(outcome.failure);
    row.outcome = OutcomeOf(row.verdict);
    if (outcome.failure) row.firstError = outcome.failure->message;
    if (outcome.clock) {
      row.medianGhz = outcome.clock->median;
      row.lowestGhz = outcome.clock->lowest;
    }
    book.page.rows.push_back(std::move(row));
  }
  if (read.seenMs) {
    book.page.end = L"nicht erlebt, zuletzt gesehen nach " + runrecord::RunTime(*read.seenMs);
  }
  if (read.core) {
    // How far the core under test got, from its record.
    CoreRow cut{*read.core, read.coreCpus, 0, runrecord::kInterrupted};
    if (read.seenMs && read.coreSinceMs && *read.seenMs > *read.coreSinceMs) {
      cut.underLoadMs = *read.seenMs - *read.coreSinceMs;
    }
    cut.outcome = Outcome::Failed;
    cut.verdict = run::Verdict::Failed;
    book.page.cutOff = std::move(cut);
  }
  if (read.mode) book.page.mode = *read.mode;
  book.page.loadChanges = read.loadChanges;
  book.page.interrupted = true;
  book.page.verdict = run::Verdict::Failed;
  book.page.state = runrecord::kInterrupted;
  book.page.outcome = Outcome::Failed;
  book.page.message = message;
  book.page.eventsNote = L"Nicht gelesen: Das Programm erlebte das Ende des Laufs nicht.";
  return book.page;
}

}  // namespace report
