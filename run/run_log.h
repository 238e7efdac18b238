#pragma once

// The log of a launcher's runs that /protokoll asks for: one line per run,
// fields split by semicolons, so that a spreadsheet opens it. Portable: no
// platform headers; the lines are written as UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_load.h"

namespace runlog {

// A local time to the second, and how far local time is ahead of UTC.
struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int offsetMinutes = 0;
  bool operator==(const LocalTime&) const = default;
};

// At least `width` digits, with leading zeros: "07".
std::wstring Digits(int value, std::size_t width);

// ISO 8601 with the offset: "2026-12-15T22:41:05+01:00".
std::wstring IsoTime(const LocalTime& time);
// Such a time read back; nothing where the text is not one.
std::optional<LocalTime> ReadIsoTime(std::string_view text);
std::optional<LocalTime> ReadIsoTime(std::wstring_view text);

// `seconds` later, on the same offset: across midnight, months and years.
LocalTime Later(const LocalTime& time, std::uint32_t seconds);

struct Entry {
  LocalTime start;
  std::int32_t minutes = 0;
  std::size_t cpus = 0;   // logical CPUs loaded at a time
  bool everyCpu = false;  // all of the PC's
  std::wstring state;     // "Beendet", "Abgebrochen", "Rechenfehler", "Fehler", "Unterbrochen"
  std::wstring message;   // why a run failed; empty for the others
  // A run core by core: the cores it tests, in order; empty for the others.
  std::vector<std::uint32_t> cores = {};
  // What it loads (the memory load with the bytes it tests).
  run::Load load = run::SieveLoad{};
  // The line of one core's turn in a run core by core: the core, and its
  // logical CPUs.
  std::optional<std::uint32_t> core = {};
  std::vector<std::uint32_t> coreCpus = {};
  // Core by core: the other cores loaded in bursts ("Last ringsum").
  bool around = false;
  // The user's note on the run (/notiz); empty where none.
  std::wstring note = {};
};

// The first line of a new log: the fields' names.
std::wstring Header();
// One run's line, with its line break: start; minutes; CPUs ("2", "16
// (alle)", or core by core "Kern für Kern: 0-7" with "mit Hyper-Threading"
// when two CPUs of each core were loaded; with the vector load the way and
// its set: "Zwei CPUs, AVX2", "Alle CPUs, AVX-512: 0-15", "Kern für Kern,
// AVX2: 0-7", with the load around "Kern für Kern, Last ringsum: 0-7"; with the memory load
// "Arbeitsspeicher 19,5 GB: 0-15"; the line of one core's turn "Kern 3 (CPU 6, 7)", "Kern 3 (CPU
// 6), Last ringsum"); state; message; where the run has a note, the note (NoteField). A message's
// line breaks become blanks. What is not known (a start of year 0, no minutes, no CPUs: a run whose
// record was cut off) leaves its field empty.
std::wstring Line(const Entry& entry);
// The line's CPUs field alone: how the run loaded, as the report names it.
std::wstring CpusField(const Entry& entry);
// A field as a spreadsheet reads it back: quoted, its quotes doubled, when
// it holds a semicolon or a quote.
std::wstring Field(std::wstring_view text);
// The user's note as its field: on one line, always quoted, and with an
// apostrophe before a first =, +, - or @, so that a spreadsheet shows it as
// text and never runs it as a formula.
std::wstring NoteField(std::wstring_view note);

}  // namespace runlog
