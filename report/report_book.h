#pragma once

// A run's report page, put together as the run goes: what it loads, each
// core's turn and clock, its end. Fed by the launcher's books; portable: no
// platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report_page.h"
#include "run_log.h"
#include "run_ports.h"
#include "run_record.h"

namespace report {

class Book {
 public:
  // A new run: how it loads as its log's line names it, and when it began
  // (as the page writes it: "17.12.2026 20:03:05"). The PC's facts are kept.
  void Started(const runlog::Entry& entry, std::wstring start);
  // Core by core: a core's turn began `sinceMs` into the run.
  void CoreBegan(std::uint32_t core, const std::vector<std::uint32_t>& cpus, std::uint32_t sinceMs);
  // The clock of the core under test (or of every CPU) `runMs` into the run,
  // nothing while it rests or told none; on every CPU each core's, a line
  // per core.
  void ClocksSeen(std::uint32_t runMs, std::optional<double> ghz,
                  const std::optional<std::vector<run::CoreClockNow>>& cores);
  // A core's turn ended `runMs` into the run, or a core failed around another.
  void CoreEnded(const run::CoreEnd& end, std::uint32_t runMs);
  // What the load told `runMs` into the run: the memory load's coverage and
  // speed, a wrong word as a memory kernel found it.
  void LoadTold(std::uint32_t runMs, const run::LoadNews& news);
  // A hardware error event `runMs` into the run.
  void HardwareEventSeen(std::uint32_t runMs, const run::SeenEvent& event);
  // The run ended `runMs` into it, at `finished` ("17.12.2026 20:05:06"); on
  // every CPU with each core's part of it, whose rows give way to those of
  // an end told before.
  void Ended(const run::RunEnd& end, std::wstring finished, std::uint32_t runMs,
             bool eventsWatched = true,
             const std::optional<std::vector<run::CoreEnd>>& cores = std::nullopt);

  // The page as far as it goes; the PC's facts are the caller's to fill.
  Page page;

 private:
  CoreClocks& SeriesOf(std::uint32_t core);

  // Each core's hardware error events so far, for its row.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> coreEvents_;
  [[nodiscard]] std::uint32_t EventsOf(std::uint32_t core) const;

  bool coreByCore_ = false;
  // On every CPU: a line per core, in place of one of their mean.
  bool everyCpu_ = false;
  std::optional<std::uint32_t> core_;
};

// The page of a run that never ended, from its record: how it loaded, the
// cores it had done, and `message`, what the user is told of it. `pc` gives
// the PC's facts; it has no clock to draw.
Page InterruptedPage(const runrecord::Read& read, const std::wstring& message, const Page& pc);

// How the page names the run's way: "Eine CPU", "Zwei CPUs", "Alle CPUs
// (16)", else the log's field ("Kern für Kern, AVX2: 0-7").
std::wstring WayOf(const runlog::Entry& entry);

// The file name of a run's page, from its start: "2026-12-17 20-03-05.html".
std::wstring FileName(const runlog::LocalTime& start);

// Whether a file of this name opens as a page (".html", ".htm", in any case):
// only such a file is opened from the window.
bool IsPageName(std::wstring_view path);

// A time as the page writes it: "17.12.2026 20:03:05".
std::wstring ShownTime(const runlog::LocalTime& time);

}  // namespace report
