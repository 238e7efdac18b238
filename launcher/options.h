#pragma once

// The launcher's command line: presets for the window, a run started and
// ended without anyone at the window, and a log of its runs. Each option
// begins with "/" or "-"; names are in any letter case. Portable: no
// platform headers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VectorSet.h"
#include "memory_plan.h"
#include "run_load.h"

namespace options {

struct Options {
  std::optional<std::int32_t> minutes;  // /minuten:N, 1 to 60
  bool dual = false;                    // /ht
  bool allCpus = false;                 // /alle: "Alle CPUs"
  bool coreByCore = false;              // /kerne: "Kern für Kern"
  std::vector<std::uint32_t> cores;  // /kerne:3,5,0: these cores in this order; empty: every core
  // The load chosen with the way: the sieve, but for /vektor (in no wider a
  // set than /vektor:SATZ names), /fft (in the set /fft:SATZ names) and
  // /speicher ("Arbeitsspeicher"; /speicher:MB the total tested, in the
  // set /speicher:SATZ or /speicher:MB:SATZ names).
  run::Load load = run::SieveLoad{};
  bool steadyLoad = false;              // /ohne-lastwechsel: core by core, no load changes
  bool around = false;                  // /ringsum: core by core, the other cores loaded in bursts
  bool goOn = false;                    // /weiter: a run core by core that the PC cut off goes on
  bool start = false;                   // /start: Start is pressed once the window shows
  bool close = false;                   // /beenden: the window closes when the run has ended
  std::optional<std::wstring> logFile;  // /protokoll:DATEI, as given
  std::optional<std::wstring> reportFile;  // /bericht:DATEI, as given
  std::optional<std::wstring> resultFile;  // /ergebnis:DATEI, as given
  std::optional<std::wstring> note;        // /notiz:TEXT, as given
  bool help = false;                       // /?

  // Nobody needs to be at the window: no message box waits for a click.
  [[nodiscard]] bool Unattended() const { return close; }
};

// Why a command line was refused: the option as the user wrote its name
// ("/minuten", or the whole argument where it is no option of ours), and
// what is expected instead.
struct Refusal {
  std::wstring option;
  std::wstring message;
};

// The arguments after the program's name, as the system splits them.
// Checks all of them before it says anything; the first fault found is the
// one refused. "/?" anywhere asks for the help, whatever else is given.
std::variant<Options, Refusal> Parse(const std::vector<std::wstring>& arguments);

// What the options are checked against once the command line is parsed.
struct ThisPc {
  std::size_t cores = 0;  // physical
  std::uint32_t logicalCpus = 0;
  std::uint64_t lastLevelCacheBytes = 0;
  vectorset::CpuReadings cpu = {};
  // What Windows says of the RAM now; read only where an option needs it.
  std::function<run::MemoryStatus()> ramNow;
};
// Each option's check against this PC, in the order of /?: the first
// refusal, nothing where all fit.
std::optional<Refusal> Check(const Options& options, const ThisPc& pc);

// The cores /kerne names, checked against the PC's `coreCount` physical
// cores: a refusal for the first core it does not have.
std::optional<Refusal> CheckCores(const Options& options, std::size_t coreCount);

// The set /vektor:SATZ caps the vector load at, checked against what this
// PC can run: a refusal, naming the sets it can, when it cannot run it.
std::optional<Refusal> CheckVector(const Options& options, const vectorset::CpuReadings& cpu);

// The set /fft:SATZ names, checked against what this PC can run: a refusal,
// naming the sets it can, when it cannot run it.
std::optional<Refusal> CheckFft(const Options& options, const vectorset::CpuReadings& cpu);

// The widest set /mix:SATZ names, checked in the same way.
std::optional<Refusal> CheckMix(const Options& options, const vectorset::CpuReadings& cpu);

// The total /speicher:MB asks for, checked against `memory` (what Windows
// says of the RAM now), the `cpus` that share it and the processor's
// last-level cache: a refusal that names what is free where it is more,
// the least where it is less than four times the cache, or too little for
// a megabyte a CPU. The set /speicher:SET names, checked against what this
// PC can run.
std::optional<Refusal> CheckMemory(const Options& options, const run::MemoryStatus& memory,
                                   std::uint32_t cpus, std::uint64_t lastLevelCacheBytes,
                                   const vectorset::CpuReadings& cpu);

// A log file that cannot be opened for appending, with the system's reason.
Refusal LogFileRefused(const std::wstring& file, const std::wstring& systemMessage);
// A report file that cannot be written, with the system's reason.
Refusal ReportFileRefused(const std::wstring& file, const std::wstring& systemMessage);

// A result file that cannot be written, with the system's reason.
Refusal ResultFileRefused(const std::wstring& file, const std::wstring& systemMessage);

// What /? shows.
std::wstring HelpText();

}  // namespace options
