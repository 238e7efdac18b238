// A run's result as JSON and the history made from a folder of them: each
// verdict and way as scripts read it, texts from outside escaped, numbers
// as numbers, nothing guessed; a run cut off as "interrupted" with how far
// it got; the history newest first with a cell per core, and the files it
// cannot read named. With CALORIX_RESULT_SAMPLES set, each result is also
// written into that folder, where the schema's check reads them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "history_page.h"
#include "json_read.h"
#include "report_book.h"
#include "result_json.h"

namespace {

void KeepSample(const std::string& name, const std::string& json) {
  const char* folder = std::getenv("CALORIX_RESULT_SAMPLES");
  if (folder == nullptr || *folder == '\0') return;
  std::ofstream(std::string(folder) + "/" + name + ".json", std::ios::binary) << json;
}

const json::Value& At(const json::Value& value, std::string_view key) {
  static const json::Value kNothing;
  const json::Value* found = value.Find(key);
  EXPECT_NE(found, nullptr) << key;
  return found != nullptr ? *found : kNothing;
}

std::wstring Wide(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

bool IsNull(const json::Value& value) { return std::holds_alternative<std::nullptr_t>(value.data); }

// A run's book as the launcher's books fill it, core by core on cores 0
// and 1 or on one CPU, ended with `verdict`.
report::Page Ran(const runlog::Entry& entry, run::Verdict verdict, const std::wstring& state) {
  report::Book book;
  book.page.cpuName = L"Quintarel \"Q9\" <5000>";
  book.page.logicalCpus = 4;
  book.page.cores = 2;
  book.page.ramBytes = 16ULL << 30;
  book.page.windows = L"Windows 10 (Build 19045)";
  book.page.machine.cpuVendor = L"GenuineQuint";
  book.page.machine.cpuFamily = 6;
  book.page.machine.cpuModel = 183;
  book.page.machine.cpuStepping = 1;
  book.page.machine.microcode = 0x12B;
  book.page.machine.windowsVersion = L"10.0";
  book.page.machine.windowsBuild = 19045;
  book.page.machine.firmware.boardSerial = L"BX\\42";
  book.Started(entry, report::ShownTime(entry.start));
  const bool coreByCore = !entry.cores.empty();
  if (coreByCore) {
    book.CoreBegan(0, {0}, 0);
    run::CoreEnd first{0, {0}, 0, L"Beendet", L"Takt …"};
    first.outcome = {0, std::nullopt, run::ClockSummary{4.71, 4.52}};
    first.figures = L"14,3 GFLOP/s je CPU";
    first.values = {{"passesPerSecond", 21.5}, {"gflopsPerCpu", 14.3}};
    book.CoreEnded(first, 60'000);
    book.CoreBegan(1, {1}, 60'000);
    book.HardwareEventSeen(70'000,
                           {L"WHEA 19 auf CPU 1 (Kern 1)", 19, 1U, 1U, L"Kern 1 fehlerhaft", true});
    run::CoreEnd second{1, {1}, 60'000, state, L"…"};
    if (verdict != run::Verdict::Finished && verdict != run::Verdict::Aborted) {
      second.outcome = {1, run::RunFailure{state, L"Pass 7: \"falsch\" </b>"}, std::nullopt};
    }
    second.verdict = verdict;
    book.CoreEnded(second, 81'000);
  }
  book.Ended({verdict, state, verdict == run::Verdict::Finished ? L"" : L"Meldung"},
             L"17.12.2026 20:04:26", 81'000);
  book.page.ended = runlog::Later(entry.start, 81);
  return book.page;
}

TEST(ResultJson, EachVerdictAndWayAsScriptsReadIt) {
  struct Case {
    const char* sample;
    run::LoadMode mode;
    std::size_t cpus;
    run::Load load;
    run::Verdict verdict;
    std::wstring state;
    const char* way;
    const char* loadName;
    const char* set;
    const char* verdictName;
  };
  const Case cases[] = {
      {"one-cpu-passed", run::LoadMode::OneOrTwo, 1, run::SieveLoad{}, run::Verdict::Finished,
       L"Beendet", "one-cpu", "sieve", nullptr, "passed"},
      {"two-cpus-aborted", run::LoadMode::OneOrTwo, 2, run::SieveLoad{}, run::Verdict::Aborted,
       L"Abgebrochen", "two-cpus", "sieve", nullptr, "aborted"},
      {"every-cpu-failed", run::LoadMode::EveryCpu, 4, run::FftLoad{vectorset::Set::Avx2},
       run::Verdict::Failed, L"Fehler", "every-cpu", "fft", "avx2", "failed"},
      {"core-by-core-wrong-result", run::LoadMode::CoreByCore, 1,
       run::VectorLoad{vectorset::Set::Avx512}, run::Verdict::ComputeError, L"Rechenfehler",
       "core-by-core", "vector", "avx512", "wrong-result"},
      {"core-by-core-mix-passed", run::LoadMode::CoreByCore, 1, run::MixLoad{vectorset::Set::Avx},
       run::Verdict::Finished, L"Beendet", "core-by-core", "mix", "avx", "passed"},
      {"every-cpu-memory-passed", run::LoadMode::EveryCpu, 4,
       run::MemoryLoad{vectorset::Set::Sse2, 2ULL << 30}, run::Verdict::Finished, L"Beendet",
       "every-cpu", "memory", "sse2", "passed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    runlog::Entry entry{{2026, 12, 17, 20, 3, 5, 60},
                        2,
                        c.cpus,
                        c.mode == run::LoadMode::EveryCpu,
                        L"",
                        L"",
                        c.mode == run::LoadMode::CoreByCore ? std::vector<std::uint32_t>{0, 1}
                                                            : std::vector<std::uint32_t>{},
                        c.load};
    entry.note = L"=Kurve -10 \"Kern 3\"";
    const std::string text = report::ResultJson(Ran(entry, c.verdict, c.state));
    KeepSample(c.sample, text);
    const auto read = json::Parse(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(At(*read, "format").Text(), L"calorix3-ergebnis");
    EXPECT_EQ(At(*read, "version").Number(), 1.0);
    EXPECT_EQ(At(*read, "verdict").Text(), Wide(c.verdictName));
    EXPECT_EQ(At(*read, "exitCode").Number(), static_cast<double>(c.verdict));
    EXPECT_EQ(At(*read, "state").Text(), c.state);
    EXPECT_EQ(At(*read, "note").Text(), L"=Kurve -10 \"Kern 3\"")
        << "as given: JSON is no spreadsheet";
    EXPECT_EQ(At(*read, "way").Text(), Wide(c.way));
    EXPECT_EQ(At(*read, "load").Text(), Wide(c.loadName));
    if (c.set != nullptr) {
      EXPECT_EQ(At(*read, "set").Text(), Wide(c.set));
    } else {
      EXPECT_TRUE(IsNull(At(*read, "set")));
    }
    EXPECT_EQ(At(*read, "minutes").Number(), 2.0);
    EXPECT_EQ(At(*read, "started").Text(), L"2026-12-17T20:03:05+01:00");
    EXPECT_EQ(At(*read, "ended").Text(), L"2026-12-17T20:04:26+01:00");
    const json::Value& machine = At(*read, "machine");
    EXPECT_EQ(At(machine, "cpuName").Text(), L"Quintarel \"Q9\" <5000>");
    EXPECT_EQ(At(machine, "microcode").Number(), 0x12B);
    EXPECT_EQ(At(machine, "ramBytes").Number(), static_cast<double>(16ULL << 30));
    EXPECT_EQ(At(At(machine, "board"), "serial").Text(), L"BX\\42");
    EXPECT_TRUE(IsNull(At(At(machine, "board"), "maker"))) << "not given: null, never guessed";
    EXPECT_TRUE(IsNull(At(machine, "computerName")));
    EXPECT_EQ(At(At(machine, "windows"), "build").Number(), 19045.0);
    EXPECT_EQ(IsNull(At(*read, "memory")), !std::holds_alternative<run::MemoryLoad>(c.load));
    const json::Items* cores = At(*read, "cores").Array();
    ASSERT_NE(cores, nullptr);
    if (c.mode != run::LoadMode::CoreByCore) {
      EXPECT_TRUE(cores->empty());
      continue;
    }
    ASSERT_EQ(cores->size(), 2U);
    const json::Value& first = (*cores)[0];
    EXPECT_EQ(At(first, "verdict").Text(), L"passed");
    EXPECT_EQ(At(first, "seconds").Number(), 60.0);
    EXPECT_EQ(At(first, "clockMedianGHz").Number(), 4.71);
    EXPECT_EQ(At(At(first, "figures"), "gflopsPerCpu").Number(), 14.3);
    EXPECT_EQ(At(At(first, "figures"), "passesPerSecond").Number(), 21.5);
    EXPECT_TRUE(IsNull(At(first, "firstError")));
    const json::Value& second = (*cores)[1];
    EXPECT_EQ(At(second, "verdict").Text(), At(*read, "verdict").Text());
    EXPECT_TRUE(IsNull(At(second, "clockMedianGHz")));
    EXPECT_EQ(At(second, "hardwareErrors").Number(), 1.0);
    if (c.verdict != run::Verdict::Finished) {
      EXPECT_EQ(At(At(second, "firstError"), "seconds").Number(), 81.0);
      EXPECT_EQ(At(At(second, "firstError"), "message").Text(), L"Pass 7: \"falsch\" </b>");
    }
    const json::Value& errors = At(*read, "hardwareErrors");
    EXPECT_EQ(At(errors, "watched").Bool(), true);
    const json::Value& event = (*At(errors, "events").Array())[0];
    EXPECT_EQ(At(event, "eventId").Number(), 19.0);
    EXPECT_EQ(At(event, "cpu").Number(), 1.0);
    EXPECT_EQ(At(event, "failed").Bool(), true);
  }
}

TEST(ResultJson, TheMemoryLoadsWrongWordsAreCountedByBitLaneAndPatternWithTheFirstInFull) {
  runlog::Entry entry{
      {2026, 12, 17, 20, 3, 5, 60},
      1,
      4,
      true,
      L"",
      L"",
      {},
      run::MemoryLoad{vectorset::Set::Avx2, 8ULL << 30, false, true, vectorset::Set::Avx512}};
  report::Book book;
  book.Started(entry, report::ShownTime(entry.start));
  run::WrongWordsCounted counted;
  counted.errors.Add(0, std::uint64_t{1} << 40, 0, memorypattern::Pattern::Checkerboard);
  counted.first.push_back(
      {{4096, 0, std::uint64_t{1} << 40, 0, memorypattern::Pattern::Checkerboard, 2, 1'500},
       L"vorlakm.exe (AVX2) auf CPU 1 (Kern 0)",
       1});
  book.LoadTold(2'000, counted);
  book.Ended(
      {run::Verdict::ComputeError, L"Rechenfehler", L"Der Speichertest fand 1 falsches Wort"},
      L"17.12.2026 20:04:05", 60'000);
  const std::string text = report::ResultJson(book.page);
  KeepSample("every-cpu-memory-wrong-words", text);
  const auto read = json::Parse(text);
  ASSERT_TRUE(read) << text;
  const json::Value& words = At(At(*read, "memory"), "wrongWords");
  EXPECT_EQ(At(words, "words").Number(), 1.0);
  EXPECT_EQ(At(words, "readRightAgain").Number(), 1.0);
  EXPECT_EQ((*At(words, "byBit").Array())[40].Number(), 1.0);
  EXPECT_EQ((*At(words, "byLane").Array())[5].Number(), 1.0);
  EXPECT_EQ((*At(words, "byPattern").Array())[6].Number(), 1.0) << "the checkerboard";
  const json::Value& first = (*At(words, "first").Array())[0];
  EXPECT_EQ(At(first, "seconds").Number(), 1.5);
  EXPECT_EQ(At(first, "read").Text(), L"0x0000010000000000");
  EXPECT_EQ(At(first, "pass").Number(), 3.0);
  EXPECT_EQ(At(At(*read, "memory"), "firstErrorEnds").Bool(), false);
  EXPECT_EQ(At(At(*read, "memory"), "underLoad").Bool(), true);
  EXPECT_EQ(At(At(*read, "memory"), "heat").Text(), L"avx512");
}

runrecord::Read CutOff() {
  // Core by core, cut off 20 s into core 2's turn after cores 0 and 1, core 1 failed.
  runrecord::Read read;
  read.recognized = true;
  read.start = runlog::LocalTime{2026, 12, 17, 20, 3, 5, 60};
  read.mode = run::LoadMode::CoreByCore;
  read.minutes = 1;
  read.cpus = 1;
  read.cores = {0, 1, 2, 3};
  read.core = 2;
  read.coreCpus = {2};
  read.coreSinceMs = 120'000;
  read.seenMs = 140'000;
  read.note = L"LLC 2";
  read.done = {{0, std::nullopt, run::ClockSummary{4.1, 3.9}},
               {1, run::RunFailure{L"Rechenfehler", L"falsch"}, std::nullopt}};
  return read;
}

TEST(ResultJson, ARunCutOffIsInterruptedWithHowFarItGotAndTheCoresItHadDone) {
  report::Page pc;
  pc.cores = 4;
  const std::string text =
      report::ResultJson(report::InterruptedPage(CutOff(), L"Der Lauf endete nicht.", pc));
  KeepSample("core-by-core-interrupted", text);
  const auto read = json::Parse(text);
  ASSERT_TRUE(read) << text;
  EXPECT_EQ(At(*read, "verdict").Text(), L"interrupted");
  EXPECT_TRUE(IsNull(At(*read, "exitCode"))) << "no exit code was ever given";
  EXPECT_EQ(At(*read, "state").Text(), L"Unterbrochen");
  EXPECT_EQ(At(*read, "note").Text(), L"LLC 2");
  EXPECT_TRUE(IsNull(At(*read, "ended")));
  EXPECT_EQ(At(At(*read, "hardwareErrors"), "watched").Bool(), false);
  const json::Items* cores = At(*read, "cores").Array();
  ASSERT_TRUE(cores != nullptr && cores->size() == 3U);
  EXPECT_EQ(At((*cores)[0], "verdict").Text(), L"passed");
  EXPECT_EQ(At((*cores)[1], "verdict").Text(), L"wrong-result");
  EXPECT_EQ(At((*cores)[2], "core").Number(), 2.0);
  EXPECT_EQ(At((*cores)[2], "verdict").Text(), L"interrupted");
  EXPECT_EQ(At((*cores)[2], "seconds").Number(), 20.0);
  EXPECT_EQ(At((*cores)[2], "cpus").Array()->size(), 1U);
}

std::string Result(const char* started, const char* verdict, const std::string& note,
                   const std::string& cores) {
  return std::string("{\"format\":\"calorix3-ergebnis\",\"version\":1,\"verdict\":\"") + verdict +
         "\",\"state\":\"S\",\"note\":" + note + ",\"wayShown\":\"Kern für Kern\",\"minutes\":1," +
         "\"started\":\"" + started + "\",\"machine\":{\"cores\":3},\"cores\":[" + cores + "]}";
}

TEST(HistoryPage, RunsNewestFirstACellPerCoreAndTheFilesItCannotReadNamed) {
  const std::vector<report::ResultFile> files = {
      {L"2026-12-17 20-03-05.json",
       Result("2026-12-17T20:03:05+01:00", "wrong-result", "\"=Kurve -10\"",
              "{\"core\":0,\"verdict\":\"passed\",\"state\":\"Beendet\"},"
              "{\"core\":1,\"verdict\":\"wrong-result\",\"state\":\"Rechenfehler\","
              "\"firstError\":{\"seconds\":3,\"message\":\"Pass 7: <falsch>\"}}"),
       true},
      // Later by the clock, though earlier on its own offset.
      {L"2026-12-17 19-40-00.json",
       Result("2026-12-17T19:40:00+00:00", "passed", "\"<script>x</script>\"",
              "{\"core\":0,\"verdict\":\"passed\",\"state\":\"Beendet\"}"),
       false},
      {L"2026-12-16 10-00-00.json", std::nullopt, true},
      {L"kaputt.json", std::string("{\"format\":\"calorix3-ergebnis\",\"version\":1"), false},
      {L"fremd.json", std::string("{\"format\":\"anders\",\"version\":1,\"verdict\":\"x\"}"),
       false},
      {L"neuer.json",
       std::string("{\"format\":\"calorix3-ergebnis\",\"version\":2,\"verdict\":"
                   "\"passed\"}"),
       false},
  };
  const std::string html = report::HistoryHtml(files);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  const auto first = html.find("19:40:00");
  const auto second = html.find("20:03:05");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second) << "19:40 UTC is after 20:03 at +01:00";
  EXPECT_EQ(html.find("<a href=\"2026-12-17%2019-40-00.html\""), std::string::npos)
      << "no page of its own, no link";
  EXPECT_NE(html.find("<a href=\"2026-12-17%2020-03-05.html\">"), std::string::npos);
  // Three cores' columns: the PC's, though no run tested core 2.
  EXPECT_NE(html.find("<th title=\"Kern 2\">2</th>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"kern fehler\" title=\"Kern 1: Rechenfehler: Pass 7: "
                      "&lt;falsch&gt;\">"),
            std::string::npos);
  EXPECT_NE(html.find("<td class=\"kern gut\" title=\"Kern 0: Beendet\">"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"kern nicht\" title=\"nicht geprüft\">"), std::string::npos);
  EXPECT_NE(html.find("=Kurve -10"), std::string::npos);
  EXPECT_NE(html.find("2 Läufe"), std::string::npos);
  EXPECT_NE(html.find("Übersprungen: 2026-12-16 10-00-00.json (fehlt), kaputt.json (kein lesbares "
                      "Ergebnis), fremd.json (kein lesbares Ergebnis), neuer.json (kein lesbares "
                      "Ergebnis)."),
            std::string::npos);

  EXPECT_NE(report::HistoryHtml({}).find("Noch keine Ergebnisse."), std::string::npos);
  EXPECT_EQ(report::LinkTo(L"C:\\Users\\Jörg\\Berichte\\Verlauf.html"),
            "file:///C:/Users/J%C3%B6rg/Berichte/Verlauf.html");
  EXPECT_EQ(report::LinkTo(L"a b#c?d%e.html"), "a%20b%23c%3Fd%25e.html");
}

TEST(HistoryPage, TheResultsItWritesReadBack) {
  runlog::Entry entry{{2026, 12, 17, 20, 3, 5, -300},       1, 1, false, L"", L"", {0, 1},
                      run::VectorLoad{vectorset::Set::Avx2}};
  entry.note = L"SoC 1,25 V";
  const report::Page page = Ran(entry, run::Verdict::ComputeError, L"Rechenfehler");
  const auto run = report::ReadResult(report::ResultJson(page));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->started, entry.start);
  EXPECT_EQ(run->note, L"SoC 1,25 V");
  EXPECT_EQ(run->way, L"Kern für Kern, AVX2: 0, 1, 1 Minute");
  EXPECT_EQ(run->outcome, report::Outcome::Failed);
  ASSERT_EQ(run->cores.size(), 2U);
  EXPECT_EQ(run->cores[0].outcome, report::Outcome::Held);
  EXPECT_EQ(run->cores[1].outcome, report::Outcome::Failed);
  for (const wchar_t* broken : {L"2026-12-17 20:03:05", L"2026-13-17T20:03:05+01:00",
                                L"2026-12-17T20:03:05Z", L"2026-12-17T20:03:05+0100"}) {
    EXPECT_FALSE(runlog::ReadIsoTime(std::wstring_view(broken))) << broken;
  }
}

}  // namespace
