// Runs core by core as tuners use them: the load rests for a second in
// every ten of a core's turn, the turn ends on its minute, and a run cut off
// by the PC going down goes on with the next core, its cores before kept:
// on a hand-turned clock, and through the record of the run.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KernelExitCode.h"
#include "fake_run_host.h"
#include "load_run.h"
#include "run_record.h"

namespace {

using run::Kernel;
using runtest::FakeHost;

// Two cores of two CPUs each (CPU 0 to 3).
class LoadChangesTest : public runtest::LoadRunTest {
 protected:
  void SetUp() override {
    host.mode = run::LoadMode::CoreByCore;
    host.minutes = 1;
    host.dual = true;
    host.loadChanges = true;
    host.machine.groups = {0xF};
    host.machine.cores = {{0, 0x3}, {0, 0xC}};
  }

  // Ticks a second apart, and the extra tick asked for when it is due.
  void Tick() {
    const ticks::Tick next = host.now + 1000;
    while (!host.extraTicks.empty() && host.extraTicks.front() <= next && host.running) {
      host.now = host.extraTicks.front();
      host.extraTicks.erase(host.extraTicks.begin());
      handlers.TimerTimer();
    }
    if (host.running) {
      host.now = next;
      handlers.TimerTimer();
    }
  }
};

// The rests of the first 30 s: at 9 s both kernels rest, at 10 s both load
// again; so at 19 and 20 s, 29 and 30 s.
std::vector<FakeHost::Rest> RestsOfThirtySeconds() {
  std::vector<FakeHost::Rest> rests;
  for (const ticks::Tick second : {9U, 10U, 19U, 20U, 29U, 30U}) {
    const bool rest = second % 10 == 9;
    rests.push_back({Kernel::First, rest, second * 1000U});
    rests.push_back({Kernel::Second, rest, second * 1000U});
  }
  return rests;
}

TEST_F(LoadChangesTest, BothKernelsOfTheCoreRestTheLastSecondOfEveryTen) {
  handlers.btn_startClick();
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_EQ(host.rests, RestsOfThirtySeconds());
  EXPECT_EQ(host.shapes.at(0).loadChanges, true);
}

TEST_F(LoadChangesTest, ARestBeginsAndEndsOnItsSecondHoweverLateOrEarlyTheTicksCome) {
  // Ticks a busy PC delays or brings early around the seconds: on their own,
  // they would skip the rest at 9 s (8 998, then 10 001), double the one at
  // 19 s (19 001, 19 999, then 21 000) and begin the one at 29 s late
  // (27 700, then 29 350).
  const std::map<int, int> early{{9, 2}, {20, 1}, {28, 300}};
  const std::map<int, int> late{{10, 1}, {19, 1}, {29, 350}};
  handlers.btn_startClick();
  for (int second = 1; second <= 30; ++second) {
    const auto next =
        static_cast<ticks::Tick>(second * 1000 - (early.contains(second) ? early.at(second) : 0) +
                                 (late.contains(second) ? late.at(second) : 0));
    while (!host.extraTicks.empty() && host.extraTicks.front() <= next) {
      host.now = host.extraTicks.front();
      host.extraTicks.erase(host.extraTicks.begin());
      handlers.TimerTimer();
    }
    host.now = next;
    handlers.TimerTimer();
  }
  EXPECT_EQ(host.rests, RestsOfThirtySeconds());
}

TEST_F(LoadChangesTest, SteadyWhereItIsNotAskedForAndInTheOtherWays) {
  host.loadChanges = false;
  handlers.btn_startClick();
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_TRUE(host.rests.empty());
  EXPECT_FALSE(host.shapes.at(0).loadChanges);

  host = FakeHost{};
  host.loadChanges = true;  // asked for, but only core by core
  host.dual = true;
  handlers.btn_startClick();
  for (int i = 0; i < 30; ++i) TickAfter(1000);
  EXPECT_TRUE(host.rests.empty());
}

TEST_F(LoadChangesTest, ATurnLastsItsMinuteTheRestsIncludedAndEndsOnIt) {
  handlers.btn_startClick();
  // The ticks come 7 ms after each second of the turn: the one after 59 s
  // asks for an extra tick just past the minute.
  host.now += 7;
  for (int i = 0; i < 59; ++i) {
    host.now += 1000;
    handlers.TimerTimer();
  }
  EXPECT_EQ(host.states.back(), L"Kern 0: 00:01");
  ASSERT_FALSE(host.extraTicks.empty());
  EXPECT_EQ(host.extraTicks.back(), 60'001U) << "just past the minute";
  host.now = host.extraTicks.back();
  handlers.TimerTimer();
  // Core 0 ended on its minute, core 1 began there.
  ASSERT_EQ(host.coresBegun.size(), 2U);
  EXPECT_EQ(host.coresBegun[1].sinceMs, 60'001U);
  EXPECT_EQ(host.coresEnded.size(), 1U);
  // Every second of the minute was counted down, resting or not.
  EXPECT_NE(std::find(host.states.begin(), host.states.end(), L"Kern 0: 00:50"), host.states.end());
}

TEST_F(LoadChangesTest, TheComputeWatchTakesNoRestForAStopAndFindsAStopAcrossOne) {
  // A kernel whose CPU time stands still while it rests: never a stop.
  const auto resting = [this](ticks::Tick now) {
    std::uint64_t busy = 0;
    for (ticks::Tick t = 0; t < now; t += 1000) busy += (t / 1000) % 10 == 9 ? 0 : 1000;
    return busy;
  };
  host.dual = false;
  host.cpuTime[Kernel::First] = resting;
  handlers.btn_startClick();
  for (int i = 0; i < 125 && host.running; ++i) Tick();
  EXPECT_TRUE(host.errors.empty()) << "a rest taken for a stop";
  EXPECT_EQ(host.coresEnded.size(), 2U);

  // One that stops when a rest begins, 29 s in, is found ten seconds after
  // the rest, and said to have stopped since the rest ended.
  host = FakeHost{};
  SetUp();
  host.dual = false;
  host.cpuTime[Kernel::First] = [](ticks::Tick now) { return std::min<ticks::Tick>(now, 29'000); };
  handlers.btn_startClick();
  for (int i = 0; i < 45 && host.running; ++i) Tick();
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.errors[0].rfind(L"vorlak1.exe auf CPU 0 (Kern 0) hat seit 00:30 kaum noch", 0), 0U)
      << std::string(host.errors[0].begin(), host.errors[0].end());
  EXPECT_LE(host.now, 40'000U);
}

// The record of a run core by core with its finished cores, as written
// through at each core's end.
runrecord::Record CutOffAtCore(std::size_t stage, std::vector<std::uint32_t> cores = {0, 1, 0, 1}) {
  runrecord::Record record{{2026, 12, 16, 22, 10, 0, 60},
                           run::LoadMode::CoreByCore,
                           10,
                           2,
                           std::move(cores),
                           {},
                           {},
                           0,
                           0,
                           run::VectorLoad{vectorset::Set::Avx2},
                           true,
                           stage,
                           {}};
  record.core = record.cores[stage];
  record.coreCpus = {record.cores[stage] * 2U, record.cores[stage] * 2U + 1};
  record.coreSinceMs = static_cast<std::uint32_t>(stage) * 600'000U;
  record.seenMs = record.coreSinceMs + 3'000;
  const run::CoreOutcome outcomes[] = {
      {0, std::nullopt, run::ClockSummary{4.71, 4.52}},
      {1,
       run::RunFailure{run::kComputeError,
                       L"vorlakv.exe (AVX2) auf CPU 3 (Kern 1) hat nach\n"
                       L"03:10 ein falsches Rechenergebnis\\ erhalten"},
       run::ClockSummary{4.6, 4.58}},
  };
  for (std::size_t i = 0; i < stage; ++i) record.done.push_back(outcomes[i]);
  return record;
}

TEST(GoingOn, TheRecordKeepsEachFinishedCoreAndIsReadAsFarAsItGoes) {
  const auto written = CutOffAtCore(2);
  const std::string text = runrecord::Text(written);
  const auto read = runrecord::Parse(text);
  ASSERT_EQ(read.done.size(), 2U);
  EXPECT_FALSE(read.done[0].failure);
  EXPECT_DOUBLE_EQ(read.done[0].clock->median, 4.71);
  EXPECT_DOUBLE_EQ(read.done[0].clock->lowest, 4.52);
  ASSERT_TRUE(read.done[1].failure);
  EXPECT_EQ(read.done[1].failure->state, L"Rechenfehler");
  EXPECT_EQ(read.done[1].failure->message, written.done[1].failure->message);
  EXPECT_EQ(read.stage, std::optional<std::size_t>(2));
  EXPECT_TRUE(read.loadChanges);
  // Cut off anywhere: a core's line is there whole or not at all, and the
  // run goes on only where nothing of it is missing.
  for (std::size_t length = 0; length <= text.size(); ++length) {
    const auto cut = runrecord::Parse(text.substr(0, length));
    ASSERT_LE(cut.done.size(), 2U);
    for (std::size_t i = 0; i < cut.done.size(); ++i) {
      EXPECT_EQ(cut.done[i].core, written.done[i].core) << length;
      EXPECT_EQ(cut.done[i].failure.has_value(), written.done[i].failure.has_value()) << length;
    }
    if (const auto going = runrecord::GoOn(cut)) {
      EXPECT_EQ(going->resume.done.size(), 3U) << length;
      EXPECT_EQ(going->nextCore, 1U) << length;
    }
  }
  EXPECT_TRUE(runrecord::GoOn(read));
}

TEST(GoingOn, OnlyARunCoreByCoreWithACoreLeftGoesOn) {
  EXPECT_FALSE(runrecord::GoOn(runrecord::Parse("")));
  // Cut off at its last core: nothing to go on with.
  EXPECT_FALSE(runrecord::GoOn(runrecord::Parse(runrecord::Text(CutOffAtCore(2, {0, 1, 0})))));
  // A finished core missing from the record: it cannot tell the whole run.
  auto missing = CutOffAtCore(2);
  missing.done.resize(1);
  EXPECT_FALSE(runrecord::GoOn(runrecord::Parse(runrecord::Text(missing))));
  // Not core by core.
  auto everyCpu = CutOffAtCore(1);
  everyCpu.mode = run::LoadMode::EveryCpu;
  EXPECT_FALSE(runrecord::GoOn(runrecord::Parse(runrecord::Text(everyCpu))));

  const auto going = runrecord::GoOn(runrecord::Parse(runrecord::Text(CutOffAtCore(1, {0, 1, 0}))));
  ASSERT_TRUE(going);
  EXPECT_EQ(going->nextCore, 0U);
  EXPECT_EQ(going->resume.firstStage, 2U);
  ASSERT_EQ(going->resume.done.size(), 2U);
  EXPECT_EQ(going->resume.done[1].core, 1U);
  ASSERT_TRUE(going->resume.done[1].failure);
  EXPECT_EQ(going->resume.done[1].failure->message,
            L"Kern 1: der PC lief nicht weiter (Absturz, Einfrieren oder Neustart)");
  // Its line in the log: when its turn began, the core and its CPUs.
  EXPECT_EQ(runlog::Line(going->cutOffLine),
            L"2026-12-16T22:20:00+01:00;10;Kern 1 (CPU 2, 3), AVX2;Fehler;Kern 1: der PC lief "
            L"nicht weiter (Absturz, Einfrieren oder Neustart)\r\n");
  const std::wstring question = runrecord::GoOnQuestion(
      runrecord::Parse(runrecord::Text(CutOffAtCore(1, {0, 1, 0}))), *going);
  EXPECT_EQ(question.rfind(L"Der Lauf vom 16.12.2026 um 22:10 (Kern für Kern, AVX2, 10 Minuten "
                           L"je Kern) endete nicht: Kern 1",
                           0),
            0U);
  EXPECT_TRUE(question.ends_with(L"\n\nWeiter mit Kern 0?"));
}

TEST(GoingOn, LaterCrossesMidnightMonthsAndYears) {
  EXPECT_EQ(runlog::IsoTime(runlog::Later({2026, 12, 31, 23, 50, 0, 60}, 1'200)),
            L"2027-01-01T00:10:00+01:00");
  EXPECT_EQ(runlog::IsoTime(runlog::Later({2028, 2, 28, 12, 0, 0, 0}, 2 * 86'400)),
            L"2028-03-01T12:00:00+00:00");
  EXPECT_EQ(runlog::IsoTime(runlog::Later({2026, 2, 28, 12, 0, 0, 0}, 86'400)),
            L"2026-03-01T12:00:00+00:00");
}

class GoOnRunTest : public LoadChangesTest {
 protected:
  // The run of /kerne:0,1,0 goes on after core 1 was cut off, with core 0
  // passed before it.
  void GoOnAfterCore1() {
    host.cores = {0, 1, 0};
    const auto going =
        runrecord::GoOn(runrecord::Parse(runrecord::Text(CutOffAtCore(1, host.cores))));
    ASSERT_TRUE(going);
    host.resume = going->resume;
  }
};

TEST_F(GoOnRunTest, TheRestOfTheRunRunsAndItsEndCoversTheWholeRun) {
  GoOnAfterCore1();
  host.dual = false;
  handlers.btn_startClick();
  // Only core 0's second turn runs, as the run's third stage.
  EXPECT_EQ(host.stagesBegun, std::vector<std::size_t>{2});
  ASSERT_EQ(host.shapes.size(), 1U);
  EXPECT_EQ(host.shapes[0].cores, (std::vector<std::uint32_t>{0, 1, 0}));
  EXPECT_EQ(host.shapes[0].done.size(), 2U);
  // The taskbar: two thirds done, red from the start, a core having failed.
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.front(), (run::Progress{run::Progress::State::Error, 120'000, 180'000}));
  for (int i = 0; i < 61 && host.running; ++i) Tick();
  EXPECT_FALSE(host.running);
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(
      host.errors[0].rfind(L"Kern für Kern: 2 Kerne ohne Fehler, 1 Kern mit Fehler.\n\nKern 1: "
                           L"der PC lief nicht weiter (Absturz, Einfrieren oder Neustart)",
                           0),
      0U)
      << std::string(host.errors[0].begin(), host.errors[0].end());
  EXPECT_EQ(host.ended.back().verdict, run::Verdict::Failed);
}

TEST_F(GoOnRunTest, CutOffTwiceEachCoreCutOffCountsAsFailed) {
  // Cut off at core 1, gone on with core 0, cut off again there: the record
  // written through meanwhile says so, and the next start has nothing left.
  GoOnAfterCore1();
  runrecord::Record again = CutOffAtCore(2, {0, 1, 0});
  again.done[1] = {1, run::CutOffCoreFailure(1), std::nullopt};
  const auto read = runrecord::Parse(runrecord::Text(again));
  EXPECT_FALSE(runrecord::GoOn(read)) << "core 0's second turn was the last";
  // With a fourth core, the next start offers it, two cores failed.
  again.cores = {0, 1, 0, 1};
  const auto going = runrecord::GoOn(runrecord::Parse(runrecord::Text(again)));
  ASSERT_TRUE(going);
  EXPECT_EQ(going->nextCore, 1U);
  host.cores = again.cores;
  host.resume = going->resume;
  host.dual = false;
  handlers.btn_startClick();
  for (int i = 0; i < 61 && host.running; ++i) Tick();
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.errors[0].rfind(L"Kern für Kern: 2 Kerne ohne Fehler, 2 Kerne mit Fehler.", 0),
            0U);
  EXPECT_NE(host.errors[0].find(L"Kern 0: der PC lief nicht weiter"), std::wstring::npos);
  EXPECT_NE(host.errors[0].find(L"Kern 1: der PC lief nicht weiter"), std::wstring::npos);
}

}  // namespace
