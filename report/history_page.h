#pragma once

// The history of the runs on this PC as one page (Verlauf.html in the
// folder of reports): every run newest first, its date, note, way and
// load, verdict, and a cell per core (green passed, red failed with what
// failed it as the cell's title, grey not tested), so that a tuner sees
// which core failed under which note. Made from the results (result_json.h)
// in the folder, whoever wrote them: a file that is missing or is no result
// of ours is skipped and named. Self-contained as the report is; every
// text escaped. Portable: no platform headers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report_page.h"

namespace report {

// A result in the folder: its file's name, and its text; nothing where it
// could not be read (a report page without its result, as older runs
// left them, or a file gone). `page`: whether its report page is there too.
struct ResultFile {
  std::wstring name;
  std::optional<std::string> text;
  bool page = false;
};

// A core of a past run, as the history shows it.
struct PastCore {
  std::uint32_t core = 0;
  Outcome outcome = Outcome::Held;  // an interrupted core's as a failed one's
  std::wstring title;               // "Kern 3: Rechenfehler: …"
};

// A past run, as read from its result.
struct PastRun {
  std::wstring file;
  bool page = false;
  std::optional<runlog::LocalTime> started;
  std::wstring note;
  std::wstring way;  // "Kern für Kern, AVX2, 2 Minuten"
  std::wstring state;
  Outcome outcome = Outcome::Held;
  std::size_t machineCores = 0;
  std::vector<PastCore> cores;
};

// A result's text as the history reads it; nothing where it is not a
// result of ours (broken, another format or a newer version).
std::optional<PastRun> ReadResult(std::string_view text);

// The history page of the results `files`, UTF-8.
std::string HistoryHtml(const std::vector<ResultFile>& files);

// The file name of the history in the folder of reports.
inline constexpr wchar_t kHistoryFile[] = L"Verlauf.html";

}  // namespace report
