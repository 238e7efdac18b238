#include "history_page.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>

#include "WideText.h"
#include "json_read.h"
#include "report_book.h"
#include "result_json.h"

namespace report {

namespace {

std::wstring TextOf(const json::Value& object, std::string_view key) {
  const json::Value* value = object.Find(key);
  return value != nullptr ? value->Text().value_or(L"") : std::wstring();
}

std::optional<double> NumberOf(const json::Value& object, std::string_view key) {
  const json::Value* value = object.Find(key);
  return value != nullptr ? value->Number() : std::nullopt;
}

// A whole number from 0 to `most`; nothing for any other value.
std::optional<std::uint32_t> CountOf(const json::Value& object, std::string_view key,
                                     double most = 4096) {
  const auto number = NumberOf(object, key);
  if (!number || *number < 0 || *number > most || *number != static_cast<std::uint32_t>(*number)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*number);
}

Outcome OutcomeOfName(std::wstring_view verdict) {
  if (verdict == L"passed") return Outcome::Held;
  if (verdict == L"aborted") return Outcome::Aborted;
  return Outcome::Failed;
}

// Minutes since 1 January 1970, in UTC, for the order newest first.
std::int64_t UtcMinutes(const runlog::LocalTime& time) {
  // Days from the civil date (Howard Hinnant's algorithm).
  const int year = time.month <= 2 ? time.year - 1 : time.year;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (time.month + (time.month > 2 ? -3 : 9)) + 2) / 5 + time.day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = std::int64_t{era} * 146097 + dayOfEra - 719468;
  return days * 1440 + time.hour * 60 + time.minute - time.offsetMinutes;
}

std::string Cell(const PastCore* core) {
  if (core == nullptr) return "<td class=\"kern nicht\" title=\"nicht geprüft\"></td>";
  const char* mark = core->outcome == Outcome::Held     ? "&#10003;"
                     : core->outcome == Outcome::Failed ? "&#10007;"
                                                        : "&#8211;";
  const std::string kind = core->outcome == Outcome::Held     ? "gut"
                           : core->outcome == Outcome::Failed ? "fehler"
                                                              : "nicht";
  return "<td class=\"kern " + kind + "\" title=\"" + Escaped(core->title) + "\">" + mark + "</td>";
}

}  // namespace

std::optional<PastRun> ReadResult(std::string_view text) {
  const auto read = json::Parse(text);
  if (!read || TextOf(*read, "format") != L"calorix3-ergebnis" ||
      NumberOf(*read, "version") != kResultVersion) {
    return std::nullopt;
  }
  const std::wstring verdict = TextOf(*read, "verdict");
  if (verdict.empty()) return std::nullopt;
  PastRun run;
  run.started = runlog::ReadIsoTime(TextOf(*read, "started"));
  run.note = TextOf(*read, "note");
  run.way = TextOf(*read, "wayShown");
  if (const auto minutes = CountOf(*read, "minutes", 60 * 4096)) {
    run.way += (run.way.empty() ? L"" : L", ") + std::to_wstring(*minutes) +
               (*minutes == 1 ? L" Minute" : L" Minuten");
  }
  run.state = TextOf(*read, "state");
  run.outcome = OutcomeOfName(verdict);
  if (const json::Value* machine = read->Find("machine")) {
    run.machineCores = CountOf(*machine, "cores").value_or(0);
  }
  if (const json::Value* cores = read->Find("cores"); cores != nullptr && cores->Array()) {
    for (const json::Value& entry : *cores->Array()) {
      const auto core = CountOf(entry, "core");
      if (!core) continue;
      PastCore past{*core, OutcomeOfName(TextOf(entry, "verdict")), {}};
      past.title = L"Kern " + std::to_wstring(*core) + L": " + TextOf(entry, "state");
      if (const json::Value* error = entry.Find("firstError")) {
        if (const std::wstring message = TextOf(*error, "message"); !message.empty()) {
          past.title += L": " + message;
        }
      }
      run.cores.push_back(std::move(past));
    }
  }
  return run;
}

std::string HistoryHtml(const std::vector<ResultFile>& files) {
  std::vector<PastRun> runs;
  std::vector<std::wstring> skipped;
  for (const ResultFile& file : files) {
    if (!file.text) {
      skipped.push_back(file.name + L" (fehlt)");
      continue;
    }
    auto run = ReadResult(*file.text);
    if (!run) {
      skipped.push_back(file.name + L" (kein lesbares Ergebnis)");
      continue;
    }
    run->file = file.name;
    run->page = file.page;
    runs.push_back(std::move(*run));
  }
  // Newest first; those without a start at the end, by their names.
  std::sort(runs.begin(), runs.end(), [](const PastRun& a, const PastRun& b) {
    const auto key = [](const PastRun& run) {
      return std::tuple(run.started.has_value(), run.started ? UtcMinutes(*run.started) : 0,
                        run.started ? run.started->second : 0);
    };
    if (key(a) != key(b)) return key(a) > key(b);
    return a.file > b.file;
  });
  std::uint32_t cores = 0;
  for (const PastRun& run : runs) {
    cores = std::max<std::uint32_t>(cores, static_cast<std::uint32_t>(run.machineCores));
    for (const PastCore& core : run.cores) cores = std::max(cores, core.core + 1);
  }

  std::string html =
      "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
      "<title>Calorix III: Verlauf</title><style>"
      "body{font-family:'Segoe UI',Arial,sans-serif;font-size:10pt;color:#222;margin:12px}"
      "h1{font-size:16pt;margin:0 0 6px}"
      "table{border-collapse:collapse}th,td{border:1px solid #bbb;padding:2px 6px;"
      "text-align:left;vertical-align:top}th{background:#f2f2f2}"
      ".ok{color:#0a6b1f;font-weight:bold}.bad{color:#b00000;font-weight:bold}"
      ".neutral{font-weight:bold}"
      "td.kern{text-align:center;min-width:14px;padding:2px 3px}"
      "td.gut{background:#bfe5c6}td.fehler{background:#f4b6b6}td.nicht{background:#ddd}"
      "</style></head><body>\n<h1>Calorix III: Verlauf</h1>\n";
  html += "<p>" + std::to_string(runs.size()) + (runs.size() == 1 ? " Lauf" : " Läufe") +
          " auf diesem PC, der neueste zuerst.</p>\n";
  if (runs.empty()) {
    html += "<p>Noch keine Ergebnisse.</p>\n";
  } else {
    html += "<table id=\"laeufe\"><tr><th>Beginn</th><th>Notiz</th><th>Art</th><th>Ergebnis</th>";
    for (std::uint32_t core = 0; core < cores; ++core) {
      html += "<th title=\"Kern " + std::to_string(core) + "\">" + std::to_string(core) + "</th>";
    }
    html += "</tr>\n";
    for (const PastRun& run : runs) {
      std::string start = run.started ? Escaped(ShownTime(*run.started)) : "?";
      if (run.page) {
        std::wstring page = run.file.substr(0, run.file.rfind(L'.')) + L".html";
        start = "<a href=\"" + LinkTo(page) + "\">" + start + "</a>";
      }
      html += "<tr class=\"lauf\"><td>" + start + "</td><td class=\"notiz\">" + Escaped(run.note) +
              "</td><td>" + Escaped(run.way) + "</td><td class=\"" + StateClass(run.outcome) +
              "\">" + Escaped(run.state) + "</td>";
      for (std::uint32_t core = 0; core < cores; ++core) {
        // A core tested twice (a run that went on) shows its last turn.
        const PastCore* found = nullptr;
        for (const PastCore& past : run.cores) {
          if (past.core == core) found = &past;
        }
        html += Cell(found);
      }
      html += "</tr>\n";
    }
    html +=
        "</table>\n<p>Grün: bestanden, rot: fehlerhaft (die Meldung als Hinweis der Zelle), "
        "grau: nicht geprüft.</p>\n";
  }
  if (!skipped.empty()) {
    html += "<p id=\"uebersprungen\">Übersprungen: ";
    for (std::size_t i = 0; i < skipped.size(); ++i) {
      html += (i > 0 ? ", " : "") + Escaped(skipped[i]);
    }
    html += ".</p>\n";
  }
  return html + "</body></html>\n";
}

}  // namespace report
