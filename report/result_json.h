#pragma once

// A run's result as a JSON file for scripts and management tools that
// collect results from many PCs, or compare a PC's runs: the same book as
// the page (report_page.h), as values where the page has German texts.
// Its fields are documented in docs/results.md and by the schema beside it.
// Portable: no platform headers.

#include <string>
#include <string_view>

#include "report_page.h"
#include "run_log.h"

namespace report {

// What the result's "format" and "version" say.
inline constexpr std::string_view kResultFormat = "calorix3-ergebnis";
inline constexpr int kResultVersion = 1;

// The run's verdict as the result names it: "passed", "failed",
// "wrong-result", "aborted", or "interrupted" for a run the program never
// saw end.
std::string_view VerdictName(run::Verdict verdict, bool interrupted = false);

// The result of the run `page` describes, UTF-8, indented.
std::string ResultJson(const Page& page);

// The result's file name beside the page's: "2026-12-17 20-03-05.json".
std::wstring ResultFileName(const runlog::LocalTime& start);

}  // namespace report
