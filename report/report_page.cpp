#include "report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "Utils.h"
#include "WideText.h"
#include "clock_watch.h"
#include "memory_plan.h"
#include "run_record.h"

namespace report {

namespace {

// Escaped, with line breaks as <br>.
std::string Lines(std::wstring_view text) {
  std::string html;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(L'\n', at), text.size());
    if (at > 0) html += "<br>";
    html += Escaped(text.substr(at, end - at));
    at = end + 1;
  }
  return html;
}

std::string Text(const std::wstring& text) { return Escaped(text); }

// A coordinate in the pictures, with a point whatever the locale.
std::string Coordinate(double value) {
  const long tenths = std::lround(value * 10.0);
  std::string text = std::to_string(tenths / 10) + "." + std::to_string(std::labs(tenths % 10));
  if (tenths < 0 && tenths / 10 == 0) text = "-" + text;
  return text;
}

std::string Number(double value, int decimals) { return Text(utils::Decimal(value, decimals)); }

std::string RunTime(std::uint32_t ms) { return Text(runrecord::RunTime(ms)); }

// The plot area of a picture, and its axes: the time of the run across,
// a value up.
struct Axes {
  int width = 0;
  int height = 0;
  double low = 0;
  double high = 1;
  std::uint32_t runMs = 60'000;
  static constexpr int kLeft = 48;
  static constexpr int kRight = 14;
  static constexpr int kTop = 10;
  static constexpr int kBottom = 26;

  [[nodiscard]] double X(std::uint32_t ms) const {
    return kLeft + static_cast<double>(width - kLeft - kRight) * ms / runMs;
  }
  [[nodiscard]] double Y(double value) const {
    return kTop + static_cast<double>(height - kTop - kBottom) * (high - value) / (high - low);
  }
  [[nodiscard]] double Bottom() const { return height - kBottom; }
};

// The minutes between the time axis's marks: at most eight of them.
std::uint32_t TimeStepMs(std::uint32_t runMs) {
  for (const std::uint32_t minutes : {1U, 2U, 5U, 10U, 15U, 30U, 60U, 120U, 240U, 480U}) {
    if (runMs / (minutes * 60'000U) <= 8) return minutes * 60'000U;
  }
  return 960U * 60'000U;
}

// The picture's frame: the grid at each `step` of the value, labelled with
// `decimals`, and the time marks.
std::string Frame(const Axes& axes, double step, int decimals, std::string_view unit,
                  std::string_view label) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(axes.width) + "\" height=\"" + std::to_string(axes.height) +
                    "\" viewBox=\"0 0 " + std::to_string(axes.width) + " " +
                    std::to_string(axes.height) + "\" role=\"img\" aria-label=\"" +
                    std::string(label) + "\">";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(axes.width) + "\" height=\"" +
         std::to_string(axes.height) + "\" fill=\"#fff\"/>";
  const int steps = static_cast<int>(std::lround((axes.high - axes.low) / step));
  for (int i = 0; i <= steps; ++i) {
    const double value = axes.low + step * i;
    const std::string y = Coordinate(axes.Y(value));
    svg += "<line x1=\"" + std::to_string(Axes::kLeft) + "\" y1=\"" + y + "\" x2=\"" +
           std::to_string(axes.width - Axes::kRight) + "\" y2=\"" + y +
           "\" stroke=\"#ddd\" stroke-width=\"1\"/>";
    svg += "<text x=\"" + std::to_string(Axes::kLeft - 4) + "\" y=\"" +
           Coordinate(axes.Y(value) + 3) + "\" text-anchor=\"end\" font-size=\"10\">" +
           Number(value, decimals) + "</text>";
  }
  svg += "<text x=\"4\" y=\"" + std::to_string(Axes::kTop + 8) + "\" font-size=\"10\">" +
         std::string(unit) + "</text>";
  const std::uint32_t stepMs = TimeStepMs(axes.runMs);
  for (std::uint32_t ms = 0; ms <= axes.runMs; ms += stepMs) {
    const std::string x = Coordinate(axes.X(ms));
    svg += "<line x1=\"" + x + "\" y1=\"" + Coordinate(axes.Bottom()) + "\" x2=\"" + x +
           "\" y2=\"" + Coordinate(axes.Bottom() + 4) + "\" stroke=\"#888\"/>";
    svg += "<text x=\"" + x + "\" y=\"" + Coordinate(axes.Bottom() + 16) +
           "\" text-anchor=\"middle\" font-size=\"10\">" + RunTime(ms) + "</text>";
  }
  svg += "<rect x=\"" + std::to_string(Axes::kLeft) + "\" y=\"" + std::to_string(Axes::kTop) +
         "\" width=\"" + std::to_string(axes.width - Axes::kLeft - Axes::kRight) + "\" height=\"" +
         Coordinate(axes.Bottom() - Axes::kTop) + "\" fill=\"none\" stroke=\"#888\"/>";
  return svg;
}

// The lines of one series, broken where it has no value.
std::string Polylines(const Axes& axes,
                      const std::vector<std::pair<std::uint32_t, std::optional<double>>>& points,
                      std::string_view color) {
  std::string svg;
  std::vector<std::string> run;
  const auto flush = [&] {
    if (run.size() == 1) {
      const auto comma = run[0].find(',');
      svg += "<circle cx=\"" + run[0].substr(0, comma) + "\" cy=\"" + run[0].substr(comma + 1) +
             "\" r=\"1.5\" fill=\"" + std::string(color) + "\"/>";
    } else if (run.size() > 1) {
      svg += "<polyline fill=\"none\" stroke=\"" + std::string(color) +
             "\" stroke-width=\"1.5\" points=\"";
      for (std::size_t i = 0; i < run.size(); ++i) svg += (i > 0 ? " " : "") + run[i];
      svg += "\"/>";
    }
    run.clear();
  };
  // The readings that fall into one column of pixels (a long run has
  // several a pixel) are drawn by their first, their extremes and their
  // last: the line looks the same, and the page stays small.
  std::vector<std::pair<double, double>> column;
  const auto flushColumn = [&] {
    std::vector<std::size_t> kept(column.size());
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    if (column.size() > 4) {
      const auto [low, high] =
          std::minmax_element(column.begin(), column.end(),
                              [](const auto& a, const auto& b) { return a.second < b.second; });
      const auto lowAt = static_cast<std::size_t>(low - column.begin());
      const auto highAt = static_cast<std::size_t>(high - column.begin());
      kept = {0, std::min(lowAt, highAt), std::max(lowAt, highAt), column.size() - 1};
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i > 0 && kept[i] == kept[i - 1]) continue;
      run.push_back(Coordinate(column[kept[i]].first) + "," + Coordinate(column[kept[i]].second));
    }
    column.clear();
  };
  for (const auto& [ms, value] : points) {
    if (!value) {
      flushColumn();
      flush();
      continue;
    }
    const double x = axes.X(ms);
    if (!column.empty() && std::lround(column.front().first) != std::lround(x)) flushColumn();
    column.emplace_back(x, axes.Y(*value));
  }
  flushColumn();
  flush();
  return svg;
}

constexpr std::string_view kColors[] = {"#1f5fbf", "#d07a00", "#2a9d3a", "#8a3ab9",
                                        "#0f8f8f", "#b5527a", "#6b6b00", "#4a4a4a"};

std::string_view ColorOf(std::size_t index) { return kColors[index % std::size(kColors)]; }

// The given ones of `parts`, with blanks between.
std::wstring Joined(std::initializer_list<std::optional<std::wstring>> parts) {
  std::wstring joined;
  for (const auto& part : parts) {
    if (part) joined += (joined.empty() ? L"" : L" ") + *part;
  }
  return joined;
}

// What the load did, as its row says it; where the load says nothing of its
// own (the light load), its checked passes a second.
std::wstring LoadColumn(const CoreRow& row) {
  if (!row.figures.empty()) return row.figures;
  for (const run::Figure& figure : row.values) {
    if (figure.name == "passesPerSecond") {
      // Millions a second for the light load's small sieve.
      const std::wstring rate = figure.value >= 1e6
                                    ? utils::Decimal(figure.value / 1e6, 2) + L" Mio."
                                    : utils::Decimal(figure.value, figure.value < 100 ? 1 : 0);
      return rate + L" geprüfte Durchgänge/s je CPU";
    }
  }
  return {};
}

std::string Row(std::string_view head, const std::string& value) {
  return "<tr><th>" + std::string(head) + "</th><td>" + value + "</td></tr>";
}

}  // namespace

Outcome OutcomeOf(run::Verdict verdict) {
  switch (verdict) {
    case run::Verdict::Finished:
      return Outcome::Held;
    case run::Verdict::Aborted:
      return Outcome::Aborted;
    default:
      return Outcome::Failed;
  }
}

std::string StateClass(Outcome outcome) {
  switch (outcome) {
    case Outcome::Held:
      return "ok";
    case Outcome::Aborted:
      return "neutral";
    case Outcome::Failed:
      break;
  }
  return "bad";
}

namespace {

std::string CpuList(const std::vector<std::uint32_t>& cpus) {
  std::string list;
  for (const std::uint32_t cpu : cpus) list += (list.empty() ? "" : ", ") + std::to_string(cpu);
  return list;
}

}  // namespace

std::string Escaped(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  widetext::ForEachCharacter(text, [&](std::uint32_t code) {
    switch (code) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if ((code < 0x20 && code != '\n' && code != '\t') || code == 0x7F) {
          out += ' ';
        } else {
          widetext::AppendUtf8(out, code);
        }
    }
  });
  return out;
}

std::optional<ClockScale> ScaleOf(const std::vector<CoreClocks>& clocks) {
  std::optional<double> low;
  std::optional<double> high;
  std::uint32_t runMs = 60'000;
  for (const CoreClocks& core : clocks) {
    for (const ClockPoint& point : core.points) {
      runMs = std::max(runMs, point.runMs);
      if (!point.ghz) continue;
      low = std::min(low.value_or(*point.ghz), *point.ghz);
      high = std::max(high.value_or(*point.ghz), *point.ghz);
    }
    if (core.failedAtMs) runMs = std::max(runMs, *core.failedAtMs);
  }
  if (!low) return std::nullopt;
  ClockScale scale{std::floor(*low * 2.0) / 2.0, std::ceil(*high * 2.0) / 2.0, runMs};
  if (scale.highGhz - scale.lowGhz < 0.5) scale.highGhz = scale.lowGhz + 0.5;
  return scale;
}

std::string ClockPicture(const std::vector<CoreClocks>& clocks, int width, int height) {
  const auto scale = ScaleOf(clocks);
  if (!scale) return {};
  const Axes axes{width, height, scale->lowGhz, scale->highGhz, scale->runMs};
  const double range = scale->highGhz - scale->lowGhz;
  std::string svg = Frame(axes, range > 3.0 ? 1.0 : 0.5, 1, "GHz", "Takt je Kern über den Lauf");
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    const CoreClocks& core = clocks[i];
    std::vector<std::pair<std::uint32_t, std::optional<double>>> points;
    for (const ClockPoint& point : core.points) points.emplace_back(point.runMs, point.ghz);
    svg += "<g class=\"kern\" data-kern=\"" + std::to_string(core.core) + "\">" +
           Polylines(axes, points, ColorOf(i)) + "</g>";
  }
  for (const CoreClocks& core : clocks) {
    if (!core.failedAtMs) continue;
    // At its last reading before the failure, or on the axis where it had none.
    double ghz = scale->lowGhz;
    for (const ClockPoint& point : core.points) {
      if (point.runMs <= *core.failedAtMs && point.ghz) ghz = *point.ghz;
    }
    const std::string x = Coordinate(axes.X(*core.failedAtMs));
    // Its name beside the mark, on the side with room for it.
    const bool leftOfMark = axes.X(*core.failedAtMs) > 0.8 * width;
    svg += "<g class=\"fehler\" data-kern=\"" + std::to_string(core.core) + "\"><line x1=\"" + x +
           "\" y1=\"" + std::to_string(Axes::kTop) + "\" x2=\"" + x + "\" y2=\"" +
           Coordinate(axes.Bottom()) +
           "\" stroke=\"#c00\" stroke-width=\"1\" stroke-dasharray=\"4 3\"/><circle cx=\"" + x +
           "\" cy=\"" + Coordinate(axes.Y(ghz)) +
           "\" r=\"5\" fill=\"none\" stroke=\"#c00\" stroke-width=\"2\"/><text x=\"" +
           Coordinate(axes.X(*core.failedAtMs) + (leftOfMark ? -4 : 4)) + "\" y=\"" +
           std::to_string(Axes::kTop + 10) + "\" text-anchor=\"" + (leftOfMark ? "end" : "start") +
           "\" font-size=\"10\" fill=\"#c00\">" +
           (core.name.empty() ? "Kern " + std::to_string(core.core) : Text(core.name)) +
           "</text></g>";
  }
  return svg + "</svg>";
}

std::string MemoryPicture(const std::vector<MemoryPoint>& points, int width, int height) {
  if (points.empty()) return {};
  std::uint32_t runMs = 60'000;
  double coverage = 1;
  double rate = 1;
  for (const MemoryPoint& point : points) {
    runMs = std::max(runMs, point.runMs);
    coverage = std::max(coverage, point.coverage);
    rate = std::max(rate, point.gigabytesPerSecond);
  }
  const auto chart = [&](double high, std::string_view unit, std::string_view label, auto value) {
    const double step = high <= 5 ? 1 : high <= 50 ? 10 : 100;
    const Axes axes{width, height / 2, 0, std::ceil(high / step) * step, runMs};
    std::vector<std::pair<std::uint32_t, std::optional<double>>> series;
    for (const MemoryPoint& point : points) series.emplace_back(point.runMs, value(point));
    return Frame(axes, step, 0, unit, label) + Polylines(axes, series, ColorOf(0)) + "</svg>";
  };
  return chart(coverage, "Abdeckung", "Abdeckung über den Lauf",
               [](const MemoryPoint& point) { return point.coverage; }) +
         chart(rate, "GB/s", "GB/s über den Lauf",
               [](const MemoryPoint& point) { return point.gigabytesPerSecond; });
}

std::string BitsPicture(const WrongWord& word) {
  constexpr int kCell = 9;
  constexpr int kLeft = 64;
  constexpr int kTop = 16;
  const int width = kLeft + 64 * kCell + 8;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(kTop + 2 * (kCell + 4) + 4) +
                    "\" role=\"img\" aria-label=\"Die 64 Bits des falschen Worts\">";
  for (const int bit : {63, 47, 31, 15, 0}) {
    svg += "<text x=\"" + std::to_string(kLeft + (63 - bit) * kCell + kCell / 2) + "\" y=\"" +
           std::to_string(kTop - 4) + "\" text-anchor=\"middle\" font-size=\"9\">" +
           std::to_string(bit) + "</text>";
  }
  const std::uint64_t differing = word.expected ^ word.read;
  const std::pair<const char*, std::uint64_t> rows[] = {{"erwartet", word.expected},
                                                        {"gelesen", word.read}};
  for (std::size_t row = 0; row < 2; ++row) {
    const int y = kTop + static_cast<int>(row) * (kCell + 4);
    svg += "<text x=\"0\" y=\"" + std::to_string(y + kCell - 1) + "\" font-size=\"10\">" +
           rows[row].first + "</text>";
    for (int bit = 63; bit >= 0; --bit) {
      const bool one = ((rows[row].second >> static_cast<unsigned>(bit)) & 1U) != 0;
      const bool differs = ((differing >> static_cast<unsigned>(bit)) & 1U) != 0;
      svg += "<rect class=\"" + std::string(differs ? "anders" : "gleich") + "\" x=\"" +
             std::to_string(kLeft + (63 - bit) * kCell) + "\" y=\"" + std::to_string(y) +
             "\" width=\"" + std::to_string(kCell - 1) + "\" height=\"" + std::to_string(kCell) +
             "\" fill=\"" +
             (differs ? "#d22"
              : one   ? "#555"
                      : "#e8e8e8") +
             "\"/>";
    }
  }
  return svg + "</svg>";
}

std::string ErrorBitsPicture(const memoryerrors::Tally& errors) {
  constexpr int kCell = 9;
  constexpr int kLeft = 8;
  constexpr int kTop = 16;
  constexpr int kBars = 80;
  const int width = kLeft + 64 * kCell + 8;
  const std::uint64_t most = *std::max_element(errors.byBit.begin(), errors.byBit.end());
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(kTop + kBars + 30) +
                    "\" role=\"img\" aria-label=\"Falsche Bits je Bit und Byte-Spur\">";
  // The lanes, every other one shaded, each named below its bits.
  for (int lane = 7; lane >= 0; --lane) {
    const int x = kLeft + (63 - (lane * 8 + 7)) * kCell;
    if (lane % 2 == 1) {
      svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
             std::to_string(8 * kCell) + "\" height=\"" + std::to_string(kBars) +
             "\" fill=\"#f0f0f0\"/>";
    }
    svg += "<text class=\"spur\" x=\"" + std::to_string(x + 4 * kCell) + "\" y=\"" +
           std::to_string(kTop + kBars + 24) + "\" text-anchor=\"middle\" font-size=\"9\">Spur " +
           std::to_string(lane) + ": " +
           std::to_string(errors.byLane[static_cast<std::size_t>(lane)]) + "</text>";
  }
  for (const int bit : {63, 47, 31, 15, 0}) {
    svg += "<text x=\"" + std::to_string(kLeft + (63 - bit) * kCell + kCell / 2) + "\" y=\"" +
           std::to_string(kTop + kBars + 11) + "\" text-anchor=\"middle\" font-size=\"9\">" +
           std::to_string(bit) + "</text>";
  }
  for (int bit = 63; bit >= 0; --bit) {
    const std::uint64_t count = errors.byBit[static_cast<std::size_t>(bit)];
    if (count == 0) continue;
    const int height = std::max(
        2, static_cast<int>(static_cast<double>(count) * kBars / static_cast<double>(most)));
    svg += "<rect class=\"bit\" data-bit=\"" + std::to_string(bit) + "\" data-anzahl=\"" +
           std::to_string(count) + "\" x=\"" + std::to_string(kLeft + (63 - bit) * kCell) +
           "\" y=\"" + std::to_string(kTop + kBars - height) + "\" width=\"" +
           std::to_string(kCell - 1) + "\" height=\"" + std::to_string(height) +
           "\" fill=\"#d22\"><title>Bit " + std::to_string(bit) + ": " + std::to_string(count) +
           "</title></rect>";
  }
  svg += "<text x=\"" + std::to_string(kLeft) +
         "\" y=\"10\" font-size=\"9\">höchster Balken: " + std::to_string(most) + "</text>";
  return svg + "</svg>";
}

std::string Html(const Page& page) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
      "<title>Calorix III: Bericht vom " +
      Text(page.start) +
      "</title><style>"
      "@page{size:A4;margin:12mm}"
      "body{font-family:'Segoe UI',Arial,sans-serif;font-size:10pt;color:#222;margin:12px;"
      "max-width:720px}"
      "h1{font-size:16pt;margin:0 0 6px}h2{font-size:12pt;margin:14px 0 4px}"
      "table{border-collapse:collapse}th,td{border:1px solid #bbb;padding:2px 6px;"
      "text-align:left;vertical-align:top}th{background:#f2f2f2}"
      ".ok{color:#0a6b1f;font-weight:bold}.bad{color:#b00000;font-weight:bold}"
      ".neutral{font-weight:bold}svg{display:block;margin:4px 0}.legende span{margin-right:10px}"
      "section{break-inside:avoid}"
      ".urteil{font-size:13pt;padding:6px 10px;margin:4px 0 10px;border:2px solid}"
      ".urteil.ok{background:#e7f4ea}.urteil.bad{background:#fbeaea}.urteil.neutral{background:#"
      "eee}"
      ".urteil .zeile{font-size:10pt;font-weight:normal;color:#222}"
      "</style></head><body>\n<h1>Calorix III: Bericht</h1>\n";

  // The verdict first, in its colour: what the run was, and the note.
  html += "<div class=\"urteil " + StateClass(page.outcome) + "\" id=\"urteil\"><span class=\"" +
          StateClass(page.outcome) + "\" id=\"ergebnis\">" + Text(page.state) +
          "</span><div class=\"zeile\">" + Text(page.way) + ", " + std::to_string(page.minutes) +
          (page.minutes == 1 ? " Minute" : " Minuten") + ", " + Text(page.start) + "</div>";
  if (!page.note.empty()) html += "<div class=\"zeile\">Notiz: " + Lines(page.note) + "</div>";
  html += "</div>\n";
  if (!page.history.empty()) {
    html += "<p><a id=\"verlauf\" href=\"" + LinkTo(page.history) +
            "\">Verlauf aller Läufe auf diesem PC</a></p>\n";
  }

  html += "<section id=\"lauf\"><h2>Der Lauf</h2><table>";
  html += Row("Art", Text(page.way));
  if (!page.note.empty()) html += Row("Notiz", Lines(page.note));
  html += Row("Dauer", std::to_string(page.minutes) + (page.minutes == 1 ? " Minute" : " Minuten"));
  html += Row("CPUs", std::to_string(page.cpus));
  html += Row("Beginn", Text(page.start));
  html += Row("Ende", Text(page.end));
  html += Row("Ergebnis",
              "<span class=\"" + StateClass(page.outcome) + "\">" + Text(page.state) + "</span>");
  if (!page.message.empty()) html += Row("Meldung", Lines(page.message));
  html += "</table></section>\n";

  html += "<section id=\"pc\"><h2>Der PC</h2><table>";
  html += Row("Prozessor", Text(page.cpuName));
  html += Row("Logische CPUs", std::to_string(page.logicalCpus));
  html += Row("Kerne", std::to_string(page.cores));
  if (page.ramBytes > 0) html += Row("Arbeitsspeicher", Text(run::Gigabytes(page.ramBytes)));
  html += Row("Windows", Text(page.windows));
  const smbios::Identity& firmware = page.machine.firmware;
  if (const std::wstring board = Joined({firmware.boardMaker, firmware.boardProduct});
      !board.empty()) {
    html += Row("Mainboard", Text(board));
  }
  if (const std::wstring bios =
          Joined({firmware.biosVendor, firmware.biosVersion, firmware.biosDate});
      !bios.empty()) {
    html += Row("BIOS", Text(bios));
  }
  html += "</table></section>\n";

  if (!page.rows.empty()) {
    html +=
        "<section id=\"kerne\"><h2>Die Kerne</h2><table><tr><th>Kern</th><th>CPUs</th>"
        "<th>unter Last</th><th>Ergebnis</th><th>Takt (Median)</th><th>niedrigster</th>"
        "<th>Last</th><th>erster Fehler</th><th>Hardwarefehler</th></tr>";
    for (const CoreRow& row : page.rows) {
      html += "<tr class=\"kern\"><td>" + std::to_string(row.core) + "</td><td>" +
              CpuList(row.cpus) + "</td><td>" + RunTime(row.underLoadMs) + "</td><td class=\"" +
              StateClass(row.outcome) + "\">" + Text(row.state) + "</td><td>" +
              (row.medianGhz ? Text(run::Ghz(*row.medianGhz)) : "") + "</td><td>" +
              (row.lowestGhz ? Text(run::Ghz(*row.lowestGhz)) : "") + "</td><td>" +
              Text(LoadColumn(row)) + "</td><td>" +
              (row.firstErrorMs ? RunTime(*row.firstErrorMs) : "") + "</td><td>" +
              std::to_string(row.hardwareErrors) + "</td></tr>";
    }
    html += "</table></section>\n";
  }

  if (const std::string picture = ClockPicture(page.clocks); !picture.empty()) {
    html += "<section id=\"takt\"><h2>Takt über den Lauf</h2>" + picture + "<p class=\"legende\">";
    for (std::size_t i = 0; i < page.clocks.size(); ++i) {
      const CoreClocks& series = page.clocks[i];
      html += "<span style=\"color:" + std::string(ColorOf(i)) + "\">&#9632; " +
              (series.name.empty() ? "Kern " + std::to_string(series.core) : Text(series.name)) +
              "</span>";
    }
    html +=
        "</p><p>Lücken: Pausen der Lastwechsel oder Zeit ohne Last; rot: wo ein Kern "
        "versagte.</p></section>\n";
  }

  if (const std::string picture = MemoryPicture(page.memory); !picture.empty()) {
    html += "<section id=\"speicher\"><h2>Arbeitsspeicher über den Lauf</h2>" + picture +
            "</section>\n";
  }

  if (page.wrongWord) {
    const std::uint64_t differing = page.wrongWord->expected ^ page.wrongWord->read;
    std::string bits;
    int count = 0;
    for (int bit = 63; bit >= 0; --bit) {
      if (((differing >> static_cast<unsigned>(bit)) & 1U) == 0) continue;
      bits += (bits.empty() ? "" : ", ") + std::to_string(bit);
      ++count;
    }
    html += "<section id=\"bits\"><h2>Das falsche Wort</h2><p>" + Text(page.wrongWord->where) +
            ": " + std::to_string(count) + (count == 1 ? " Bit" : " Bits") + " anders (Bit " +
            bits + ")</p>" + BitsPicture(*page.wrongWord) + "</section>\n";
  }

  if (page.wrongWords && page.wrongWords->errors.words > 0) {
    const memoryerrors::Tally& errors = page.wrongWords->errors;
    html += "<section id=\"falsche-woerter\"><h2>Falsche Wörter</h2><p id=\"anzahl\">" +
            Text(run::WrongWords(errors.words)) + ": " + std::to_string(errors.readRightAgain) +
            " erneut gelesen richtig (falsch gelesen), " + std::to_string(errors.storedWrong) +
            " falsch gespeichert.</p>" + ErrorBitsPicture(errors) +
            "<table><tr><th>nach</th><th>Kernel</th><th>Stelle</th><th>erwartet</th>"
            "<th>gelesen</th><th>erneut gelesen</th><th>Muster</th><th>Durchgang</th></tr>";
    for (const auto& word : page.wrongWords->first) {
      const run::MemoryFault& fault = word.fault;
      html += "<tr class=\"wort\"><td>" +
              RunTime(static_cast<std::uint32_t>(std::min<std::uint64_t>(fault.ms, 0xFFFFFFFFU))) +
              "</td><td>" + Text(word.where) + "</td><td>" + Text(run::Gigabytes(fault.offset, 2)) +
              "</td><td>" + Text(utils::Hex(fault.expected)) + "</td><td>" +
              Text(utils::Hex(fault.read)) + "</td><td>" + Text(utils::Hex(fault.reread)) +
              "</td><td>" + Text(std::wstring(memorypattern::Name(fault.pattern))) + "</td><td>" +
              std::to_string(fault.pass + 1) + "</td></tr>";
    }
    html +=
        "</table><p>Ein Programm im Benutzermodus sieht keine physische Adresse und kein "
        "Modul: Ein Bit immer wieder deutet auf einen Chip, viele Bits einer Spur auf eine "
        "Datenleitung, Bits überall auf ein Timing oder den Speichercontroller.</p>"
        "</section>\n";
  }

  html += "<section id=\"hardware\"><h2>Hardwarefehler</h2>";
  if (!page.eventsNote.empty()) {
    html += "<p>" + Text(page.eventsNote) + "</p>";
  } else if (!page.eventsWatched) {
    html += "<p>Nicht beobachtet: Das Ereignisprotokoll ließ sich nicht lesen.</p>";
  } else if (page.events.empty()) {
    html += "<p>Keine.</p>";
  } else {
    html += "<table><tr><th>gelesen nach</th><th>Ereignis</th><th>Folge</th></tr>";
    for (const HardwareEvent& event : page.events) {
      html += "<tr><td>" + Text(event.when) + "</td><td>" + Text(event.what) + "</td><td>" +
              Text(event.effect) + "</td></tr>";
    }
    html += "</table>";
  }
  html += "</section>\n</body></html>\n";
  return html;
}

std::string LinkTo(std::wstring_view path) {
  std::string link;
  if (path.size() >= 2 && path[1] == L':') link = "file:///";
  widetext::ForEachCharacter(path, [&](std::uint32_t code) {
    if (code == '\\') code = '/';
    const bool plain = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
                       (code >= '0' && code <= '9') || code == '-' || code == '_' || code == '.' ||
                       code == '~' || code == '/' || code == ':';
    if (plain) {
      link += static_cast<char>(code);
      return;
    }
    std::string bytes;
    widetext::AppendUtf8(bytes, code);
    for (const char each : bytes) {
      const auto byte = static_cast<unsigned char>(each);
      constexpr char kHex[] = "0123456789ABCDEF";
      link += '%';
      link += kHex[byte >> 4U];
      link += kHex[byte & 0xFU];
    }
  });
  return link;
}

}  // namespace report
