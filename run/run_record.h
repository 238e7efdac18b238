#pragma once

// The record a launcher keeps of its run in progress, so that a run cut
// off by a crash, a restart or a kill is reported at the next start: when
// it began, how it loads, the core under test and since when, and how far
// into the run it was last seen. Written as short lines of text; read back
// as far as it can be, since a crash may cut it off or leave garbage.
// Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_outcome.h"
#include "hardware_errors.h"
#include "run_load.h"
#include "run_log.h"
#include "run_plan.h"
#include "run_ports.h"

namespace runrecord {

struct Record {
  runlog::LocalTime start;
  run::LoadMode mode = run::LoadMode::OneOrTwo;
  std::int32_t minutes = 0;  // of each core, core by core
  std::size_t cpus = 0;      // logical CPUs loaded at a time
  // Core by core: the cores in the order tested, the core under test, its
  // logical CPUs ("CPU n") and since when (ms into the run).
  std::vector<std::uint32_t> cores;
  std::optional<std::uint32_t> core;
  std::vector<std::uint32_t> coreCpus;
  std::uint32_t coreSinceMs = 0;
  // How far into the run the launcher was last seen, in ms.
  std::uint32_t seenMs = 0;
  // What it loads (the memory load with the bytes it tests).
  run::Load load = run::SieveLoad{};
  // Core by core: whether the load changes, the stage under test (its
  // place in the order of the cores), and how each finished core ended.
  bool loadChanges = false;
  std::optional<std::size_t> stage = {};
  std::vector<run::CoreOutcome> done = {};
  // The newest hardware error event at Start, where the log could be read.
  std::optional<std::uint64_t> hardwareErrorMark = {};
  // Core by core: the other cores loaded in bursts around the one under test.
  bool around = false;
  // The user's note on the run (/notiz); empty where none.
  std::wstring note = {};
  // Where its result goes besides the folder of reports (/ergebnis, as a
  // full path); empty where nowhere.
  std::wstring resultFile = {};
  // The memory load's wrong words counted so far, where it goes on after them.
  std::uint64_t wrongWords = 0;
};

// The record as its file holds it (UTF-8; every line ends with "\n").
std::string Text(const Record& record);

// What a record's file still tells: every field that could be read. A line
// cut off by a crash (the last one, without its line break) tells nothing.
struct Read {
  bool recognized = false;  // its first line says it is a record of ours
  std::optional<runlog::LocalTime> start;
  std::optional<run::LoadMode> mode;
  std::optional<std::int32_t> minutes;
  std::optional<std::size_t> cpus;
  std::vector<std::uint32_t> cores;
  std::optional<std::uint32_t> core;
  std::vector<std::uint32_t> coreCpus;
  std::optional<std::uint32_t> coreSinceMs;
  std::optional<std::uint32_t> seenMs;
  run::Load load = run::SieveLoad{};
  bool loadChanges = false;
  std::optional<std::size_t> stage;
  std::vector<run::CoreOutcome> done;
  std::optional<std::uint64_t> hardwareErrorMark;
  bool around = false;
  std::wstring note = {};
  std::wstring resultFile = {};
  std::uint64_t wrongWords = 0;
  // Not of the record, but of the System log after it: what Windows wrote
  // at the restart after a machine check, past the run's mark ("Windows
  // meldete nach dem Neustart …"), and the core it names.
  std::wstring afterRestart = {};
  std::optional<std::uint32_t> crashCore = {};
};
Read Parse(std::string_view text);

// Completes `read` with what Windows wrote at the restart after a machine
// check took the PC down: the first event 18 among `events` (those past
// the run's mark), on the CPU of its APIC ID among `apicIds` (by "CPU n").
void ReadRestart(Read& read, const std::vector<hwerrors::Event>& events,
                 const processors::Machine& machine, const std::vector<std::uint32_t>& apicIds);

// The result of such a run, in the log and for scripts.
inline constexpr wchar_t kInterrupted[] = L"Unterbrochen";

// What the user is told of a run that did not end: when it began, how it
// loaded, how far it got and, core by core, the core under test; what
// happened and what it most likely means.
std::wstring Message(const Read& read);

// The log's line of such a run: its own start, minutes and CPUs,
// "Unterbrochen", and the message.
runlog::Entry LogEntry(const Read& read);

// A time into a run: "03:20", or with hours "2:03:20".
std::wstring RunTime(std::uint32_t ms);

// Core by core, where a run that never ended can go on: the core to go on
// with, and the run's resumption, the core cut off counted as failed.
// Nothing where the record does not tell enough, or the core cut off was
// its last.
struct GoingOn {
  std::uint32_t nextCore = 0;
  run::Resumption resume;
  // The line of the core cut off, for the log: when its turn began, its
  // logical CPUs and its failure.
  runlog::Entry cutOffLine;
};
std::optional<GoingOn> GoOn(const Read& read);

// The question that offers to go on, after what the user is told of the run:
// "... Weiter mit Kern 10?"
std::wstring GoOnQuestion(const Read& read, const GoingOn& goingOn);

}  // namespace runrecord
