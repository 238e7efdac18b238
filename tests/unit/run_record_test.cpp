// The record of a run in progress: written and read back in every mode,
// read as far as it goes when a crash cut it off or left garbage, and what
// the user and the log are told of a run that did not end.

#include "run_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf8.h"

namespace {

using run::LoadMode;
using runrecord::Record;

const runlog::LocalTime kStart{2026, 12, 16, 14, 3, 7, 60};

Record OneCpu() { return {kStart, LoadMode::OneOrTwo, 30, 1, {}, {}, {}, 0, 620'000}; }
Record TwoCpus() { return {kStart, LoadMode::OneOrTwo, 5, 2, {}, {}, {}, 0, 10'000}; }
Record EveryCpu() { return {kStart, LoadMode::EveryCpu, 60, 16, {}, {}, {}, 0, 3'590'000}; }
// Core 5 of 16, at 10 minutes a core: far into the second hour.
Record CoreByCore() {
  return {kStart,
          LoadMode::CoreByCore,
          10,
          2,
          {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
          5,
          {10, 11},
          3'000'003,
          3'201'999};
}

// Every field read back equals the one written, where it was read at all.
void ExpectReadAsWritten(const runrecord::Read& read, const Record& written) {
  EXPECT_TRUE(!read.start || *read.start == written.start);
  EXPECT_TRUE(!read.mode || *read.mode == written.mode);
  EXPECT_TRUE(!read.minutes || *read.minutes == written.minutes);
  EXPECT_TRUE(!read.cpus || *read.cpus == written.cpus);
  EXPECT_TRUE(read.cores.empty() || read.cores == written.cores);
  EXPECT_TRUE(!read.core || read.core == written.core);
  EXPECT_TRUE(read.coreCpus.empty() || read.coreCpus == written.coreCpus);
  EXPECT_TRUE(!read.coreSinceMs || *read.coreSinceMs == written.coreSinceMs);
  EXPECT_TRUE(!read.seenMs || *read.seenMs == written.seenMs);
  EXPECT_TRUE(!run::SetOf(read.load) || run::SetOf(read.load) == run::SetOf(written.load));
}

// The same runs with the vector load.
Record WithVector(Record record, vectorset::Set set) {
  record.load = run::VectorLoad{set};
  return record;
}

TEST(RunRecord, IsReadBackWholeInEveryMode) {
  for (const Record& written : {OneCpu(), TwoCpus(), EveryCpu(), CoreByCore()}) {
    // As the file holds it: padded with line breaks.
    const auto read = runrecord::Parse(runrecord::Text(written) + std::string(70, '\n'));
    EXPECT_TRUE(read.recognized);
    ASSERT_TRUE(read.start && read.mode && read.minutes && read.cpus && read.seenMs);
    ExpectReadAsWritten(read, written);
    EXPECT_EQ(read.cores, written.cores);
    EXPECT_EQ(read.core, written.core);
    EXPECT_EQ(read.coreCpus, written.coreCpus);
    EXPECT_EQ(read.coreSinceMs.has_value(), written.core.has_value());
  }
}

TEST(RunRecord, SaysWhenTheRunBeganHowItLoadedHowFarItGotAndWhatThatMeans) {
  const std::wstring what =
      L" Der PC ist abgestürzt oder neu gestartet, oder das Programm wurde beendet.";
  struct Case {
    Record record;
    std::wstring message;
  };
  const Case cases[] = {
      {CoreByCore(),
       L"Der Lauf vom 16.12.2026 um 14:03 (Kern für Kern, 10 Minuten je Kern) endete nicht: Kern "
       L"5 (CPU 10, 11) lief seit 50:00, zuletzt gesehen nach 53:21." +
           what + L" Kern 5 ist bei seiner Einstellung wahrscheinlich nicht stabil."},
      {EveryCpu(),
       L"Der Lauf vom 16.12.2026 um 14:03 (Alle CPUs, 16 CPUs, 60 Minuten) endete nicht, zuletzt "
       L"gesehen nach 59:50." +
           what +
           L" Unter Last auf allen CPUs liegt das meist an der Kühlung, am Netzteil oder an den "
           L"Einstellungen für alle Kerne."},
      {OneCpu(),
       L"Der Lauf vom 16.12.2026 um 14:03 (Eine CPU, 30 Minuten) endete nicht, zuletzt gesehen "
       L"nach 10:20." +
           what +
           L" Wahrscheinlich ist ein Kern bei seiner Einstellung nicht stabil; welcher, zeigt ein "
           L"Lauf „Kern für Kern“."},
      {TwoCpus(),
       L"Der Lauf vom 16.12.2026 um 14:03 (Zwei CPUs, 5 Minuten) endete nicht, zuletzt gesehen "
       L"nach 00:10." +
           what +
           L" Wahrscheinlich ist ein Kern bei seiner Einstellung nicht stabil; welcher, zeigt ein "
           L"Lauf „Kern für Kern“."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runrecord::Message(runrecord::Parse(runrecord::Text(c.record))), c.message);
  }
  // Core by core, hours into the run.
  Record late = CoreByCore();
  late.coreSinceMs = 9'000'000;
  late.seenMs = 9'184'000;
  EXPECT_NE(runrecord::Message(runrecord::Parse(runrecord::Text(late)))
                .find(L"lief seit 2:30:00, zuletzt gesehen nach 2:33:04."),
            std::wstring::npos);
}

TEST(RunRecord, ACutOffRecordIsReadAsFarAsItGoesAndNeverWrongly) {
  for (const Record& written : {EveryCpu(), CoreByCore()}) {
    const std::string text = runrecord::Text(written);
    for (std::size_t length = 0; length <= text.size(); ++length) {
      SCOPED_TRACE(length);
      // A number cut short would be a wrong one: only whole lines count.
      const auto read = runrecord::Parse(text.substr(0, length));
      ExpectReadAsWritten(read, written);
      const std::wstring message = runrecord::Message(read);
      EXPECT_NE(message.find(L"endete nicht"), std::wstring::npos);
      EXPECT_NE(message.find(L"Der PC ist abgestürzt"), std::wstring::npos);
    }
  }
}

TEST(RunRecord, AnEmptyOrGarbledRecordIsARunWhoseDetailsAreUnreadable) {
  const std::string unreadable[] = {
      "",
      std::string(512, '\0'),
      std::string(512, '\n'),
      std::string("\xFF\xFE\x00\x41garbage\n\n\x01\x02", 15),
      "start 2026-12-16T14:03:07+01:00\nmode every-cpu\n",  // not ours: no first line
      "calorix3 run 1\n",
      "calorix3 run 1\nstart nonsense\nmode sideways\nminutes -\ncores 1,,2\nseen-ms x\n",
  };
  for (const auto& text : unreadable) {
    const auto read = runrecord::Parse(text);
    EXPECT_EQ(runrecord::Message(read),
              L"Ein Lauf endete nicht; seine Angaben sind nicht lesbar. Der PC ist abgestürzt "
              L"oder neu gestartet, oder das Programm wurde beendet.");
  }
  // Half a record: what is there is said.
  const auto half = runrecord::Parse("calorix3 run 1\nstart 2026-12-16T14:03:07+01:00\nmode co");
  EXPECT_EQ(runrecord::Message(half),
            L"Der Lauf vom 16.12.2026 um 14:03 endete nicht. Der PC ist abgestürzt oder neu "
            L"gestartet, oder das Programm wurde beendet.");
}

TEST(RunRecord, TheLogsLineHasTheRunsOwnFieldsAndUnterbrochen) {
  const auto line = [](const std::string& text) {
    return runlog::Line(runrecord::LogEntry(runrecord::Parse(text)));
  };
  const std::wstring coreLine = line(runrecord::Text(CoreByCore()));
  EXPECT_EQ(coreLine.rfind(L"2026-12-16T14:03:07+01:00;10;Kern für Kern mit Hyper-Threading: "
                           L"0-15;Unterbrochen;Der Lauf vom 16.12.2026 um 14:03",
                           0),
            0U)
      << coreLine.c_str();
  EXPECT_EQ(line(runrecord::Text(EveryCpu()))
                .rfind(L"2026-12-16T14:03:07+01:00;60;16 (alle);"
                       L"Unterbrochen;Der Lauf",
                       0),
            0U);
  // Nothing known: the fields stay empty.
  EXPECT_EQ(line(""),
            L";;;Unterbrochen;\"Ein Lauf endete nicht; seine Angaben sind nicht lesbar. Der PC ist "
            L"abgestürzt oder neu gestartet, oder das Programm wurde beendet.\"\r\n");
}

TEST(RunRecord, RunTimesCarryIntoHours) {
  const std::pair<std::uint32_t, std::wstring> cases[] = {
      {0, L"00:00"},           {59'999, L"00:59"},      {3'599'999, L"59:59"},
      {3'600'000, L"1:00:00"}, {7'384'000, L"2:03:04"}, {36'000'000, L"10:00:00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(runrecord::RunTime(ms), text) << ms;
}

TEST(RunRecord, AVectorRunKeepsItsSetThroughTheRecordIntoTheMessageAndTheLog) {
  const Record everyCpu = WithVector(EveryCpu(), vectorset::Set::Avx512);
  const Record coreByCore = WithVector(CoreByCore(), vectorset::Set::Avx2);
  for (const Record& written :
       {everyCpu, coreByCore, WithVector(TwoCpus(), vectorset::Set::Sse2)}) {
    EXPECT_EQ(runrecord::Parse(runrecord::Text(written)).load, written.load);
    // Cut off anywhere: never read as another set, nor as the sieve once
    // the set was read.
    const std::string text = runrecord::Text(written);
    for (std::size_t length = 0; length <= text.size(); ++length) {
      ExpectReadAsWritten(runrecord::Parse(text.substr(0, length)), written);
    }
  }
  const auto message = [](const Record& record) {
    return runrecord::Message(runrecord::Parse(runrecord::Text(record)));
  };
  EXPECT_EQ(message(everyCpu).rfind(
                L"Der Lauf vom 16.12.2026 um 14:03 (Alle CPUs, AVX-512, 16 CPUs, 60 Minuten)", 0),
            0U);
  EXPECT_EQ(
      message(coreByCore)
          .rfind(L"Der Lauf vom 16.12.2026 um 14:03 (Kern für Kern, AVX2, 10 Minuten je Kern)", 0),
      0U);
  EXPECT_EQ(message(WithVector(TwoCpus(), vectorset::Set::Sse2))
                .rfind(L"Der Lauf vom 16.12.2026 um 14:03 (Zwei CPUs, SSE2, 5 Minuten)", 0),
            0U);
  const auto line = runlog::Line(runrecord::LogEntry(runrecord::Parse(runrecord::Text(everyCpu))));
  EXPECT_EQ(line.rfind(L"2026-12-16T14:03:07+01:00;60;Alle CPUs, AVX-512: 0-15;Unterbrochen;", 0),
            0U);
}

TEST(RunRecord, AMemoryRunKeepsItsSizeThroughTheRecordIntoTheMessageAndTheLog) {
  Record memory = EveryCpu();
  memory.load = run::MemoryLoad{{}, 19'968ULL << 20};
  const auto read = runrecord::Parse(runrecord::Text(memory));
  EXPECT_EQ(read.load, memory.load);
  EXPECT_EQ(
      runrecord::Message(read).rfind(
          L"Der Lauf vom 16.12.2026 um 14:03 (Arbeitsspeicher 19,5 GB, 16 CPUs, 60 Minuten)", 0),
      0U);
  const auto line = runlog::Line(runrecord::LogEntry(read));
  EXPECT_EQ(
      line.rfind(L"2026-12-16T14:03:07+01:00;60;Arbeitsspeicher 19,5 GB: 0-15;Unterbrochen;", 0),
      0U);

  // Its set, where the run named one.
  memory.load = run::MemoryLoad{vectorset::Set::Avx512, 19'968ULL << 20};
  const auto withSet = runrecord::Parse(runrecord::Text(memory));
  EXPECT_EQ(runrecord::Message(withSet).rfind(L"Der Lauf vom 16.12.2026 um 14:03 (Arbeitsspeicher "
                                              L"19,5 GB, AVX-512, 16 CPUs, 60 Minuten)",
                                              0),
            0U);
  EXPECT_EQ(runlog::Line(runrecord::LogEntry(withSet))
                .rfind(L"2026-12-16T14:03:07+01:00;60;Arbeitsspeicher 19,5 GB, AVX-512: "
                       L"0-15;Unterbrochen;",
                       0),
            0U);

  // The wrong words it had counted, and whether the first was to end it.
  memory.load = run::MemoryLoad{vectorset::Set::Avx2, 19'968ULL << 20, true};
  memory.wrongWords = 5;
  const auto counted = runrecord::Parse(runrecord::Text(memory));
  EXPECT_EQ(counted.load, memory.load);
  EXPECT_EQ(counted.wrongWords, 5U);
  EXPECT_NE(runrecord::Message(counted).find(L" Bis dahin 5 falsche Wörter. "), std::wstring::npos)
      << Utf8(runrecord::Message(counted));
  EXPECT_EQ(runrecord::Message(withSet).find(L"Bis dahin"), std::wstring::npos) << "none counted";
}

TEST(RunRecord, WhatWindowsWroteAtTheRestartIsNamedAndCountsOnTheCoreItNames) {
  // Core 5 was under test; Windows named core 3 after the restart.
  Record record = CoreByCore();
  record.stage = 5;
  for (std::uint32_t core = 0; core < 5; ++core) record.done.push_back({core, {}, {}});
  record.hardwareErrorMark = 4711;
  auto read = runrecord::Parse(runrecord::Text(record));
  EXPECT_EQ(read.hardwareErrorMark, 4711U);
  read.afterRestart = L"Windows meldete nach dem Neustart einen Hardwarefehler auf CPU 6 (Kern 3).";
  read.crashCore = 3;
  const std::wstring message = runrecord::Message(read);
  EXPECT_NE(message.find(L"zuletzt gesehen nach 53:21. Windows meldete nach dem Neustart einen "
                         L"Hardwarefehler auf CPU 6 (Kern 3)."),
            std::wstring::npos)
      << std::string(message.begin(), message.end());
  EXPECT_NE(runrecord::LogEntry(read).message.find(read.afterRestart), std::wstring::npos);
  const auto going = runrecord::GoOn(read);
  ASSERT_TRUE(going);
  ASSERT_EQ(going->resume.done.size(), 6U);
  EXPECT_EQ(going->resume.done.back().core, 3U) << "the crash counts on the core named";
  ASSERT_TRUE(going->resume.done.back().failure);
  EXPECT_EQ(going->resume.done.back().failure->message, read.afterRestart);

  // Where Windows named no core, on the core under test, as before.
  read.crashCore.reset();
  EXPECT_EQ(runrecord::GoOn(read)->resume.done.back().core, 5U);
}

TEST(RunRecord, TheFirstMachineCheckPastTheMarkNamesItsCpuByItsApicId) {
  // Four cores of two CPUs, APIC IDs as the CPUs' numbers.
  processors::Machine machine;
  machine.groups = {0xFF};
  for (unsigned first = 0; first < 8; first += 2) machine.cores.push_back({0, 3ULL << first});
  const std::vector<std::uint32_t> apics = {0, 1, 2, 3, 4, 5, 6, 7};
  struct Case {
    const char* what;
    std::vector<hwerrors::Event> events;
    std::wstring afterRestart;
    std::optional<std::uint32_t> crashCore;
  };
  const Case cases[] = {
      {"a corrected error first, then the machine check on CPU 6",
       {{4712, 19, 2, 1}, {4713, 18, 6, 3}, {4714, 18, 0, 3}},
       L"Windows meldete nach dem Neustart einen Hardwarefehler auf CPU 6 (Kern 3).",
       3},
      {"a machine check that names no CPU",
       {{4712, 18, std::nullopt, 3}},
       L"Windows meldete nach dem Neustart einen Hardwarefehler.",
       std::nullopt},
      {"one whose APIC ID no CPU has",
       {{4712, 18, 42, 3}},
       L"Windows meldete nach dem Neustart einen Hardwarefehler.",
       std::nullopt},
      {"corrected errors only",
       {{4712, 19, 6, 1}, {4713, 17, std::nullopt, std::nullopt}},
       L"",
       std::nullopt},
      {"none", {}, L"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = runrecord::Parse(runrecord::Text(CoreByCore()));
    runrecord::ReadRestart(read, c.events, machine, apics);
    EXPECT_EQ(read.afterRestart, c.afterRestart);
    EXPECT_EQ(read.crashCore, c.crashCore);
  }
}

}  // namespace
