#pragma once

// A run's report as one page: a self-contained HTML file with its pictures
// as inline SVG and its look as inline CSS, nothing loaded from anywhere,
// no script. What the run was, the PC, a row per core, each core's clock
// over the run, the memory load's coverage and a wrong word's bits, the
// hardware's error events. German texts and numbers, the words of the
// window and the log. Every text is escaped, whoever wrote it (the CPU's
// name, a path, Windows' event texts). Portable: no platform headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_log.h"
#include "run_ports.h"
#include "smbios.h"

namespace report {

// `text` as UTF-8 that HTML and SVG read as text only: & < > " ' as
// entities, control characters (but line breaks and tabs) as blanks,
// unpaired surrogates as U+FFFD.
std::string Escaped(std::wstring_view text);

// A clock reading of a core, `runMs` into the run; nothing where it had
// none (its kernels rested, or it was not under test).
struct ClockPoint {
  std::uint32_t runMs = 0;
  std::optional<double> ghz;
};

// A core's clock over the run, and where it failed.
struct CoreClocks {
  std::uint32_t core = 0;
  std::vector<ClockPoint> points;
  std::optional<std::uint32_t> failedAtMs = {};
  // The legend's name, where not "Kern n": "Mittel aller CPUs".
  std::wstring name = {};
};

// How a run or a core ended, as the page marks it: held (also a core that
// held while the run failed elsewhere), aborted, or failed in any way.
enum class Outcome { Held, Aborted, Failed };
Outcome OutcomeOf(run::Verdict verdict);
// The class the pages colour it by: "ok", "neutral", "bad".
std::string StateClass(Outcome outcome);

// A row of the cores' table.
struct CoreRow {
  std::uint32_t core = 0;
  std::vector<std::uint32_t> cpus;
  std::uint32_t underLoadMs = 0;
  std::wstring state;  // "Beendet", "Rechenfehler", "Fehler"
  std::optional<double> medianGhz = {};
  std::optional<double> lowestGhz = {};
  // What the load did: "14,3 GFLOP/s je CPU", "Längen 512 und 1K (L1), …", …
  std::wstring figures = {};
  std::optional<std::uint32_t> firstErrorMs = {};
  std::uint32_t hardwareErrors = 0;
  Outcome outcome = Outcome::Held;
  // The same as values, for the result: how it ended, what the load did,
  // what failed it first.
  run::Verdict verdict = run::Verdict::Finished;
  run::Figures values = {};
  std::wstring firstError = {};
};

// The memory load, `runMs` into the run: the bytes its kernels checked as
// a share of the RAM under test, in per cent (the hint panel's "340 %"),
// and their GB/s together.
struct MemoryPoint {
  std::uint32_t runMs = 0;
  double coverage = 0;
  double gigabytesPerSecond = 0;
};

// A word the memory load read wrong, and where.
struct WrongWord {
  std::uint64_t expected = 0;
  std::uint64_t read = 0;
  std::wstring where;  // "vorlakm.exe auf CPU 2 (Kern 1), bei 3,21 GB ihres Bereichs"
};

// A hardware error event, and what it did to the run.
struct HardwareEvent {
  std::wstring when;    // read "03:12" into the run
  std::wstring what;    // "WHEA 19 auf CPU 10 (Kern 5), MCA-Bank 1"
  std::wstring effect;  // "Kern 5 fehlerhaft", "gezählt"
  // The same as values, for the result.
  std::uint32_t runMs = 0;
  run::SeenEvent seen = {};
};

// What Windows and the firmware say of the PC beyond the page's table, for
// the result; nothing where they do not say it.
struct Machine {
  std::optional<std::wstring> cpuVendor;  // "GenuineIntel"
  std::optional<std::uint32_t> cpuFamily;
  std::optional<std::uint32_t> cpuModel;
  std::optional<std::uint32_t> cpuStepping;
  std::optional<std::uint64_t> microcode;
  std::optional<std::wstring> windowsVersion;  // "10.0"
  std::optional<std::uint32_t> windowsBuild;
  std::optional<std::wstring> computerName;
  smbios::Identity firmware;
};

struct Page {
  // The run, as the window and the log name it.
  std::wstring way;        // "Kern für Kern, AVX2"
  std::wstring note = {};  // the user's (/notiz); empty where none
  std::int32_t minutes = 0;
  std::size_t cpus = 0;
  std::wstring start;  // "17.12.2026 20:03:05"
  std::wstring end;
  std::wstring state;
  Outcome outcome = Outcome::Held;
  std::wstring message;
  // The same as values, for the result. `interrupted`: the program never saw
  // the run end (cut off by a crash or a reset); its core under test then,
  // core by core, as far as it got.
  run::Verdict verdict = run::Verdict::Finished;
  bool interrupted = false;
  std::optional<CoreRow> cutOff = {};
  run::LoadMode mode = run::LoadMode::OneOrTwo;
  run::Load load = run::SieveLoad{};
  bool around = false;
  bool loadChanges = false;
  std::optional<runlog::LocalTime> started = {};
  std::optional<runlog::LocalTime> ended = {};
  // The history of the runs on this PC, as a link from the page; none where
  // empty.
  std::wstring history = {};
  // The PC.
  std::wstring cpuName;
  std::size_t logicalCpus = 0;
  std::size_t cores = 0;
  std::uint64_t ramBytes = 0;
  std::wstring windows;
  Machine machine = {};
  std::vector<CoreRow> rows;
  std::vector<CoreClocks> clocks;
  std::vector<MemoryPoint> memory;
  std::optional<WrongWord> wrongWord;
  // The wrong words a run that went on after them counted, where it
  // counted any.
  std::optional<run::WrongWordsCounted> wrongWords = {};
  std::vector<HardwareEvent> events;
  // Whether the System log could be read all along.
  bool eventsWatched = true;
  // Where given, said in place of the events: why the page has none.
  std::wstring eventsNote = {};
};

// A path as a link's target: '\' as '/', what a URL may not hold (a blank,
// '%', '#', '?', anything past ASCII) percent-encoded from UTF-8; "file:///"
// before a path with a drive.
std::string LinkTo(std::wstring_view path);

// The whole page, UTF-8.
std::string Html(const Page& page);

// The clock picture's vertical range: the readings' lowest and highest,
// out to whole half GHz, at least half a GHz apart; and its width, the
// last reading's time (a minute at least).
struct ClockScale {
  double lowGhz = 0;
  double highGhz = 0;
  std::uint32_t runMs = 0;
};
std::optional<ClockScale> ScaleOf(const std::vector<CoreClocks>& clocks);

// The picture of each core's clock over the run, `width` by `height`: a
// line per core, broken where it had no reading, a red mark where it failed.
std::string ClockPicture(const std::vector<CoreClocks>& clocks, int width = 680, int height = 240);

// The picture of a wrong word: its 64 bits as expected and as read, bit 63
// first, the differing ones marked.
std::string BitsPicture(const WrongWord& word);

// The wrong words' bits: a bar for each of the 64, as high as the count of
// wrong words with that bit wrong, bit 63 first, the eight byte lanes marked
// and named.
std::string ErrorBitsPicture(const memoryerrors::Tally& errors);

// The memory load's coverage and GB/s over the run.
std::string MemoryPicture(const std::vector<MemoryPoint>& points, int width = 680,
                          int height = 200);

}  // namespace report
