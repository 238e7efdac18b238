// Core by core with the load around: the core under test as without it,
// every other core's CPUs in bursts, and what a neighbour's failure fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_run_host.h"
#include "load_run.h"
#include "run_plan.h"
#include "run_record.h"

namespace {

using run::Kernel;
using run::LoadMode;
using runtest::FakeHost;

// Two cores of two threads (CPU 0 to 3) and two of one (CPU 4, 5).
processors::Machine FourCores() {
  processors::Machine machine;
  machine.groups = {0x3F};
  machine.cores = {{0, 0x3}, {0, 0xC}, {0, 0x10}, {0, 0x20}};
  return machine;
}

std::vector<std::uint32_t> CpusOf(const std::vector<run::PlannedKernel>& kernels) {
  std::vector<std::uint32_t> cpus;
  for (const auto& kernel : kernels) cpus.push_back(kernel.cpu->index);
  return cpus;
}

TEST(AroundPlan, EveryCpuOfTheOtherCoresCarriesTheSameLoadInBurstsNumberedAfterTheCoresOwn) {
  struct Case {
    std::optional<vectorset::Set> set;
    bool fft;
    std::wstring file;
  };
  const Case cases[] = {{std::nullopt, false, L"vorlak1.exe"},
                        {vectorset::Set::Avx2, false, L"vorlakv.exe"},
                        {vectorset::Set::Avx2, true, L"vorlakf.exe"}};
  for (const auto& c : cases) {
    for (const bool dual : {false, true}) {
      SCOPED_TRACE(std::string(c.file.begin(), c.file.end()) + (dual ? " dual" : ""));
      const run::Load load = !c.set  ? run::Load{run::SieveLoad{}}
                             : c.fft ? run::Load{run::FftLoad{c.set}}
                                     : run::Load{run::VectorLoad{c.set}};
      const auto plan = run::PlanRun(LoadMode::CoreByCore, dual, FourCores(), {1, 3}, load, true);
      EXPECT_TRUE(plan.around);
      ASSERT_EQ(plan.stages.size(), 2U);
      // The core under test as without the load around; its own second CPU
      // idles unless the box is ticked.
      const std::vector<std::uint32_t> own =
          dual ? std::vector<std::uint32_t>{2, 3} : std::vector<std::uint32_t>{2};
      EXPECT_EQ(CpusOf(plan.stages[0].kernels), own);
      EXPECT_FALSE(plan.stages[0].kernels[0].bursts);
      EXPECT_EQ(CpusOf(plan.stages[0].around), (std::vector<std::uint32_t>{0, 1, 4, 5}));
      EXPECT_EQ(CpusOf(plan.stages[1].around), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
      for (std::size_t i = 0; i < plan.stages[1].around.size(); ++i) {
        const auto& neighbour = plan.stages[1].around[i];
        EXPECT_TRUE(neighbour.bursts);
        EXPECT_EQ(neighbour.kernel, run::NumberedKernel(3 + i));
        EXPECT_EQ(neighbour.file, c.file);
        EXPECT_EQ(neighbour.set, c.set);
      }
    }
  }
  // Not asked for, or in another way to load: none around.
  EXPECT_TRUE(run::PlanRun(LoadMode::CoreByCore, false, FourCores()).stages[0].around.empty());
  const auto every = run::PlanRun(LoadMode::EveryCpu, false, FourCores(), {}, {}, true);
  EXPECT_FALSE(every.around);
  EXPECT_TRUE(every.stages[0].around.empty());
}

TEST(AroundPlan, AKernelInBurstsIsToldSoLastOnItsCommandLine) {
  EXPECT_EQ(
      run::KernelCommandLine(L"C:\\Calorix III\\vorlak1.exe", 5, std::nullopt, std::nullopt, true),
      L"\"C:\\Calorix III\\vorlak1.exe\" -5 stoesse");
  EXPECT_EQ(run::KernelCommandLine(L"C:\\Calorix III\\vorlakf.exe", 5, vectorset::Set::Avx2,
                                   std::nullopt, true),
            L"\"C:\\Calorix III\\vorlakf.exe\" -5 avx2 stoesse");
}

class AroundRunTest : public runtest::LoadRunTest {
 protected:
  void SetUp() override {
    host.mode = LoadMode::CoreByCore;
    host.minutes = 1;
    host.machine = FourCores();
    host.around = true;
    host.cores = {0, 1};
  }
  void RunCoreToItsEnd() {
    for (int i = 0; i < 60 && host.running; ++i) TickAfter(1000);
    if (host.running) TickAfter(1);
  }
  // The neighbour on CPU 4 (core 2) in each turn: the fifth kernel of
  // core 0's turn (started third of them), the fifth of core 1's.
  static constexpr Kernel kOnCpu4 = run::NumberedKernel(5);
};

TEST_F(AroundRunTest, TheNeighboursStartWithTheCoreAndEndWithItsTurnBeforeTheNextCoresStart) {
  handlers.btn_startClick();
  ASSERT_EQ(host.shapes.size(), 1U);
  EXPECT_TRUE(host.shapes[0].around);
  EXPECT_EQ(host.shapes[0].cpus, 1U) << "the CPUs under test at a time";
  ASSERT_EQ(host.startedAs.size(), 5U);
  EXPECT_EQ(host.startedAs[0].cpu->index, 0U);
  EXPECT_FALSE(host.startedAs[0].bursts);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_TRUE(host.startedAs[i].bursts);
  EXPECT_EQ(host.startedHeld, std::vector<bool>(5, false));
  for (const auto& [kernel, minutes] : host.started) EXPECT_EQ(minutes, 1);

  RunCoreToItsEnd();
  // Every kernel of core 0's turn ended, then core 1's started.
  EXPECT_EQ(host.terminated,
            (std::vector<Kernel>{Kernel::First, run::NumberedKernel(3), run::NumberedKernel(4),
                                 run::NumberedKernel(5), run::NumberedKernel(6)}));
  EXPECT_EQ(host.startsWhenTerminated, std::vector<std::size_t>(5, 5));
  EXPECT_EQ(
      CpusOf(std::vector<run::PlannedKernel>(host.startedAs.begin() + 5, host.startedAs.end())),
      (std::vector<std::uint32_t>{2, 0, 1, 4, 5}));
  RunCoreToItsEnd();
  EXPECT_FALSE(host.running);
  EXPECT_EQ(host.states.back(), L"Beendet");
  EXPECT_EQ(host.terminated.size(), 10U) << "the last turn's too";
}

TEST_F(AroundRunTest, ANeighbourThatFailsFailsItsOwnCoreAndTheCoreUnderTestGoesOn) {
  struct Case {
    std::string what;
    std::uint32_t code;
    std::wstring state;
    run::Verdict verdict;
  };
  const Case cases[] = {
      {"a wrong result", 3, L"Rechenfehler", run::Verdict::ComputeError},
      {"ended from outside", 0xC0000005U, L"Fehler", run::Verdict::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host = FakeHost{};
    SetUp();
    // The neighbour on CPU 4 ends 20.5 s into core 0's turn.
    host.exitsOfStart[3] = {20'500, c.code};
    handlers.btn_startClick();
    for (int i = 0; i < 21; ++i) TickAfter(1000);
    // Core 2 failed: the books have its line at once; core 0 goes on.
    ASSERT_EQ(host.coresEnded.size(), 1U);
    const run::CoreEnd& failed = host.coresEnded[0];
    EXPECT_EQ(failed.core, 2U);
    EXPECT_EQ(failed.cpus, std::vector<std::uint32_t>{4});
    EXPECT_EQ(failed.state, c.state);
    EXPECT_EQ(failed.message.rfind(L"Kern 2, Last ringsum beim Test von Kern 0: vorlak1.exe auf "
                                   L"CPU 4 (Kern 2) ",
                                   0),
              0U)
        << std::string(failed.message.begin(), failed.message.end());
    EXPECT_TRUE(failed.outcome.around);
    EXPECT_TRUE(host.running);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.terminated, std::vector<Kernel>{kOnCpu4});
    EXPECT_EQ(host.started.size(), 5U) << "nothing started again";
    EXPECT_EQ(host.progress.back().state, run::Progress::State::Error);

    RunCoreToItsEnd();
    ASSERT_EQ(host.coresEnded.size(), 2U);
    EXPECT_EQ(host.coresEnded[1].core, 0U);
    EXPECT_EQ(host.coresEnded[1].state, L"Beendet") << "the core under test's verdict is its own";
    RunCoreToItsEnd();
    EXPECT_FALSE(host.running);
    EXPECT_EQ(host.states.back(), c.state);
    ASSERT_EQ(host.ended.size(), 1U);
    EXPECT_EQ(host.ended[0].verdict, c.verdict);
    EXPECT_EQ(host.ended[0].message.rfind(L"Kern für Kern: 2 Kerne ohne Fehler, 1 Kern mit "
                                          L"Fehler.\n\nKern 2, Last ringsum beim Test von Kern 0: ",
                                          0),
              0U)
        << std::string(host.ended[0].message.begin(), host.ended[0].message.end());
  }
}

TEST_F(AroundRunTest, ACoreFailingAroundSeveralTurnsCountsOnceAndATurnFailedToo) {
  // Core 2's neighbour fails in core 0's turn and in core 1's; core 1's own
  // kernel fails in its turn.
  host.exitsOfStart[3] = {10'500, 3};
  host.exitsOfStart[8] = {70'500, 3};
  host.exitsOfStart[5] = {90'500, 0xC0000005U};
  handlers.btn_startClick();
  RunCoreToItsEnd();
  for (int i = 0; i < 40 && host.running; ++i) TickAfter(1000);
  RunCoreToItsEnd();
  EXPECT_FALSE(host.running);
  ASSERT_EQ(host.ended.size(), 1U);
  const std::wstring& message = host.ended[0].message;
  EXPECT_EQ(message.rfind(L"Kern für Kern: 1 Kern ohne Fehler, 2 Kerne mit Fehler.", 0), 0U)
      << std::string(message.begin(), message.end());
  EXPECT_NE(message.find(L"beim Test von Kern 0"), std::wstring::npos);
  EXPECT_NE(message.find(L"beim Test von Kern 1"), std::wstring::npos);
  EXPECT_EQ(host.ended[0].verdict, run::Verdict::ComputeError);
}

TEST_F(AroundRunTest, ANeighbourHeldFromOutsideEndsTheRunAsAHeldKernelDoes) {
  // Core 2's neighbour gets no CPU time from 5 s on; the others compute.
  for (std::size_t n = 1; n <= 6; ++n) {
    const Kernel kernel = run::NumberedKernel(n);
    host.cpuTime[kernel] = [kernel](ticks::Tick now) -> std::uint64_t {
      return kernel == run::NumberedKernel(5) ? std::min<ticks::Tick>(now, 5'000) / 2 : now / 2;
    };
  }
  handlers.btn_startClick();
  for (int i = 0; i < 20 && host.running; ++i) TickAfter(1000);
  EXPECT_FALSE(host.running);
  EXPECT_EQ(host.states.back(), L"Fehler");
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_NE(host.errors[0].find(L"vorlak1.exe auf CPU 4 (Kern 2)"), std::wstring::npos);
  EXPECT_EQ(host.terminated.size(), 5U) << "every kernel of the turn";
}

TEST_F(AroundRunTest, TheClockShowsTheLoadAroundAndTheLoadChangesRestOnlyTheCoreUnderTest) {
  host.loadChanges = true;
  host.progressOf[Kernel::First] = [](ticks::Tick) {
    run::KernelProgress progress;
    progress.clockKHz = 4'710'000;
    progress.clockReadings = 1;
    return progress;
  };
  handlers.btn_startClick();
  for (int i = 0; i < 10; ++i) TickAfter(1000);
  ASSERT_FALSE(host.clocks.empty());
  EXPECT_EQ(host.clocks.back(), L"Takt 4,71 GHz, Last ringsum");
  ASSERT_FALSE(host.rests.empty());
  for (const auto& rest : host.rests) EXPECT_EQ(rest.kernel, Kernel::First);
  // The books get the clock each second for the report, nothing in a rest.
  ASSERT_FALSE(host.clocksSeen.empty());
  EXPECT_EQ(host.clocksSeen.front().second, 4.71);
  EXPECT_TRUE(std::any_of(host.clocksSeen.begin(), host.clocksSeen.end(),
                          [](const auto& seen) { return !seen.second; }));
}

TEST_F(AroundRunTest, ARunCutOffGoesOnWithTheLoadAroundAndTheCoresFailedAroundBeforeIt) {
  // /kerne:0,1,3 cut off in core 1's turn; core 2 had failed around core 0.
  runrecord::Record record{
      {2026, 12, 17, 20, 0, 0, 60}, LoadMode::CoreByCore, 1, 1, {0, 1, 3}, 1, {2}, 60'001, 70'000};
  record.around = true;
  record.stage = 1;
  record.done = {
      {2, run::RunFailure{run::kComputeError, L"Kern 2, Last ringsum: falsch"}, std::nullopt, true},
      {0, std::nullopt, run::ClockSummary{4.71, 4.52}}};
  const std::string text = runrecord::Text(record);
  const auto read = runrecord::Parse(text);
  EXPECT_TRUE(read.around);
  ASSERT_EQ(read.done.size(), 2U);
  EXPECT_TRUE(read.done[0].around);
  EXPECT_FALSE(read.done[1].around);
  // The log's line of the run says so.
  EXPECT_NE(runlog::Line(runrecord::LogEntry(read)).find(L"Kern für Kern, Last ringsum: 0, 1, 3"),
            std::wstring::npos);
  const auto going = runrecord::GoOn(read);
  ASSERT_TRUE(going) << "a core failed around another is no turn of the order";
  EXPECT_EQ(going->nextCore, 3U);
  EXPECT_EQ(going->resume.firstStage, 2U);
  EXPECT_TRUE(going->cutOffLine.around);

  host.cores = {0, 1, 3};
  host.resume = going->resume;
  handlers.btn_startClick();
  EXPECT_TRUE(host.shapes[0].around);
  EXPECT_EQ(host.startedAs.size(), 6U) << "core 3 with the five CPUs of the others around it";
  RunCoreToItsEnd();
  ASSERT_EQ(host.ended.size(), 1U);
  // Core 0 passed, core 2 failed around it, core 1 cut off, core 3 passed.
  EXPECT_EQ(
      host.ended[0].message.rfind(L"Kern für Kern: 2 Kerne ohne Fehler, 2 Kerne mit Fehler.", 0),
      0U)
      << std::string(host.ended[0].message.begin(), host.ended[0].message.end());
}

}  // namespace
