/*
 * Drives the run logic with a fake host: a test sets the duration, mode, clock and kernel
 * behaviour on host, calls the click, timer and window handlers, and compares what the host
 * recorded. Time passes only when a test advances the clock or sets readingCost, so outcomes are
 * exact to the millisecond. A run always begins with btn_startClick; in the mode for all CPUs,
 * StartMoreKernels must then be called until the starter is off before the kernels run. Tests with
 * a table of cases assign a fresh FakeHost per case while the same handlers object carries on, so
 * Start has to reset what an earlier run left. The last three tests check free functions without a
 * host.
 */
#include "load_run.h"

#include "KernelExitCode.h"
#include "fake_run_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using run::Kernel;

using runtest::FakeHost;
using runtest::LoadRunTest;

TEST_F(LoadRunTest, StartSwitchesToRunningAndStartsTheKernelsWithTheMinutes) {
  host.minutes = 15;
  host.dual = true;
  // An odd clock value shows that StartTick holds the reading taken at the click and not zero.
  host.now = 4711;
  handlers.btn_startClick();
  EXPECT_TRUE(host.running);
  EXPECT_TRUE(host.timerOn);
  EXPECT_EQ(handlers.StartTick, 4711U);
  EXPECT_FALSE(handlers.TimeUp);
  const std::vector<std::pair<Kernel, std::int32_t>> both = {{Kernel::First, 15},
                                                             {Kernel::Second, 15}};
  EXPECT_EQ(host.started, both);
  EXPECT_EQ(host.startedHeld, (std::vector<bool>{false, false})) << "each goes on at once";
  EXPECT_TRUE(host.states.empty()) << "the state panel keeps its text until the first tick";

  // The fake adds to its records, so without this the size below would count the two kernels of
  // the first start as well.
  host.started.clear();
  host.dual = false;
  handlers.btn_startClick();
  EXPECT_EQ(host.started.size(), 1U);
  EXPECT_EQ(host.started.front().first, Kernel::First);
}

TEST_F(LoadRunTest, CountdownBeginsOneSecondBelowTheDurationAndFallsASecondATick) {
  struct Case {
    std::int32_t minutes;
    std::vector<std::wstring> firstTicks;
  };
  const Case cases[] = {
      {60, {L"59:59", L"59:58", L"59:57"}},
      {1, {L"00:59", L"00:58", L"00:57"}},
      {10, {L"09:59", L"09:58", L"09:57"}},
  };
  for (const auto& c : cases) {
    // Only the host is reset here. The handlers keep their state from the case before and go on
    // working with this same host object.
    host = FakeHost{};
    host.minutes = c.minutes;
    // Starting away from zero makes the test fail if the countdown used the raw clock instead of
    // the time since StartTick.
    host.now = 123'456;
    handlers.btn_startClick();
    // After the first 1000 ms, one whole second is gone: 600 - 1 = 599 s for ten minutes, shown as
    // 09:59. The full duration itself never appears.
    for (int i = 0; i < 3; ++i) TickAfter(1000);
    EXPECT_EQ(host.states, c.firstTicks) << c.minutes << " minutes";
  }
}

TEST_F(LoadRunTest, TheFirstTickPastTheDurationEndsTheRunWithTheSound) {
  host.minutes = 1;
  handlers.btn_startClick();
  // These ticks add up to 59 000 ms, which leaves 60 - 59 = 1 s.
  for (int i = 1; i <= 59; ++i) TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"00:01");
  TickAfter(1000);  // exactly 60 000 ms: not yet past
  EXPECT_EQ(host.states.back(), L"00:00");
  EXPECT_TRUE(host.running);
  EXPECT_EQ(host.sounds, 0);

  TickAfter(1);  // 60 001 ms
  ASSERT_GE(host.states.size(), 2U);
  // The ending tick writes its countdown first and the end text after it. 60 001 ms still truncate
  // to 60 s, so that countdown is 00:00 and not negative.
  EXPECT_EQ(host.states[host.states.size() - 2], L"00:00");
  EXPECT_EQ(host.states.back(), L"Beendet");
  EXPECT_TRUE(handlers.TimeUp);
  EXPECT_FALSE(host.running);
  EXPECT_FALSE(host.timerOn);
  EXPECT_EQ(host.sounds, 1);
  EXPECT_TRUE(host.terminated.empty()) << "kernels end by themselves after time-up";
}

TEST_F(LoadRunTest, ALateTicksNegativeCountIsReplacedByBeendetInTheSameTick) {
  host.minutes = 1;
  handlers.btn_startClick();
  TickAfter(62'500);  // the machine slept: the first tick comes late
  ASSERT_EQ(host.states.size(), 2U);
  // 62 500 ms truncate to 62 s and 60 - 62 = -2. The leading zero is put before the minus sign,
  // hence this odd text, which the same tick overwrites.
  EXPECT_EQ(host.states[0], L"00:0-2");
  EXPECT_EQ(host.states[1], L"Beendet");
  EXPECT_EQ(host.sounds, 1);
}

TEST_F(LoadRunTest, TheEndIsSeenByAFreshReadingTakenAfterTheCountdown) {
  host.minutes = 1;
  handlers.btn_startClick();
  // Each clock reading now moves the clock on by 2 ms. It is set after the click so that the
  // readings taken by Start do not shift the run's beginning.
  host.readingCost = 2;  // the countdown reading is 60 000 ms, the next one 60 002 ms
  TickAfter(60'000);
  EXPECT_EQ(host.states.front(), L"00:00");
  EXPECT_EQ(host.states.back(), L"Beendet");
}

TEST_F(LoadRunTest, AbbruchKillsTheKernelsOfThisRunAndShowsAbgebrochen) {
  struct Case {
    bool dual;
    std::vector<Kernel> killed;
  };
  // The order inside killed matters, because the vectors are compared element by element. With
  // dual off, kernel 2 was not started and must not be terminated.
  const Case cases[] = {{true, {Kernel::First, Kernel::Second}}, {false, {Kernel::First}}};
  for (const auto& c : cases) {
    host = FakeHost{};
    host.dual = c.dual;
    handlers.btn_startClick();
    TickAfter(1000);
    handlers.btn_stopClick();
    EXPECT_EQ(host.terminated, c.killed) << "dual " << c.dual;
    EXPECT_EQ(host.states.back(), L"Abgebrochen");
    EXPECT_FALSE(host.running);
    EXPECT_FALSE(host.timerOn);
    EXPECT_EQ(host.sounds, 0);
  }
}

TEST_F(LoadRunTest, AbbruchBeforeTheFirstTickGoesStraightToAbgebrochen) {
  handlers.btn_startClick();
  handlers.btn_stopClick();
  // Comparing the whole list, not just its last entry, proves that no countdown text was written
  // before the abort.
  EXPECT_EQ(host.states, std::vector<std::wstring>{L"Abgebrochen"});
}

TEST_F(LoadRunTest, AStartAfterTimeUpIsAnAbortableRunAgain) {
  handlers.btn_startClick();
  TickAfter(61'000);
  ASSERT_TRUE(handlers.TimeUp);
  handlers.btn_startClick();
  // Start has to clear the flag left by the finished run, so that the stop below counts as an
  // abort and terminates the kernel.
  EXPECT_FALSE(handlers.TimeUp);
  handlers.btn_stopClick();
  EXPECT_EQ(host.states.back(), L"Abgebrochen");
  EXPECT_EQ(host.terminated, std::vector<Kernel>{Kernel::First});
}

TEST_F(LoadRunTest, ATickCounterWrappingMidRunCountsDownEvenlyAndLastsItsTime) {
  host.minutes = 1;
  // After 31 ticks the 32-bit clock has passed its maximum and reads 499. Unsigned subtraction of
  // StartTick still yields 31 000 ms, so the countdown shows 00:29 as if nothing had happened.
  host.now = 0xFFFFFFFFU - 30'500;  // wraps half-way through the run
  handlers.btn_startClick();
  int ticksRun = 0;
  // The bound of 100 keeps a run that never ends from hanging the test; the count checked after
  // the loop then reports it.
  while (host.running && ticksRun < 100) {
    TickAfter(1000);
    ++ticksRun;
    // The tick that ends the run leaves the end text last, so the countdown is compared only while
    // the run goes on.
    if (host.running) {
      EXPECT_EQ(host.states.back(), std::wstring(L"00:") + (60 - ticksRun < 10 ? L"0" : L"") +
                                        std::to_wstring(60 - ticksRun));
    }
  }
  EXPECT_EQ(ticksRun, 61);  // the tick at 60 000 ms is not past; the next one is
  EXPECT_EQ(host.states.back(), L"Beendet");
}

// A run that fails: how it ends, and what is left of it.
struct FailedRun {
  // The last text on the state panel, which tells a wrong result from other failures.
  std::wstring state;
  // In the order of the terminate calls. It includes a kernel that had already ended by itself,
  // and is empty if no kernel had been started.
  std::vector<Kernel> terminated;
  std::wstring message;  // what the message box says, in full
};

// Shares one check among the tests of failing runs, so that each table states only what differs:
// the state text, the terminated kernels and the message.
class RunFailureTest : public LoadRunTest {
 protected:
  // The run has ended as `expected` says: idle, no countdown left running,
  // no chime, one message.
  void ExpectFailed(const FailedRun& expected, const std::string& what) {
    EXPECT_FALSE(host.running) << what;
    EXPECT_FALSE(host.timerOn) << what;
    EXPECT_EQ(host.sounds, 0) << what;
    // A fatal assertion leaves only this helper, not the calling test. It is needed here because
    // back() on an empty vector is undefined.
    ASSERT_FALSE(host.states.empty()) << what;
    EXPECT_EQ(host.states.back(), expected.state) << what;
    EXPECT_EQ(host.terminated, expected.terminated) << what;
    // Equality with a list of one element checks the text and also that no second message was
    // shown.
    EXPECT_EQ(host.errors, std::vector<std::wstring>{expected.message}) << what;
    // A failed run must stay distinguishable from one that lasted its full time.
    EXPECT_FALSE(handlers.TimeUp) << what;
  }
};

TEST_F(RunFailureTest, AKernelThatCannotBeStartedFailsTheStartAndOnlyItsOwnKernelsAreKilled) {
  struct Case {
    std::string what;
    Kernel failing;
    // Chooses the message. If true, the text names the missing file and the folder it belongs in,
    // and neither code nor systemMessage appears; if false, both are quoted.
    bool notFound;
    std::uint32_t code;
    // Ends in a line break, as Windows system messages do. The expected text goes straight on with
    // the error number, so the break has to be stripped.
    const wchar_t* systemMessage;
    // The host records attempts, so the failing kernel is in this list too. With kernel 1 failing,
    // kernel 2 must not even be tried.
    std::vector<std::pair<Kernel, std::int32_t>> tried;
    FailedRun expected;
  };
  const Case cases[] = {
      {"kernel 1 missing",
       Kernel::First,
       true,
       2,
       L"Das System kann die angegebene Datei nicht finden.\r\n",
       {{Kernel::First, 5}},
       {L"Fehler",
        {},
        L"vorlak1.exe wurde nicht gefunden. Die Datei muss im selben Ordner liegen wie "
        L"calorix3.exe."}},
      {"kernel 2 refused after kernel 1 started",
       Kernel::Second,
       false,
       5,
       L"Zugriff verweigert\r\n",
       {{Kernel::First, 5}, {Kernel::Second, 5}},
       {L"Fehler",
        {Kernel::First},
        L"vorlak2.exe lässt sich nicht starten: Zugriff verweigert (Fehler 5)."}},
  };
  for (const auto& c : cases) {
    host = FakeHost{};
    host.minutes = 5;
    host.dual = true;
    // Kernel 2 of an earlier run may still be in its last seconds: only
    // what this Start started is this run's to kill.
    host.startErrors[c.failing] = {c.notFound, c.code, c.systemMessage};
    handlers.btn_startClick();
    EXPECT_EQ(host.started, c.tried) << c.what;
    ExpectFailed(c.expected, c.what);
  }
}

TEST_F(RunFailureTest, AKernelEndingBeforeTheTimeIsUpEndsTheRunAtTheNextTick) {
  struct Case {
    std::string what;
    Kernel ending;
    // Decides between the two state texts: 3 means a wrong result, while anything else, even 0,
    // counts as ended too early. It is printed as eight hexadecimal digits.
    std::uint32_t code;
    FailedRun expected;
  };
  const Case cases[] = {
      {"code 0 early",
       Kernel::First,
       0,
       {L"Fehler",
        {Kernel::First, Kernel::Second},
        L"vorlak1.exe wurde nach 02:05 vorzeitig beendet (Exit-Code 0x00000000). Die Last lief "
        L"nicht die ganze Zeit. Ein Virenscanner, der Task-Manager oder ein Absturz kann das "
        L"Programm beendet haben."}},
      {"killed with the code of an access violation",
       Kernel::Second,
       0xC0000005U,
       {L"Fehler",
        {Kernel::First, Kernel::Second},
        L"vorlak2.exe wurde nach 02:05 vorzeitig beendet (Exit-Code 0xC0000005). Die Last lief "
        L"nicht die ganze Zeit. Ein Virenscanner, der Task-Manager oder ein Absturz kann das "
        L"Programm beendet haben."}},
      {"a wrong result",
       Kernel::Second,
       3,
       {L"Rechenfehler",
        {Kernel::First, Kernel::Second},
        L"vorlak2.exe hat nach 02:05 ein falsches Rechenergebnis erhalten: Der Prozessor hat "
        L"unter Last falsch gerechnet. So läuft dieser PC nicht stabil. Prüfe Übertaktung, "
        L"Spannung (auch Undervolting) und Kühlung."}},
  };
  for (const auto& c : cases) {
    host = FakeHost{};
    host.minutes = 5;
    host.dual = true;
    handlers.btn_startClick();
    // The end falls between the ticks at 124 000 and 125 000 ms. The message says 02:05 because it
    // gives the time of the tick that noticed the end, not of the end itself.
    host.exits[c.ending] = {124'500, c.code};
    for (int i = 0; i < 124; ++i) TickAfter(1000);
    EXPECT_TRUE(host.running) << c.what << ": before the kernel ended";
    EXPECT_TRUE(host.errors.empty()) << c.what;
    TickAfter(1000);  // 125 000 ms: the first tick after the kernel ended
    ExpectFailed(c.expected, c.what);
  }
}

TEST_F(RunFailureTest, AKernelEndingAtItsOwnTimeOutAroundTimeUpIsNoFailure) {
  // The countdown's reading is 60 000 ms, not yet past; the kernel, whose
  // time began after the run's, ends just after that reading. The decision
  // rests on the reading taken after seeing it ended: 60 001 ms, past.
  host.minutes = 1;
  handlers.btn_startClick();
  for (int i = 0; i < 59; ++i) TickAfter(1000);
  // Set only now, after 59 free readings, so that the clock stands at exactly 60 000 ms for the
  // countdown of the next tick.
  host.readingCost = 1;
  host.exits[Kernel::First] = {60'001, 0};
  TickAfter(1000);
  EXPECT_EQ(host.states.front(), L"00:59");
  EXPECT_EQ(host.states[host.states.size() - 2], L"00:00");
  EXPECT_EQ(host.states.back(), L"Beendet");
  EXPECT_EQ(host.sounds, 1);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(host.terminated.empty());
}

TEST_F(RunFailureTest, AKernelFoundAtTimeUpWithAnExitCodeOtherThan0FailsTheRun) {
  struct Case {
    std::string what;
    std::uint32_t code;
    std::wstring state;
  };
  // Both codes fail the run although its time is up; only the state text differs. An exit code of
  // 0 at this point would be the normal end.
  const Case cases[] = {{"a wrong result", 3, L"Rechenfehler"}, {"killed", 1, L"Fehler"}};
  for (const auto& c : cases) {
    host = FakeHost{};
    host.minutes = 1;
    host.dual = true;
    handlers.btn_startClick();
    // Kernel 1 ends at its own time-out, kernel 2 with `code` about then.
    host.exits[Kernel::First] = {60'200, 0};
    // Both kernels end after the full minute, so ending early is not the reason for the failure.
    // Kernel 1 with its 0 must not be blamed.
    host.exits[Kernel::Second] = {60'400, c.code};
    // At 60 000 ms neither kernel has ended and the time is not yet past, so this leaves the
    // decision to a single further tick.
    for (int i = 0; i < 60; ++i) TickAfter(1000);
    EXPECT_TRUE(host.running) << c.what;
    TickAfter(1000);  // 61 000 ms: past the time, and kernel 2 is found ended
    EXPECT_EQ(host.states.back(), c.state) << c.what;
    EXPECT_EQ(host.sounds, 0) << c.what;
    EXPECT_FALSE(host.running) << c.what;
    ASSERT_EQ(host.errors.size(), 1U) << c.what;
    EXPECT_NE(host.errors.front().find(L"vorlak2.exe"), std::wstring::npos) << c.what;
    // 61 000 ms is the time of the tick that found the kernel ended. Only parts of the message are
    // compared because its wording depends on the code.
    EXPECT_NE(host.errors.front().find(L"nach 01:01"), std::wstring::npos) << c.what;
  }
}

TEST_F(RunFailureTest, SleepDuringARunFailsItAtTheResumeOrTheFirstTickAfterTheSuspend) {
  const FailedRun slept{L"Fehler",
                        {Kernel::First, Kernel::Second},
                        L"Der PC war während des Laufs im Energiesparmodus. Die Last war dabei "
                        L"unterbrochen, deshalb zählt der Lauf nicht."};
  // Suspend, then the resumes that waking sends: one failure.
  host.dual = true;
  handlers.btn_startClick();
  TickAfter(1000);
  handlers.FormSuspend();
  // Suspending only notes the sleep. The failure is raised by whichever comes first afterwards, a
  // resume or a timer tick.
  EXPECT_TRUE(host.running) << "the run ends when the PC is back";
  handlers.FormResume();
  handlers.FormResume();
  ExpectFailed(slept, "suspend, resume");

  // A tick that comes before the resume (its time includes the sleep): the
  // same failure, never "Beendet".
  host = FakeHost{};
  host.dual = true;
  handlers.btn_startClick();
  TickAfter(1000);
  handlers.FormSuspend();
  // Two hours are far beyond the run's one minute. Unless the noted sleep is checked before the
  // time, this tick would report a normal end.
  TickAfter(2 * 60 * 60 * 1000);
  ExpectFailed(slept, "suspend, tick");
  // The tick has already ended the run, so the late resume must find nothing to fail.
  handlers.FormResume();
  EXPECT_EQ(host.errors.size(), 1U);

  // Sleeping between runs is no failure of the next one.
  host = FakeHost{};
  // No run is going on here. A sleep noted now and still remembered at the first tick of the next
  // run would fail that run wrongly.
  handlers.FormSuspend();
  handlers.FormResume();
  handlers.btn_startClick();
  TickAfter(1000);
  EXPECT_TRUE(host.running);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(RunFailureTest, AfterAFailureTheNextStartRunsAsUsual) {
  host.dual = true;
  handlers.btn_startClick();
  host.exits[Kernel::First] = {500, 3};
  TickAfter(1000);
  ASSERT_EQ(host.states.back(), L"Rechenfehler");

  // Without this, kernel 1 would still count as ended at 500 ms and the new run would fail at its
  // first tick. The errors list is kept on purpose, so that the count at the end covers both runs.
  host.exits.clear();
  host.started.clear();
  host.terminated.clear();
  handlers.btn_startClick();
  EXPECT_TRUE(host.running);
  EXPECT_TRUE(host.timerOn);
  EXPECT_EQ(host.started.size(), 2U);
  TickAfter(1000);
  // The new run began with the clock at 1000 ms and this tick is at 2000, so the countdown starts
  // afresh from the new StartTick.
  EXPECT_EQ(host.states.back(), L"00:59");
  TickAfter(60'000);
  EXPECT_EQ(host.states.back(), L"Beendet");
  EXPECT_EQ(host.sounds, 1);
  EXPECT_EQ(host.errors.size(), 1U) << "only the failed run's message";
  EXPECT_TRUE(host.terminated.empty());
}

// Runs on every CPU of a PC with 8 cores of 2 threads each: 16 kernels.
class EveryCpuRunTest : public RunFailureTest {
 protected:
  // Prepares the host once per test. A test that later assigns a fresh FakeHost loses this setup
  // and has to call EveryCpu itself.
  void SetUp() override { EveryCpu(host); }

  static void EveryCpu(FakeHost& on) {
    on.mode = run::LoadMode::EveryCpu;
    on.minutes = 5;
    // One processor group whose mask has 16 bits set, one for each logical CPU.
    on.machine.groups = {0xFFFF};
    // Each core owns two neighbouring bits. For first = 10 the mask is 3 << 10 = 0xC00, so CPUs 10
    // and 11 form the sixth entry, which is core 5.
    for (unsigned first = 0; first < 16; first += 2) on.machine.cores.push_back({0, 3ULL << first});
  }

  // The starter's timer, fired until the run switches it off; how many times it fired.
  int RunStarter() {
    // The clock is not advanced between steps, so with readingCost at 0 the whole start takes no
    // run time, and exit times set afterwards count from the run's beginning.
    int steps = 0;
    while (host.starterOn && steps < 100) {
      const size_t before = host.started.size();
      handlers.StartMoreKernels();
      ++steps;
      // A refused kernel counts as progress too, because the host records the attempt.
      EXPECT_GT(host.started.size(), before) << "a step that started nothing";
    }
    return steps;
  }

  // Kernels `first` to `last` by their numbers.
  static std::vector<Kernel> Numbered(std::size_t first, std::size_t last) {
    // Both ends are included and numbering starts at 1, so Numbered(1, 8) gives the eight kernels
    // on CPUs 0 to 7.
    std::vector<Kernel> kernels;
    for (std::size_t n = first; n <= last; ++n) kernels.push_back(run::NumberedKernel(n));
    return kernels;
  }
};

TEST_F(EveryCpuRunTest, StartShowsTheRunAtOnceThenBindsAKernelToEachCpuInShortSteps) {
  struct Case {
    ticks::Tick msPerStart;  // what creating one kernel costs, read off the clock
    int steps;
  };
  // A step starts kernels until 15 ms have passed, and one at least.
  const Case cases[] = {{0, 1}, {5, 6}, {8, 8}, {40, 16}};
  // With 5 ms a kernel, three fit before 15 ms have passed, and 16 kernels need 6 steps, the last
  // one starting a single kernel. With 8 ms two fit, giving 8 steps. At 40 ms only the guaranteed
  // one starts per step, and at 0 ms the clock stands still and one step starts all 16.
  for (const auto& c : cases) {
    host = FakeHost{};
    EveryCpu(host);
    host.dual = true;  // every CPU includes the second one
    handlers.btn_startClick();
    EXPECT_TRUE(host.running);
    EXPECT_TRUE(host.timerOn);
    EXPECT_TRUE(host.started.empty()) << "the click returns before the first kernel";
    ASSERT_TRUE(host.starterOn);

    // Set after the click so that only the readings taken while starting kernels cost time.
    host.readingCost = c.msPerStart;
    // Each kernel waits, bound, until the last is created; then all go on.
    int steps = 0;
    // The same loop as in RunStarter, repeated here because the check on rests has to be made
    // before every step.
    while (host.starterOn && steps < 100) {
      EXPECT_TRUE(host.rests.empty()) << "a kernel went on before the last was created";
      const size_t before = host.started.size();
      handlers.StartMoreKernels();
      ++steps;
      EXPECT_GT(host.started.size(), before) << "a step that started nothing";
    }
    EXPECT_EQ(steps, c.steps) << c.msPerStart << " ms a kernel";
    // All 16 are created held, unlike kernels in the mode for one or two, which run at once.
    EXPECT_EQ(host.startedHeld, std::vector<bool>(16, true));
    // Exactly one call per kernel, in the order of their numbers, and only after the last was
    // created. Otherwise the first kernels would compute while others are still being created.
    ASSERT_EQ(host.rests.size(), 16U);
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(host.rests[i].kernel, run::NumberedKernel(i + 1));
      EXPECT_FALSE(host.rests[i].rest) << "let go on";
    }
    std::vector<std::pair<Kernel, std::int32_t>> expected;
    for (const Kernel kernel : Numbered(1, 16)) expected.emplace_back(kernel, 5);
    EXPECT_EQ(host.started, expected);
    ASSERT_EQ(host.boundTo.size(), 16U) << "every kernel bound";
    for (std::uint32_t i = 0; i < 16; ++i) {
      // Kernel i + 1 is bound to CPU i, and the core follows from the pairs in the masks: kernel
      // 12 sits on CPU 11, core 11 / 2 = 5.
      EXPECT_EQ(host.boundTo[i],
                (processors::LogicalCpu{0, static_cast<std::uint8_t>(i), i, i / 2}));
    }
    EXPECT_TRUE(host.running);
  }
}

TEST_F(EveryCpuRunTest, AKernelThatCannotBeStartedFailsTheRunAndKillsThoseStartedBefore) {
  struct Case {
    std::string what;
    // The kernel's number, counted from 1, while the message counts CPUs from 0: the 9th kernel
    // belongs to CPU 8 on core 4. If the file is missing, the message names no CPU, since that
    // concerns every kernel alike.
    std::size_t failing;
    run::StartError error;
    FailedRun expected;
  };
  const Case cases[] = {
      {"the 9th refused",
       9,
       {false, 5, L"Zugriff verweigert\r\n"},
       {L"Fehler", Numbered(1, 8),
        L"vorlak1.exe auf CPU 8 (Kern 4) lässt sich nicht starten: Zugriff verweigert (Fehler "
        L"5)."}},
      {"the file missing",
       1,
       {true, 2, L"Das System kann die angegebene Datei nicht finden.\r\n"},
       {L"Fehler",
        {},
        L"vorlak1.exe wurde nicht gefunden. Die Datei muss im selben Ordner liegen wie "
        L"calorix3.exe."}},
  };
  for (const auto& c : cases) {
    host = FakeHost{};
    EveryCpu(host);
    host.startErrors[run::NumberedKernel(c.failing)] = c.error;
    handlers.btn_startClick();
    RunStarter();
    // Counts attempts, including the refused one. Of nine attempts, eight kernels exist and have
    // to be terminated.
    EXPECT_EQ(host.started.size(), c.failing) << c.what << ": none started after the failure";
    EXPECT_FALSE(host.starterOn) << c.what;
    ExpectFailed(c.expected, c.what);
  }
}

TEST_F(EveryCpuRunTest, AKernelEndingEarlyEndsTheRunAndTheTextNamesItsCpuAndCore) {
  struct Case {
    std::string what;
    std::uint32_t code;
    FailedRun expected;
  };
  const Case cases[] = {
      {"the 12th killed",
       0xC0000005U,
       {L"Fehler", Numbered(1, 16),
        L"vorlak1.exe auf CPU 11 (Kern 5) wurde nach 02:05 vorzeitig beendet (Exit-Code "
        L"0xC0000005). Die Last lief nicht die ganze Zeit. Ein Virenscanner, der Task-Manager "
        L"oder ein Absturz kann das Programm beendet haben."}},
      {"the 12th finding a wrong result",
       3,
       {L"Rechenfehler", Numbered(1, 16),
        L"vorlak1.exe auf CPU 11 (Kern 5) hat nach 02:05 ein falsches Rechenergebnis erhalten: "
        L"Der Prozessor hat unter Last falsch gerechnet. So läuft dieser PC nicht stabil. Prüfe "
        L"Übertaktung, Spannung (auch Undervolting) und Kühlung."}},
  };
  for (const auto& c : cases) {
    host = FakeHost{};
    EveryCpu(host);
    handlers.btn_startClick();
    RunStarter();
    // The number, the CPU and the core differ: kernel 12 is CPU 11 on core 5. All 16 kernels are
    // terminated, even this one that has already ended.
    host.exits[run::NumberedKernel(12)] = {124'500, c.code};
    for (int i = 0; i < 124; ++i) TickAfter(1000);
    EXPECT_TRUE(host.running) << c.what;
    TickAfter(1000);
    ExpectFailed(c.expected, c.what);
  }
}

TEST_F(EveryCpuRunTest, TheBooksGetEachCoresClockEverySecondAndAtTheEndItsPartOfTheRun) {
  enum class End { TimeUp, Abbruch, WrongResultOnCore5 };
  struct Case {
    std::string what;
    End end;
    // Cores are judged one by one. A wrong result on core 5 marks only that core, and the others
    // are reported as having run without error up to then.
    std::wstring core5;   // what core 5's part says
    std::wstring others;  // and each other core's
  };
  const Case cases[] = {
      {"time up", End::TimeUp, L"Beendet", L"Beendet"},
      {"Abbruch", End::Abbruch, L"Abgebrochen", L"Abgebrochen"},
      {"CPU 11 computing wrong", End::WrongResultOnCore5, L"Rechenfehler", L"ohne Fehler"},
  };
  for (const auto& c : cases) {
    host = FakeHost{};
    EveryCpu(host);
    host.minutes = 1;
    // Core k runs at 4 GHz and k tenths; each kernel 2 GFLOP a second.
    for (std::uint32_t cpu = 0; cpu < 16; ++cpu) {
      // The CPU number is captured by value because the host calls this function at later ticks,
      // when the loop variable no longer exists.
      host.progressOf[run::NumberedKernel(cpu + 1)] = [cpu](ticks::Tick now) {
        run::KernelProgress told;
        // One pass a second of 2 000 000 000 operations each makes the 2,0 GFLOP/s per CPU
        // expected in the figures.
        told.passes = now / 1000;
        told.flopsPerPass = 2'000'000'000;
        // The two CPUs of a core differ by 20 MHz, so that a mean can be told from a single value:
        // CPU 10 runs at 4.50 GHz, CPU 11 at 4.52, and core 5 must show 4.51.
        told.clockKHz = 4'000'000 + (cpu / 2) * 100'000 + (cpu % 2) * 20'000;
        told.clockReadings = static_cast<std::uint32_t>(now / 1000);
        return told;
      };
    }
    handlers.btn_startClick();
    RunStarter();
    if (c.end == End::WrongResultOnCore5) {
      // The tick at 31 000 ms finds this end. The other two outcomes get 30 ordinary ticks, so at
      // least 30 clock records exist in all of them.
      host.exits[run::NumberedKernel(12)] = {30'500, 3};
      for (int i = 0; i < 31; ++i) TickAfter(1000);
    } else {
      for (int i = 0; i < 30; ++i) TickAfter(1000);
      if (c.end == End::Abbruch) handlers.btn_stopClick();
      // Brings the clock to 60 001 ms, just past the minute, in one tick.
      if (c.end == End::TimeUp) TickAfter(30'001);
    }
    ASSERT_FALSE(host.running) << c.what;

    // Every second, a clock per core: the mean of its two CPUs.
    ASSERT_GE(host.coreClocksSeen.size(), 30U) << c.what;
    const auto& [atMs, cores] = host.coreClocksSeen[10];
    EXPECT_EQ(atMs, 11'000U) << c.what;
    ASSERT_EQ(cores.size(), 8U) << c.what;
    for (std::uint32_t core = 0; core < 8; ++core) {
      EXPECT_EQ(cores[core].core, core) << c.what;
      ASSERT_TRUE(cores[core].ghz) << c.what;
      EXPECT_NEAR(*cores[core].ghz, 4.01 + core * 0.1, 1e-9) << c.what;
    }

    // At the end, each core's part, once.
    ASSERT_EQ(host.coresSummed.size(), 1U) << c.what;
    const auto& ends = host.coresSummed.front();
    ASSERT_EQ(ends.size(), 8U) << c.what;
    for (std::uint32_t core = 0; core < 8; ++core) {
      const run::CoreEnd& end = ends[core];
      SCOPED_TRACE(c.what + ", core " + std::to_string(core));
      EXPECT_EQ(end.core, core);
      EXPECT_EQ(end.cpus, (std::vector<std::uint32_t>{2 * core, 2 * core + 1}));
      EXPECT_EQ(end.state, core == 5 ? c.core5 : c.others);
      // An abort or a normal end gives no core a failure, and a wrong result gives one to core 5
      // alone.
      EXPECT_EQ(end.outcome.failure.has_value(), core == 5 && c.end == End::WrongResultOnCore5);
      ASSERT_TRUE(end.outcome.clock);
      EXPECT_NEAR(end.outcome.clock->median, 4.01 + core * 0.1, 1e-9);
      // The lowest clock is that of the slower CPU, 4.50 GHz on core 5, and not the mean of the
      // pair.
      EXPECT_NEAR(end.outcome.clock->lowest, 4.0 + core * 0.1, 1e-9);
      EXPECT_EQ(end.figures, L"2,0 GFLOP/s je CPU");
    }
    EXPECT_EQ(host.ended.size(), 1U) << c.what << ": told before the run's end";
  }
}

TEST_F(EveryCpuRunTest, AbbruchKillsEveryKernelStartedSoFar) {
  handlers.btn_startClick();
  RunStarter();
  TickAfter(1000);
  handlers.btn_stopClick();
  EXPECT_EQ(host.terminated, Numbered(1, 16));
  EXPECT_EQ(host.states.back(), L"Abgebrochen");
  EXPECT_FALSE(host.running);

  // Abbruch while they still start: those started, and no more after it.
  host = FakeHost{};
  EveryCpu(host);
  handlers.btn_startClick();
  host.readingCost = 8;
  // Two kernels at 8 ms each bring the clock past the 15 ms limit, so this one step starts two and
  // leaves 14 to come.
  handlers.StartMoreKernels();
  ASSERT_EQ(host.started.size(), 2U);
  handlers.btn_stopClick();
  EXPECT_FALSE(host.starterOn);
  handlers.StartMoreKernels();  // a tick already on its way
  EXPECT_EQ(host.started.size(), 2U);
  EXPECT_EQ(host.terminated, Numbered(1, 2));
}

TEST_F(EveryCpuRunTest, TimeUpLeavesTheKernelsToEndThemselves) {
  host.minutes = 1;
  handlers.btn_startClick();
  RunStarter();
  // The kernels outlast the tick at 60 001 ms, so they are still running when the time is up and
  // the run has to leave them alone.
  for (const Kernel kernel : Numbered(1, 16)) host.exits[kernel] = {62'000, 0};
  TickAfter(60'001);
  EXPECT_EQ(host.states.back(), L"Beendet");
  EXPECT_EQ(host.sounds, 1);
  EXPECT_TRUE(host.terminated.empty());
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(EveryCpuRunTest, ARunOfOneKernelAfterItStartsAndKillsKernel1Only) {
  host.minutes = 1;
  handlers.btn_startClick();
  RunStarter();
  TickAfter(61'000);
  ASSERT_EQ(host.states.back(), L"Beendet");

  // The box cleared: a run of the one kernel, vorlak1.exe unbound.
  host.mode = run::LoadMode::OneOrTwo;
  // Clears the records of the first run, so that the lists below show what the second start did by
  // itself.
  host.started.clear();
  host.boundTo.clear();
  handlers.btn_startClick();
  EXPECT_FALSE(host.starterOn);
  EXPECT_EQ(host.started, (std::vector<std::pair<Kernel, std::int32_t>>{{Kernel::First, 1}}));
  EXPECT_TRUE(host.boundTo.empty());
  handlers.btn_stopClick();
  // The 16 kernels of the earlier run must be forgotten by now; otherwise the abort would
  // terminate them as well.
  EXPECT_EQ(host.terminated, std::vector<Kernel>{Kernel::First});
}

// Every way a run ends is reported once, with the verdict that the exit
// code and the log give, before a message box can wait for a click.
TEST_F(EveryCpuRunTest, EveryEndIsReportedOnceWithItsVerdictBeforeAnyMessageBox) {
  using run::Verdict;
  // Returns a step that lets kernel 1 end 1500 ms from now. The first of its two ticks comes too
  // early and the second, at 2000 ms, finds it ended.
  const auto kernelEnds = [](std::uint32_t code) {
    return [code](FakeHost& h, run::LoadRunHandlers& r) {
      h.exits[Kernel::First] = {h.now + 1500, code};
      for (int i = 0; i < 2; ++i) {
        h.now += 1000;
        r.TimerTimer();
      }
    };
  };
  struct Case {
    std::string what;
    // Runs before the click, because a start error must be in place when the kernels are started;
    // what belongs to the running phase goes into during.
    std::function<void(FakeHost&)> setUp;
    std::function<void(FakeHost&, run::LoadRunHandlers&)> during;
    Verdict verdict;
    std::wstring state;
    bool hasMessage;
  };
  const Case cases[] = {
      {"time up", [](FakeHost&) {},
       [](FakeHost& h, run::LoadRunHandlers& r) {
         // The tick at 60 000 ms is not yet past the minute, so a 61st is needed.
         for (int i = 0; i < 61; ++i) {
           h.now += 1000;
           r.TimerTimer();
         }
       },
       Verdict::Finished, L"Beendet", false},
      {"Abbruch", [](FakeHost&) {}, [](FakeHost&, run::LoadRunHandlers& r) { r.btn_stopClick(); },
       Verdict::Aborted, L"Abgebrochen", false},
      {"wrong result", [](FakeHost&) {},
       kernelEnds(static_cast<std::uint32_t>(kernel::ExitCode::WrongResult)), Verdict::ComputeError,
       L"Rechenfehler", true},
      {"kernel ended early", [](FakeHost&) {}, kernelEnds(0), Verdict::Failed, L"Fehler", true},
      {"kernel cannot be started",
       [](FakeHost& h) {
         h.startErrors[Kernel::First] = {true, 2, L""};
       },
       [](FakeHost&, run::LoadRunHandlers&) {}, Verdict::Failed, L"Fehler", true},
      {"slept", [](FakeHost&) {},
       [](FakeHost&, run::LoadRunHandlers& r) {
         r.FormSuspend();
         r.FormResume();
       },
       Verdict::Failed, L"Fehler", true},
      {"window closed", [](FakeHost&) {},
       [](FakeHost&, run::LoadRunHandlers& r) { r.FormDestroy(); }, Verdict::Aborted,
       L"Abgebrochen", true},
  };
  // Both modes must give the same verdicts although they start kernels differently: a start error
  // shows up in the click itself or in a later starter step.
  for (const bool everyCpu : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = c.what + (everyCpu ? " (every CPU)" : "");
      host = FakeHost{};
      if (everyCpu) EveryCpu(host);
      host.minutes = 1;
      host.dual = true;
      host.mode = everyCpu ? run::LoadMode::EveryCpu : run::LoadMode::OneOrTwo;
      c.setUp(host);
      handlers.btn_startClick();
      if (everyCpu) RunStarter();
      c.during(host, handlers);
      // The run is announced with the number of kernels it plans. That holds even if the first one
      // cannot be started, so a start failure also reports 2 or 16.
      EXPECT_EQ(host.began, (std::vector<FakeHost::Began>{{1, everyCpu ? 16U : 2U, everyCpu}}))
          << what;
      ASSERT_EQ(host.ended.size(), 1U) << what;
      EXPECT_EQ(host.ended[0].verdict, c.verdict) << what;
      EXPECT_EQ(host.ended[0].state, c.state) << what;
      EXPECT_EQ(!host.ended[0].message.empty(), c.hasMessage) << what;
      // The number of message boxes shown at the moment the end was reported. A 0 proves that the
      // report came first and does not wait for the user.
      EXPECT_EQ(host.errorsWhenEnded, std::vector<std::size_t>{0}) << what;
      EXPECT_FALSE(host.timerOn) << what;
      EXPECT_FALSE(host.starterOn) << what;
      // Closing the window afterwards ends nothing more.
      handlers.FormDestroy();
      EXPECT_EQ(host.ended.size(), 1U) << what;
    }
  }
}

TEST_F(EveryCpuRunTest, ClosingTheWindowEndsTheRunAsAbortedAndLeavesItsKernelsAsTheyAre) {
  handlers.FormDestroy();
  EXPECT_TRUE(host.ended.empty()) << "no run, nothing ended";

  host.mode = run::LoadMode::OneOrTwo;
  host.dual = true;
  handlers.btn_startClick();
  host.now += 1000;
  handlers.TimerTimer();
  handlers.FormDestroy();
  ASSERT_EQ(host.ended.size(), 1U);
  // An abort by closing the window carries this text to the report, though no message box is
  // shown. An abort by the button has no text.
  EXPECT_EQ(host.ended[0].message, run::kWindowClosed);
  EXPECT_TRUE(host.terminated.empty()) << "kernels of one or two run on to their time-out";
  EXPECT_TRUE(host.errors.empty());
}

// A kernel's CPU time over the run: what it got in each stretch of it.
struct Stretch {
  ticks::Tick untilMs;  // the stretch ends this far into the run
  // 1.0 is a fully used CPU, and 0.0 a kernel that exists but gets no CPU time.
  double share;         // of one CPU
};
// Turns a list of stretches into a function from the clock to the CPU time used so far. The
// stretches must be in ascending order, and after the last one the total stays as it is. With full
// load until 4000 and nothing after, the result at 14 000 is 4000 ms.
std::function<std::uint64_t(ticks::Tick)> CpuProfile(std::vector<Stretch> stretches) {
  // The list is moved into the returned function, which therefore owns it and can be called after
  // this function has returned.
  return [stretches = std::move(stretches)](ticks::Tick now) {
    double cpu = 0;
    ticks::Tick from = 0;
    for (const auto& stretch : stretches) {
      const ticks::Tick to = std::min(now, stretch.untilMs);
      // The comparison also protects the unsigned subtraction. With now at 3000, a stretch
      // beginning at 4000 would otherwise add a huge number instead of nothing.
      if (to > from) cpu += stretch.share * (to - from);
      from = std::max(from, stretch.untilMs);
    }
    return static_cast<std::uint64_t>(cpu);
  };
}

TEST_F(RunFailureTest, AKernelThatStopsComputingFailsTheRunOneThatSharesItsCpuNever) {
  // Longer than the run, so that a stretch ending here covers it to the end.
  constexpr ticks::Tick kEnd = 10 * 60 * 1000;  // the whole run, and more
  struct Case {
    std::string what;
    std::vector<Stretch> kernel2;  // kernel 1 always computes in full
    int failsAtTick;               // 0: ends with "Beendet" at tick 61
    std::wstring since;
  };
  // A kernel fails if it got less than 1 s of CPU in the last 10 s. Held from 4 s on, it still has
  // exactly 1 s at tick 13 (3 to 13 s), which is enough, and 0 s at tick 14; the message names the
  // start of that window, 00:04. An eighth of a CPU gives 1.25 s and passes, a twentieth gives 0.5
  // s and fails.
  const Case cases[] = {
      {"full load", {{kEnd, 1.0}}, 0, L""},
      {"half a CPU", {{kEnd, 0.5}}, 0, L""},
      {"an eighth of a CPU", {{kEnd, 0.125}}, 0, L""},
      {"a pause of 3 s", {{20'000, 1.0}, {23'000, 0.0}, {kEnd, 1.0}}, 0, L""},
      {"a pause of 8.5 s", {{20'000, 1.0}, {28'500, 0.0}, {kEnd, 1.0}}, 0, L""},
      {"held from 4 s on", {{4'000, 1.0}, {kEnd, 0.0}}, 14, L"00:04"},
      {"a twentieth of a CPU from 30 s on", {{30'000, 1.0}, {kEnd, 0.05}}, 40, L"00:30"},
      {"held from the start", {{kEnd, 0.0}}, 10, L"00:00"},
      // Judged over the last 10 s, also by the tick that finds the time up:
      // 2 s of CPU in them at tick 61 is as good as a pause in mid-run.
      {"no CPU in the last 8 s before the time-up tick", {{53'000, 1.0}, {kEnd, 0.0}}, 0, L""},
      {"no CPU in the last 9.5 s before the time-up tick",
       {{51'500, 1.0}, {kEnd, 0.0}},
       61,
       L"00:51"},
  };
  for (const auto& c : cases) {
    host = FakeHost{};
    host.minutes = 1;
    host.dual = true;
    // Kernel 1 computes in full in every case, so the message has to name kernel 2, while both are
    // terminated.
    host.cpuTime[Kernel::First] = CpuProfile({{kEnd, 1.0}});
    host.cpuTime[Kernel::Second] = CpuProfile(c.kernel2);
    handlers.btn_startClick();
    int ticks = 0;
    // A normal end comes at tick 61, so 70 leaves room and still bounds the loop if the run does
    // not end.
    while (host.timerOn && ticks < 70) {
      TickAfter(1000);
      ++ticks;
    }
    if (c.failsAtTick == 0) {
      EXPECT_EQ(ticks, 61) << c.what;
      EXPECT_EQ(host.states.back(), L"Beendet") << c.what;
      EXPECT_TRUE(host.errors.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(ticks, c.failsAtTick) << c.what;
    ExpectFailed({L"Fehler",
                  {Kernel::First, Kernel::Second},
                  L"vorlak2.exe hat seit " + c.since +
                      L" kaum noch gerechnet: In 10 Sekunden bekam es weniger als 1 Sekunde "
                      L"Rechenzeit, die Last lief also nicht. Ein anderes Programm hält es "
                      L"vielleicht an (ein Debugger oder ein Virenscanner), oder Programme mit "
                      L"höherer Priorität nehmen ihm die CPU."},
                 c.what);
  }
}

TEST_F(RunFailureTest, TicksAcrossASleepReportTheSleepNotAStalledKernel) {
  // The kernels stop while the PC sleeps, and the clock runs on.
  const auto asleep = [](ticks::Tick from, ticks::Tick to) {
    return CpuProfile({{from, 1.0}, {to, 0.0}, {ticks::Tick{10'000'000}, 1.0}});
  };
  host.minutes = 60;
  host.cpuTime[Kernel::First] = asleep(5'000, 2 * 60 * 60 * 1000);
  handlers.btn_startClick();
  for (int i = 0; i < 5; ++i) TickAfter(1000);
  handlers.FormSuspend();
  // The run of 60 minutes is over by then and the kernel got no CPU in the gap. Three endings
  // would fit, and the sleep has to win.
  TickAfter(2 * 60 * 60 * 1000);
  ASSERT_FALSE(host.errors.empty());
  // rfind with position 0 can match only at the beginning, so this tests the start of the text.
  EXPECT_EQ(host.errors.front().rfind(L"Der PC war während des Laufs im Energiesparmodus", 0), 0U);

  // Woken without the system saying so first: the launcher did not run
  // either, so the gap is not judged; the kernel computes again after it.
  host = FakeHost{};
  host.minutes = 60;
  host.cpuTime[Kernel::First] = asleep(5'000, 30'000);
  handlers.btn_startClick();
  for (int i = 0; i < 5; ++i) TickAfter(1000);
  // One tick after a gap of 25 s without CPU time. Judged like ordinary running time, it would
  // fail the kernel, which computes in full again from 30 000 ms on.
  TickAfter(25'000);
  for (int i = 0; i < 30; ++i) TickAfter(1000);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(host.running);
}

TEST_F(EveryCpuRunTest, AStalledKernelIsNamedByItsCpuAndCoreAndEveryKernelIsEnded) {
  host.minutes = 1;
  for (std::size_t n = 1; n <= 16; ++n) {
    // Only kernel 12 stops, after 4 s. For the others the second stretch has no length, because
    // the first one already reaches its end.
    host.cpuTime[run::NumberedKernel(n)] =
        CpuProfile({{n == 12 ? 4'000U : 600'000U, 1.0}, {600'000, 0.0}});
  }
  handlers.btn_startClick();
  RunStarter();
  int ticks = 0;
  while (host.timerOn && ticks < 70) {
    TickAfter(1000);
    ++ticks;
  }
  // Nothing was computed between 4 and 14 s, which makes tick 14 the first with less than 1 s in
  // its window.
  EXPECT_EQ(ticks, 14);
  ExpectFailed({L"Fehler", Numbered(1, 16),
                L"vorlak1.exe auf CPU 11 (Kern 5) hat seit 00:04 kaum noch gerechnet: In 10 "
                L"Sekunden bekam es weniger als 1 Sekunde Rechenzeit, die Last lief also nicht. "
                L"Ein anderes Programm hält es vielleicht an (ein Debugger oder ein Virenscanner), "
                L"oder Programme mit höherer Priorität nehmen ihm die CPU."},
               "kernel 12 held");
}

TEST_F(RunFailureTest, TheTaskbarFillsOverTheRunIsClearedByItsEndAndStaysFullAfterAFailure) {
  using State = run::Progress::State;
  const run::Progress cleared{};
  host.minutes = 1;
  handlers.btn_startClick();
  // Start itself shows an empty bar, before any tick. The total is the duration in milliseconds.
  EXPECT_EQ(host.progress, (std::vector<run::Progress>{{State::Normal, 0, 60'000}}));
  for (int i = 0; i < 60; ++i) TickAfter(1000);
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Normal, 60'000, 60'000}));
  TickAfter(500);
  EXPECT_EQ(host.states.back(), L"Beendet");
  EXPECT_EQ(host.progress.back(), cleared);

  handlers.btn_startClick();
  TickAfter(1000);
  handlers.btn_stopClick();
  EXPECT_EQ(host.progress.back(), cleared) << "Abbruch";

  // Exit times are readings of the host's clock, which has moved on through two runs, so the end
  // is set relative to now.
  host.exits[Kernel::First] = {host.now + 500, 3};
  handlers.btn_startClick();
  TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"Rechenfehler");
  // The bar is filled completely although only one second has passed, so that the error colour is
  // visible over its whole width.
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Error, 60'000, 60'000}));

  // Every CPU, a kernel failing to start: full in the error's state too.
  host = FakeHost{};
  host.mode = run::LoadMode::EveryCpu;
  // Two CPUs and no information about cores. The start must work without it.
  host.machine = {{0x3}, {}};
  host.startErrors[Kernel::Second] = {false, 5, L""};
  handlers.btn_startClick();
  // One step is enough: the clock stands still, so kernel 1 is created and kernel 2 refused in the
  // same call.
  handlers.StartMoreKernels();
  EXPECT_EQ(host.progress.back(), (run::Progress{State::Error, 60'000, 60'000}));
}

// Cutting off fractions of a second keeps the full minute up to 999 ms. The result is signed and
// goes below zero once the time is over: 61 999 ms are 61 s, leaving -1.
TEST(RemainingSeconds, TruncatesElapsedTimeToWholeSeconds) {
  EXPECT_EQ(run::RemainingSeconds(1, 0), 60);
  EXPECT_EQ(run::RemainingSeconds(1, 999), 60);
  EXPECT_EQ(run::RemainingSeconds(1, 1000), 59);
  EXPECT_EQ(run::RemainingSeconds(60, 1001), 3599);
  EXPECT_EQ(run::RemainingSeconds(1, 61'999), -1);
  // The largest 32-bit tick value must be divided as an unsigned number. Read as signed it would
  // be -1 ms, and the result 60.
  EXPECT_EQ(run::RemainingSeconds(1, 0xFFFFFFFFU), 60 - 4'294'967);
}

// The quotes keep a path with spaces together as one argument, and the minutes follow outside
// them.
TEST(KernelCommandLine, QuotesThePathAndAppendsMinusAndTheMinutes) {
  EXPECT_EQ(run::KernelCommandLine(L"C:\\Tools\\vorlak1.exe", 15),
            L"\"C:\\Tools\\vorlak1.exe\" -15");
  EXPECT_EQ(run::KernelCommandLine(L"C:\\Program Files\\Prüf Ordner\\vorlak2.exe", 60),
            L"\"C:\\Program Files\\Prüf Ordner\\vorlak2.exe\" -60");
}

// Cuts after the last backslash, so that a file name can be appended directly. Without a backslash
// there is no folder, and the result is empty.
TEST(DirectoryOf, KeepsTheFolderWithItsSeparator) {
  EXPECT_EQ(run::DirectoryOf(L"C:\\Tools\\calorix3.exe"), L"C:\\Tools\\");
  EXPECT_EQ(run::DirectoryOf(L"\\\\server\\share\\a b\\calorix3.exe"), L"\\\\server\\share\\a b\\");
  EXPECT_EQ(run::DirectoryOf(L"calorix3.exe"), L"");
}

}  // namespace
