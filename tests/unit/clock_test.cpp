// The clock the kernels measure and the launcher follows: the reading from
// timed windows, the median and lowest over a turn, the cores that stay
// below the others, a clock that falls named as throttling, and the run's
// handlers showing and judging it on a hand-turned clock.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KernelExitCode.h"
#include "clock.h"
#include "clock_watch.h"
#include "fake_run_host.h"
#include "load_run.h"

namespace {

using run::Kernel;
using runtest::LoadRunTest;

TEST(KernelClock, TheFastestWindowIsTheReadingWhateverTheSystemStretched) {
  struct Case {
    const char* what;
    std::vector<load::ClockWindow> windows;
    std::optional<double> ghz;
  };
  // A 10 MHz counter, as Windows' performance counter mostly runs.
  const std::uint64_t perSecond = 10'000'000;
  // A window is a count of additions and the counter ticks it took; the clock is additions times
  // ticks per second, divided by the ticks. An interruption can only lengthen a window, so the
  // fastest is nearest to the truth: of the four in the second case, the one of 2'500 ticks. A
  // window of 0 ticks would divide by zero and is skipped, which leaves 1e6 in 0.5 ms, 2 GHz.
  const Case cases[] = {
      {"one clean window: 1e6 additions in 0.25 ms", {{1'000'000, 2'500}}, 4.0},
      {"interrupted windows take longer and are left out",
       {{1'000'000, 9'000}, {1'000'000, 2'500}, {1'000'000, 40'000}, {1'000'000, 2'600}},
       4.0},
      {"every window stretched: the least stretched",
       {{1'000'000, 3'000}, {1'000'000, 5'000}},
       1e6 * 1e7 / 3'000 / 1e9},
      {"a window that took no time says nothing", {{1'000'000, 0}, {1'000'000, 5'000}}, 2.0},
      {"no window", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto hz = load::ClockFromWindows(c.windows, perSecond);
    ASSERT_EQ(hz.has_value(), c.ghz.has_value()) << c.what;
    if (hz) {
      EXPECT_NEAR(*hz / 1e9, *c.ghz, 1e-9) << c.what;
    }
  }
  EXPECT_FALSE(load::ClockFromWindows(std::vector<load::ClockWindow>{{1, 1}}, 0));
}

TEST(KernelClock, AReadingTimesEachWindowAroundItsChainAndKeepsTheFastest) {
  // A counter of 1 GHz ticks: each window takes 2.5 ms (0.4 GHz), but the
  // third, which ran fast, 0.25 ms (4 GHz); the count goes on between them.
  int calls = 0;
  std::uint64_t now = 0;
  auto counter = [&] {
    // Calls count from 0 and come in pairs, so an odd one ends a window, and call 5 ends the
    // third.
    const bool windowEnds = calls % 2 == 1;
    if (windowEnds) now += calls == 5 ? 250'000 : 2'500'000;
    ++calls;
    // The 1'000 added at each call falls inside the window too: the third lasts 250'000 + 1'000
    // ticks, so the reading expected is 1e6 / 251'000, about 3.98 GHz, and not 4.
    return now += 1'000;
  };
  const auto hz = load::ReadClock(load::DependentAdditions, counter, 1'000'000'000);
  EXPECT_EQ(calls, 2 * load::kClockWindows);
  ASSERT_TRUE(hz);
  EXPECT_NEAR(*hz / 1e9, 1e6 / 251'000.0, 1e-9);
}

TEST(KernelClock, TheChainsRunTheirCountAndDependOnEveryStep) {
  // One addition of 1 a step, from 0; a multiplication by 1 keeps its 3.
  EXPECT_EQ(load::DependentAdditions(1'000'000), 1'000'000U);
  // The chain returns the additions it really made. A count that isn't a multiple of 100 is cut
  // down, so a clock worked out from the count asked for would come out too high.
  EXPECT_EQ(load::DependentAdditions(250), 200U) << "whole hundreds";
  EXPECT_EQ(load::DependentMultiplications(1'000), 3U);
}

TEST(ClockWatch, MedianAndLowestOverATurn) {
  EXPECT_FALSE(run::Summarize({}));
  const auto odd = run::Summarize({4.7, 4.1, 4.6});
  ASSERT_TRUE(odd);
  EXPECT_DOUBLE_EQ(odd->median, 4.6);
  EXPECT_DOUBLE_EQ(odd->lowest, 4.1);
  const auto even = run::Summarize({4.0, 4.4, 4.2, 4.6});
  ASSERT_TRUE(even);
  EXPECT_DOUBLE_EQ(even->median, 4.3);
  EXPECT_DOUBLE_EQ(even->lowest, 4.0);
  EXPECT_EQ(run::Ghz(4.705), L"4,71 GHz");
  EXPECT_EQ(run::Ghz(0.8), L"0,80 GHz");
  EXPECT_EQ(run::GflopsPerCpu(47.26), L"47,3 GFLOP/s je CPU");
}

TEST(ClockWatch, CoresMoreThanFivePerCentBelowTheOthersAreNamed) {
  struct Case {
    std::vector<double> medians;  // of cores 0, 1, ...
    std::vector<std::wstring> named;
  };
  // The bound is judged before rounding: 4.745 is 5.1 % below 5.00 and named, though shown as 5 %.
  // In the third case core 5 is 8.5 % below 4.70, shown as 9; a mean of the other five, 4.68,
  // would give 8. In the last, core 4's 3.0 doesn't pull down what core 0 is measured against.
  const Case cases[] = {
      {{5.00, 5.00, 4.80, 5.00}, {}},  // 4 % below
      {{5.00, 5.00, 4.745, 5.00},
       {L"Kern 2 erreichte 4,75 GHz, 5 % weniger als die anderen Kerne."}},
      {{4.70, 4.70, 4.70, 4.70, 4.61, 4.30},
       {L"Kern 5 erreichte 4,30 GHz, 9 % weniger als die anderen Kerne."}},
      {{4.0, 5.0, 5.0, 5.0, 3.0},
       {L"Kern 0 erreichte 4,00 GHz, 20 % weniger als die anderen Kerne.",
        L"Kern 4 erreichte 3,00 GHz, 40 % weniger als die anderen Kerne."}},
  };
  for (const auto& c : cases) {
    std::vector<run::CoreClock> cores;
    for (std::size_t core = 0; core < c.medians.size(); ++core) {
      cores.push_back({static_cast<std::uint32_t>(core), {c.medians[core], c.medians[core] - 0.1}});
    }
    const std::wstring report = run::CoreClockReport(cores);
    std::size_t named = 0;
    // Counts the sentences, so that a core named wrongly is caught as well as one left out.
    for (std::size_t at = report.find(L"weniger als"); at != std::wstring::npos;
         at = report.find(L"weniger als", at + 1)) {
      ++named;
    }
    EXPECT_EQ(named, c.named.size()) << std::string(report.begin(), report.end());
    for (const auto& sentence : c.named) EXPECT_NE(report.find(sentence), std::wstring::npos);
  }
  // Core 5 is 2.3 % below core 3, so the report ends without a sentence on a slow core.
  const std::wstring report = run::CoreClockReport({{3, {4.71, 4.52}}, {5, {4.60, 4.58}}});
  EXPECT_EQ(report,
            L"Takt je Kern (Median, niedrigster):\nKern 3: 4,71 GHz, 4,52 GHz\nKern 5: 4,60 GHz, "
            L"4,58 GHz\n\nAm schnellsten: Kern 3 (4,71 GHz). Am langsamsten: Kern 5 (4,60 GHz).");
  EXPECT_EQ(run::CoreClockReport({}), L"");
}

TEST(ClockWatch, AFallOfFivePerCentOrMoreIsNamedAsThrottling) {
  // A fall of exactly 5 % counts: 4.755 stays just under the bound, 4.75 below reaches it.
  EXPECT_FALSE(run::ThrottleSentence(5.00, 4.755)) << "4.9 %";
  EXPECT_FALSE(run::ThrottleSentence(4.50, 4.60)) << "it rose";
  EXPECT_EQ(run::ThrottleSentence(5.00, 4.75),
            L"Der Takt fiel von 5,00 auf 4,75 GHz (\u22125 %): die CPU drosselt, wegen der "
            L"Temperatur oder einer Leistungsgrenze.");
  EXPECT_EQ(run::ThrottleSentence(4.70, 3.76),
            L"Der Takt fiel von 4,70 auf 3,76 GHz (\u221220 %): die CPU drosselt, wegen der "
            L"Temperatur oder einer Leistungsgrenze.");
  // The length of the stretches compared at the start and at the end of a run. In one minute, two
  // of 20 s stay apart; in two minutes, two of 60 s just meet without overlapping.
  EXPECT_EQ(run::ThrottleWindowMs(1), 20'000U);
  EXPECT_EQ(run::ThrottleWindowMs(2), 60'000U);
  EXPECT_EQ(run::ThrottleWindowMs(60), 60'000U);
}

// A kernel that reads `ghz(seconds into the run)` once a second and makes a
// thousand passes a second.
std::function<run::KernelProgress(ticks::Tick)> Kernel(std::function<double(double)> ghz,
                                                       std::uint64_t flopsPerPass = 0) {
  // This function shares its name with the type run::Kernel. In front of `::` the language looks
  // up only types, templates and namespaces, so `Kernel::First` still means the type, while
  // `Kernel(...)` calls this function.
  return [ghz = std::move(ghz), flopsPerPass](ticks::Tick now) {
    const double seconds = now / 1000.0;
    // Passes equal the milliseconds elapsed, readings the whole seconds. GHz times 1e6 is kHz,
    // rounded because a product such as 4.71 * 1e6 may fall just short of the whole number, which
    // a plain cast would cut down.
    return run::KernelProgress{static_cast<std::uint64_t>(now), flopsPerPass,
                               static_cast<std::uint32_t>(std::lround(ghz(seconds) * 1e6)),
                               static_cast<std::uint32_t>(now / 1000)};
  };
}

// A kernel's CPU time while it computes: all of it.
std::uint64_t Busy(ticks::Tick now) { return now; }

class ClockRunTest : public LoadRunTest {
 protected:
  void RunMinutes(int minutes) {
    handlers.btn_startClick();
    // The ticks of a second add up to the full minutes; the 1 ms after them takes the clock past
    // that point, so that the run ends.
    for (int i = 0; i < minutes * 60 && host.running; ++i) TickAfter(1000);
    if (host.running) TickAfter(1);
  }
};

TEST_F(ClockRunTest, TheWindowShowsTheClockNowEverySecondAndNothingAfterTheRun) {
  host.dual = true;
  host.progressOf[Kernel::First] = Kernel([](double) { return 4.71; });
  host.progressOf[Kernel::Second] = Kernel([](double) { return 4.69; });
  handlers.btn_startClick();
  TickAfter(1000);
  ASSERT_FALSE(host.clocks.empty());
  EXPECT_EQ(host.clocks.back(), L"Takt 4,70 GHz") << "the mean of both kernels";
  handlers.btn_stopClick();
  EXPECT_EQ(host.clocks.back(), L"");

  // On every CPU, said so.
  host.mode = run::LoadMode::EveryCpu;
  host.machine.groups = {0x3};
  host.progressOf[run::NumberedKernel(1)] = Kernel([](double) { return 4.50; });
  host.progressOf[run::NumberedKernel(2)] = Kernel([](double) { return 4.54; });
  handlers.btn_startClick();
  // Both kernels have to be running before the tick, or the mean of 4.50 and 4.54 would not come
  // out as 4,52.
  handlers.StartMoreKernels();
  TickAfter(1000);
  EXPECT_EQ(host.clocks.back(), L"Takt 4,52 GHz (Mittel aller CPUs)");
}

TEST_F(ClockRunTest, AClockThatFallsOverTheRunIsNamedAtItsEndAndOneThatHoldsIsNot) {
  struct Case {
    int minutes;
    std::function<double(double)> ghz;
    std::wstring note;
  };
  const std::wstring throttled =
      L"Der Takt fiel von 4,70 auf 4,12 GHz (\u221212 %): die CPU drosselt, wegen der "
      L"Temperatur oder einer Leistungsgrenze.";
  // The median of the first stretch is set against that of the last. A fall at 51 s leaves about
  // 11 of the last 20 s at 4.70, so the median holds. In the last case the clock drifts by 0.2 GHz
  // in all, but the medians, near 4.67 at 30 s and 4.53 at 150 s, differ by only about 3 %.
  const Case cases[] = {
      // One minute: its first 20 s against its last 20 s.
      {1, [](double s) { return s < 25 ? 4.70 : 4.12; }, throttled},
      // Fallen for less than half of the last 20 s: their median held.
      {1, [](double s) { return s < 51 ? 4.70 : 4.12; }, L""},
      {1, [](double) { return 4.70; }, L""},
      // Longer: the first minute against the last.
      {3, [](double s) { return s < 90 ? 4.70 : 4.12; }, throttled},
      {3, [](double s) { return 4.70 - s / 180 * 0.2; }, L""},  // 4.3 %
  };
  for (const auto& c : cases) {
    // The host gathers the ends and reports of its runs, so each case needs a fresh one for the
    // counts below.
    host = runtest::FakeHost{};
    host.minutes = c.minutes;
    host.progressOf[Kernel::First] = Kernel(c.ghz);
    host.cpuTime[Kernel::First] = Busy;
    RunMinutes(c.minutes);
    ASSERT_EQ(host.ended.size(), 1U);
    // Throttling is a remark and not a failure: the verdict stays Finished and no box comes up.
    EXPECT_EQ(host.ended[0].verdict, run::Verdict::Finished);
    EXPECT_EQ(host.ended[0].note, c.note) << c.minutes;
    EXPECT_EQ(host.ended[0].message, c.note) << "the log keeps it";
    EXPECT_TRUE(host.reports.empty()) << "no box";
  }
}

TEST_F(ClockRunTest, AVectorRunsEndCarriesItsThroughputPerCpu) {
  host.vector = vectorset::Set::Avx2;
  // 1000 passes a second of 2 million operations each: 2 GFLOP/s.
  host.progressOf[Kernel::First] = Kernel([](double) { return 4.0; }, 2'000'000);
  RunMinutes(1);
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].message, L"Vektorlast: 2,0 GFLOP/s je CPU.");
}

TEST_F(ClockRunTest, AKernelWhosePassesStandStillWhileItBurnsItsCpuHasStopped) {
  host.minutes = 5;
  // Busy all the time; its passes stop 30 s in.
  host.cpuTime[Kernel::First] = Busy;
  // Passes freeze at 30'000 while clock readings and CPU time go on rising, so a check of the CPU
  // time alone would see a healthy kernel.
  host.progressOf[Kernel::First] = [](ticks::Tick now) {
    return run::KernelProgress{std::min<std::uint64_t>(now, 30'000), 0, 4'000'000, now / 1000};
  };
  handlers.btn_startClick();
  for (int i = 0; i < 60 && host.running; ++i) TickAfter(1000);
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.errors[0].rfind(L"vorlak1.exe hat seit 00:30 kaum noch gerechnet", 0), 0U)
      << std::string(host.errors[0].begin(), host.errors[0].end());
  // Caught as a kernel starved of its CPU is: ten seconds after.
  EXPECT_EQ(host.now, 40'000U);
  EXPECT_EQ(host.ended.back().state, L"Fehler");
}

class CoreByCoreClockTest : public ClockRunTest {
 protected:
  void SetUp() override {
    host.mode = run::LoadMode::CoreByCore;
    host.minutes = 1;
    host.machine.groups = {0x7};
    host.machine.cores = {{0, 0x1}, {0, 0x2}, {0, 0x4}};
  }
};

TEST_F(CoreByCoreClockTest, EachCoresEndCarriesItsClockAndAPassingRunEndsWithTheTableOfThem) {
  // Each core's start a new process of kernel 1: core 2 is slow.
  host.progressOf[Kernel::First] = Kernel([](double s) { return s < 120 ? 4.70 : 4.20; });
  handlers.btn_startClick();
  // Each turn takes 60'001 ms: 60 ticks of a second and one of 1 ms. Core 2's thus begins at
  // 120'002, just after the clock given above drops at 120 s, so its readings are 4.20 and those
  // of cores 0 and 1 are 4.70.
  for (int core = 0; core < 3; ++core) {
    for (int i = 0; i < 60 && host.running; ++i) TickAfter(1000);
    if (host.running) TickAfter(1);
  }
  ASSERT_EQ(host.coresEnded.size(), 3U);
  EXPECT_EQ(host.coresEnded[0].core, 0U);
  EXPECT_EQ(host.coresEnded[0].state, L"Beendet");
  EXPECT_EQ(host.coresEnded[0].cpus, std::vector<std::uint32_t>{0});
  EXPECT_EQ(host.coresEnded[0].message, L"Takt 4,70 GHz (Median), niedrigster 4,70 GHz");
  EXPECT_EQ(host.coresEnded[2].sinceMs, 120'002U);
  EXPECT_EQ(host.ended.back().verdict, run::Verdict::Finished);
  // One sound for the whole run, not one for each core.
  EXPECT_EQ(host.sounds, 1);
  ASSERT_EQ(host.reports.size(), 1U) << "the table is a passing run's result";
  EXPECT_EQ(host.reports[0], host.ended.back().message);
  EXPECT_EQ(host.reports[0].rfind(L"Kern für Kern: 3 Kerne ohne Fehler.\n\nTakt je Kern", 0), 0U);
  // 4.20 is 10.6 % below 4.70, shown as 11.
  EXPECT_NE(host.reports[0].find(L"Kern 2 erreichte 4,20 GHz, 11 % weniger als die anderen Kerne."),
            std::wstring::npos);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(CoreByCoreClockTest, AFailedCoresEndCarriesItsFailureAndTheRunsBoxTheClocks) {
  host.progressOf[Kernel::First] = Kernel([](double) { return 4.50; });
  // Core 1's kernel computes wrong 5 s into its turn.
  host.exitsOfStart[1] = {60'001 + 5'000,
                          static_cast<std::uint32_t>(kernel::ExitCode::WrongResult)};
  handlers.btn_startClick();
  // Enough ticks for all three turns, since core 1's failure must not stop the run: core 2 still
  // gets its own.
  for (int i = 0; i < 200 && host.running; ++i) TickAfter(1000);
  ASSERT_EQ(host.coresEnded.size(), 3U);
  EXPECT_EQ(host.coresEnded[1].state, L"Rechenfehler");
  // The clock comes before the failure, and the time given is that into core 1's turn, 5 s, not
  // into the run, 65 s.
  EXPECT_EQ(host.coresEnded[1].message.rfind(L"Takt 4,50 GHz (Median), niedrigster 4,50 GHz. "
                                             L"vorlak1.exe auf CPU 1 (Kern 1) hat nach 00:05",
                                             0),
            0U);
  // The table of clocks goes into the error box, so no report box comes up beside it.
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_NE(host.errors[0].find(L"\n\nTakt je Kern (Median, niedrigster):\nKern 0: 4,50 GHz"),
            std::wstring::npos);
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(CoreByCoreClockTest, WithoutClockReadingsAPassingRunEndsAsBeforeWithoutABox) {
  // No progress is set for the kernels, so there are no readings, hence no table and nothing to
  // put in a box.
  handlers.btn_startClick();
  for (int i = 0; i < 200 && host.running; ++i) TickAfter(1000);
  EXPECT_EQ(host.ended.back().verdict, run::Verdict::Finished);
  EXPECT_EQ(host.ended.back().message, L"");
  EXPECT_TRUE(host.reports.empty());
  EXPECT_EQ(host.coresEnded.size(), 3U);
  EXPECT_EQ(host.coresEnded[0].message, L"");
}

}  // namespace
