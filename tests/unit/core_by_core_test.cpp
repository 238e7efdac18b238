// Runs core by core: each physical core in turn, its kernels bound to its
// logical CPUs, a failing core noted and passed over, and the verdict over
// all of them at the end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelExitCode.h"
#include "fake_run_host.h"
#include "load_run.h"

namespace {

using run::Kernel;
using runtest::FakeHost;

// Whole seconds of a core's minute, as the state panel shows them.
std::wstring CoreState(int core, int seconds) {
  const std::wstring ss = (seconds % 60 < 10 ? L"0" : L"") + std::to_wstring(seconds % 60);
  return L"Kern " + std::to_wstring(core) + L": 0" + std::to_wstring(seconds / 60) + L":" + ss;
}

std::wstring WrongResultMessage(const std::wstring& kernel, const std::wstring& after) {
  return kernel + L" hat nach " + after +
         L" ein falsches Rechenergebnis erhalten: Der Prozessor hat unter Last falsch "
         L"gerechnet. So läuft dieser PC nicht stabil. Prüfe Übertaktung, Spannung (auch "
         L"Undervolting) und Kühlung.";
}

// A PC with two cores of two threads (CPU 0 to 3) and two of one (CPU 4, 5).
class CoreByCoreRunTest : public runtest::LoadRunTest {
 protected:
  void SetUp() override { CoreByCore(host); }

  static void CoreByCore(FakeHost& on) {
    on.mode = run::LoadMode::CoreByCore;
    on.minutes = 1;
    on.machine.groups = {0x3F};
    on.machine.cores = {{0, 0x3}, {0, 0xC}, {0, 0x10}, {0, 0x20}};
  }

  // Ticks a second apart until the core's minute is over: the last one
  // 1 ms past it, where the next core begins.
  void RunCoreToItsEnd() {
    for (int i = 0; i < 60 && host.running; ++i) TickAfter(1000);
    if (host.running) TickAfter(1);
  }

  static processors::LogicalCpu Cpu(std::uint32_t index, std::uint32_t core) {
    return {0, static_cast<std::uint8_t>(index), index, core};
  }
};

TEST_F(CoreByCoreRunTest, EachCoreInTurnForItsMinutesBoundToItsCpusAndNeverTwoAtOnce) {
  host.dual = true;
  handlers.btn_startClick();
  ASSERT_EQ(host.shapes.size(), 1U);
  EXPECT_EQ(host.shapes[0].mode, run::LoadMode::CoreByCore);
  EXPECT_EQ(host.shapes[0].minutes, 1);
  EXPECT_EQ(host.shapes[0].cpus, 2U) << "two logical CPUs at a time";
  EXPECT_EQ(host.shapes[0].cores, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  // Core 0's two kernels at once, bound to its two CPUs: vorlak1.exe to the first.
  EXPECT_EQ(host.started, (std::vector<std::pair<Kernel, std::int32_t>>{{Kernel::First, 1},
                                                                        {Kernel::Second, 1}}));
  EXPECT_EQ(host.boundTo, (std::vector<processors::LogicalCpu>{Cpu(0, 0), Cpu(1, 0)}));
  EXPECT_EQ(host.boundFiles, (std::vector<std::wstring>{L"vorlak1.exe", L"vorlak2.exe"}));
  EXPECT_EQ(host.startedHeld, (std::vector<bool>{false, false})) << "both go on at once";
  EXPECT_FALSE(host.starterOn);

  TickAfter(1000);
  EXPECT_EQ(host.states.back(), CoreState(0, 59));
  for (int i = 0; i < 59; ++i) TickAfter(1000);
  EXPECT_EQ(host.states.back(), CoreState(0, 0));
  EXPECT_TRUE(host.terminated.empty()) << "60 000 ms are not yet past";

  // The first tick past: core 0's kernels end, then core 1's start.
  TickAfter(1);
  EXPECT_EQ(host.terminated, (std::vector<Kernel>{Kernel::First, Kernel::Second}));
  EXPECT_EQ(host.startsWhenTerminated, (std::vector<std::size_t>{2, 2}));
  ASSERT_EQ(host.boundTo.size(), 4U);
  EXPECT_EQ(host.boundTo[2], Cpu(2, 1));
  EXPECT_EQ(host.boundTo[3], Cpu(3, 1));
  EXPECT_EQ(host.states.back(), CoreState(1, 60));
  EXPECT_TRUE(host.running);
  EXPECT_EQ(host.sounds, 0);
  // Its minute counts from there.
  TickAfter(1000);
  EXPECT_EQ(host.states.back(), CoreState(1, 59));
  for (int i = 0; i < 59; ++i) TickAfter(1000);
  EXPECT_EQ(host.boundTo.size(), 4U);
  TickAfter(1);

  // Cores with one logical CPU get one kernel, also with the second-CPU box ticked.
  EXPECT_EQ(host.boundTo.size(), 5U);
  EXPECT_EQ(host.boundTo[4], Cpu(4, 2));
  RunCoreToItsEnd();
  EXPECT_EQ(host.boundTo.size(), 6U);
  EXPECT_EQ(host.boundTo[5], Cpu(5, 3));
  EXPECT_EQ(host.states.back(), CoreState(3, 60));
  RunCoreToItsEnd();

  // Every core passed: the chime and "Beendet"; the last core's kernel ended too.
  EXPECT_EQ(host.states.back(), L"Beendet");
  EXPECT_EQ(host.sounds, 1);
  EXPECT_FALSE(host.running);
  EXPECT_FALSE(host.timerOn);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(host.terminated.size(), 6U);
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].verdict, run::Verdict::Finished);

  // Each core's test told as it began, with the CPUs it loads and how far
  // into the run; the run seen every second, across the cores.
  using CoreTest = FakeHost::CoreTest;
  EXPECT_EQ(host.coresBegun,
            (std::vector<CoreTest>{
                {0, {0, 1}, 0}, {1, {2, 3}, 60'001}, {2, {4}, 120'002}, {3, {5}, 180'003}}));
  ASSERT_EQ(host.seen.size(), 4U * 61U);
  EXPECT_EQ(host.seen[0], 1000U);
  EXPECT_EQ(host.seen[60], 60'001U);
  EXPECT_EQ(host.seen[61], 61'001U);
  EXPECT_EQ(host.seen.back(), 240'004U);
}

TEST_F(CoreByCoreRunTest, AFailingCoreIsNotedTheRunMovesOnAtOnceAndTheEndListsIt) {
  struct Case {
    std::string what;
    std::uint32_t code;
    std::wstring state;
    run::Verdict verdict;
    std::wstring message;
  };
  const std::wstring kernel = L"vorlak1.exe auf CPU 2 (Kern 1)";
  const Case cases[] = {
      {"a wrong result", 3, L"Rechenfehler", run::Verdict::ComputeError,
       WrongResultMessage(kernel, L"00:21")},
      {"an access violation", 0xC0000005U, L"Fehler", run::Verdict::Failed,
       kernel +
           L" wurde nach 00:21 vorzeitig beendet (Exit-Code 0xC0000005). Die Last lief nicht die "
           L"ganze Zeit. Ein Virenscanner, der Task-Manager oder ein Absturz kann das Programm "
           L"beendet haben."},
      {"its time-out reported early", 0, L"Fehler", run::Verdict::Failed,
       kernel +
           L" wurde nach 00:21 vorzeitig beendet (Exit-Code 0x00000000). Die Last lief nicht die "
           L"ganze Zeit. Ein Virenscanner, der Task-Manager oder ein Absturz kann das Programm "
           L"beendet haben."},
  };
  for (const auto& c : cases) {
    host = FakeHost{};
    CoreByCore(host);
    host.cores = {0, 1, 2};
    // Core 1's kernel, started at 60 001 ms, ends 20.5 s into its minute.
    host.exitsOfStart[1] = {80'501, c.code};
    handlers.btn_startClick();
    RunCoreToItsEnd();
    for (int i = 0; i < 20; ++i) TickAfter(1000);
    ASSERT_EQ(host.started.size(), 2U) << c.what;
    TickAfter(1000);
    // Seen at 21 s: no message box, core 2 begins in the same tick.
    EXPECT_TRUE(host.errors.empty()) << c.what;
    EXPECT_TRUE(host.running) << c.what;
    EXPECT_EQ(host.started.size(), 3U) << c.what;
    EXPECT_EQ(host.terminated, (std::vector<Kernel>{Kernel::First, Kernel::First})) << c.what;
    EXPECT_EQ(host.states.back(), CoreState(2, 60)) << c.what;

    RunCoreToItsEnd();
    EXPECT_FALSE(host.running) << c.what;
    EXPECT_EQ(host.states.back(), c.state) << c.what;
    EXPECT_EQ(host.sounds, 0) << c.what;
    const std::wstring summary =
        L"Kern für Kern: 2 Kerne ohne Fehler, 1 Kern mit Fehler.\n\n" + c.message;
    EXPECT_EQ(host.errors, std::vector<std::wstring>{summary}) << c.what;
    ASSERT_EQ(host.ended.size(), 1U) << c.what;
    EXPECT_EQ(host.ended[0].verdict, c.verdict) << c.what;
    EXPECT_EQ(host.ended[0].message, summary) << c.what;
  }
}

TEST_F(CoreByCoreRunTest, TheTaskbarShowsAllCoresTogetherAndAFailedCoreFromItsTickOn) {
  using State = run::Progress::State;
  host.cores = {0, 1, 2};
  host.exitsOfStart[1] = {80'501, 3};  // core 1 fails 21 s into its minute
  handlers.btn_startClick();
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Normal, 0, 180'000}));
  TickAfter(1000);
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Normal, 1000, 180'000}));
  for (int i = 0; i < 59; ++i) TickAfter(1000);
  TickAfter(1);
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Normal, 60'000, 180'000}))
      << "core 1 begins where core 0 ended";
  for (int i = 0; i < 20; ++i) TickAfter(1000);
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Normal, 80'000, 180'000}));
  TickAfter(1000);
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Error, 120'000, 180'000}))
      << "the failed core's rest is passed over, in the error's state";
  TickAfter(1000);
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Error, 121'000, 180'000}));
  RunCoreToItsEnd();
  EXPECT_EQ(host.states.back(), L"Rechenfehler");
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Error, 180'000, 180'000}))
      << "full, in the error's state";
}

TEST_F(CoreByCoreRunTest, TheEndSaysRechenfehlerWhenAnyFailedCoreComputedWrong) {
  host.exitsOfStart[0] = {5'000, 0xC0000005U};
  host.exitsOfStart[1] = {15'000, 3};
  handlers.btn_startClick();
  while (host.running) TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"Rechenfehler");
  ASSERT_EQ(host.errors.size(), 1U);
  const std::wstring& message = host.errors.front();
  EXPECT_EQ(message.rfind(L"Kern für Kern: 2 Kerne ohne Fehler, 2 Kerne mit Fehler.\n\n", 0), 0U)
      << "the cores in the order tested";
  EXPECT_LT(message.find(L"CPU 0 (Kern 0) wurde nach 00:05 vorzeitig beendet"),
            message.find(WrongResultMessage(L"vorlak1.exe auf CPU 2 (Kern 1)", L"00:10")));
  EXPECT_NE(message.find(WrongResultMessage(L"vorlak1.exe auf CPU 2 (Kern 1)", L"00:10")),
            std::wstring::npos);
}

TEST_F(CoreByCoreRunTest, WhatIsNoFaultOfTheCoreEndsTheRunAtOnceAsInEveryMode) {
  // A kernel that cannot be started: core 0's second one.
  host.startErrors[Kernel::Second] = {false, 5, L"Zugriff verweigert\r\n"};
  host.dual = true;
  handlers.btn_startClick();
  EXPECT_FALSE(host.running);
  EXPECT_EQ(host.errors,
            std::vector<std::wstring>{L"vorlak2.exe auf CPU 1 (Kern 0) lässt sich nicht starten: "
                                      L"Zugriff verweigert (Fehler 5)."});
  EXPECT_EQ(host.terminated, std::vector<Kernel>{Kernel::First});

  // A kernel that stops computing: held from 4 s on.
  host = FakeHost{};
  CoreByCore(host);
  host.cpuTime[Kernel::First] = [](ticks::Tick now) { return std::min<ticks::Tick>(now, 4'000); };
  handlers.btn_startClick();
  int ticks = 0;
  while (host.running && ticks < 30) {
    TickAfter(1000);
    ++ticks;
  }
  EXPECT_EQ(ticks, 14);
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.errors[0].rfind(L"vorlak1.exe auf CPU 0 (Kern 0) hat seit 00:04 kaum noch", 0),
            0U);
  EXPECT_EQ(host.states.back(), L"Fehler");
  EXPECT_EQ(host.started.size(), 1U) << "no further core";

  // The PC slept.
  host = FakeHost{};
  CoreByCore(host);
  handlers.btn_startClick();
  RunCoreToItsEnd();
  handlers.FormSuspend();
  handlers.FormResume();
  EXPECT_FALSE(host.running);
  EXPECT_EQ(host.states.back(), L"Fehler");
  EXPECT_EQ(host.terminated, (std::vector<Kernel>{Kernel::First, Kernel::First}));
}

TEST_F(CoreByCoreRunTest, AbbruchEndsTheCoreUnderTestWithoutAMessageAndTheLogKeepsFailedCores) {
  host.exitsOfStart[0] = {5'500, 3};
  handlers.btn_startClick();
  for (int i = 0; i < 10; ++i) TickAfter(1000);
  ASSERT_EQ(host.started.size(), 2U) << "core 0 failed, core 1 under test";
  handlers.btn_stopClick();
  EXPECT_EQ(host.states.back(), L"Abgebrochen");
  EXPECT_EQ(host.terminated, (std::vector<Kernel>{Kernel::First, Kernel::First}));
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(host.sounds, 0);
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].verdict, run::Verdict::Aborted);
  EXPECT_EQ(host.ended[0].message,
            L"Kern für Kern: 0 Kerne ohne Fehler, 1 Kern mit Fehler.\n\n" +
                WrongResultMessage(L"vorlak1.exe auf CPU 0 (Kern 0)", L"00:06"));

  // Without failed cores, nothing but the state.
  host = FakeHost{};
  CoreByCore(host);
  handlers.btn_startClick();
  TickAfter(1000);
  handlers.btn_stopClick();
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_TRUE(host.ended[0].message.empty());
}

TEST_F(CoreByCoreRunTest, ChosenCoresAreTestedInTheirOrderAsOftenAsNamed) {
  host.cores = {3, 1, 1};
  handlers.btn_startClick();
  for (int core = 0; core < 3; ++core) RunCoreToItsEnd();
  EXPECT_EQ(host.boundTo, (std::vector<processors::LogicalCpu>{Cpu(5, 3), Cpu(2, 1), Cpu(2, 1)}));
  EXPECT_EQ(host.shapes[0].cores, (std::vector<std::uint32_t>{3, 1, 1}));
  EXPECT_EQ(host.shapes[0].cpus, 1U);
  EXPECT_EQ(host.states.back(), L"Beendet");

  // Cores this PC does not have: nothing to test, and the run says so.
  host = FakeHost{};
  CoreByCore(host);
  host.cores = {7};
  handlers.btn_startClick();
  EXPECT_FALSE(host.running);
  EXPECT_TRUE(host.started.empty());
  EXPECT_EQ(host.states.back(), L"Fehler");
  EXPECT_EQ(host.errors,
            std::vector<std::wstring>{
                L"Kern für Kern: Keiner der gewählten Kerne ist auf diesem PC vorhanden."});
}

TEST_F(CoreByCoreRunTest,
       WithTheVectorLoadEachCoreRunsVorlakvInItsSetAndAFailingCoreIsNamedWithIt) {
  host.dual = true;
  host.vector = vectorset::Set::Avx2;
  // Core 1's second kernel computes wrong 12 s into its minute.
  host.exitsOfStart[3] = {60'001 + 12'000,
                          static_cast<std::uint32_t>(kernel::ExitCode::WrongResult)};
  handlers.btn_startClick();
  ASSERT_EQ(host.shapes.size(), 1U);
  EXPECT_EQ(run::SetOf(host.shapes[0].load), vectorset::Set::Avx2);
  RunCoreToItsEnd();
  for (int i = 0; i < 13; ++i) TickAfter(1000);
  // On to core 2 at once, then core 3 (one CPU each).
  RunCoreToItsEnd();
  RunCoreToItsEnd();
  EXPECT_FALSE(host.running);
  ASSERT_EQ(host.startedAs.size(), 6U);
  for (const auto& kernel : host.startedAs) {
    EXPECT_EQ(kernel.file, L"vorlakv.exe");
    EXPECT_EQ(kernel.set, vectorset::Set::Avx2);
  }
  EXPECT_EQ(host.boundTo, (std::vector<processors::LogicalCpu>{Cpu(0, 0), Cpu(1, 0), Cpu(2, 1),
                                                               Cpu(3, 1), Cpu(4, 2), Cpu(5, 3)}));
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_NE(
      host.errors[0].find(L"Kern für Kern: 3 Kerne ohne Fehler, 1 Kern mit Fehler.\n\n" +
                          WrongResultMessage(L"vorlakv.exe (AVX2) auf CPU 3 (Kern 1)", L"00:12")),
      std::wstring::npos)
      << host.errors[0].c_str();
  EXPECT_EQ(host.ended.back().verdict, run::Verdict::ComputeError);
}

}  // namespace
