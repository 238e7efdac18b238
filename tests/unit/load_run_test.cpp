#include "load_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using run::Kernel;

// The window and the system as a run sees them, with a clock turned by hand.
class FakeHost : public run::RunHost {
 public:
  ticks::Tick now = 0;
  // Added to the clock by every reading after the first one of a tick, to
  // model time passing inside the tick itself.
  ticks::Tick readingCost = 0;
  std::int32_t minutes = 1;
  bool dual = false;

  std::vector<std::wstring> states;
  bool running = false;
  bool timerOn = false;
  std::vector<std::pair<Kernel, std::int32_t>> started;
  std::vector<Kernel> terminated;
  int sounds = 0;

  ticks::Tick TickCount() override {
    const ticks::Tick reading = now;
    now += readingCost;
    return reading;
  }
  std::int32_t Minutes() override { return minutes; }
  bool DualChecked() override { return dual; }
  void ShowState(const std::wstring& text) override { states.push_back(text); }
  void SetControlsRunning(bool on) override { running = on; }
  void SetTimerOn(bool on) override { timerOn = on; }
  void StartKernel(Kernel kernel, std::int32_t m) override { started.emplace_back(kernel, m); }
  void TerminateKernel(Kernel kernel) override { terminated.push_back(kernel); }
  void PlayDoneSound() override { ++sounds; }
};

class LoadRunTest : public ::testing::Test {
 protected:
  // One timer tick, `ms` after the previous one.
  void TickAfter(ticks::Tick ms) {
    host.now += ms;
    handlers.TimerTimer();
  }

  FakeHost host;
  run::LoadRunHandlers handlers{host};
};

TEST_F(LoadRunTest, StartSwitchesToRunningAndStartsTheKernelsWithTheMinutes) {
  host.minutes = 15;
  host.dual = true;
  host.now = 4711;
  handlers.btn_startClick();
  EXPECT_TRUE(host.running);
  EXPECT_TRUE(host.timerOn);
  EXPECT_EQ(handlers.StartTick, 4711U);
  EXPECT_FALSE(handlers.TimeUp);
  const std::vector<std::pair<Kernel, std::int32_t>> both = {{Kernel::First, 15},
                                                             {Kernel::Second, 15}};
  EXPECT_EQ(host.started, both);
  EXPECT_TRUE(host.states.empty()) << "the state panel keeps its text until the first tick";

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
    host = FakeHost{};
    host.minutes = c.minutes;
    host.now = 123'456;
    handlers.btn_startClick();
    for (int i = 0; i < 3; ++i) TickAfter(1000);
    EXPECT_EQ(host.states, c.firstTicks) << c.minutes << " minutes";
  }
}

TEST_F(LoadRunTest, TheFirstTickPastTheDurationEndsTheRunWithTheSound) {
  host.minutes = 1;
  handlers.btn_startClick();
  for (int i = 1; i <= 59; ++i) TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"00:01");
  TickAfter(1000);  // exactly 60 000 ms: not yet past
  EXPECT_EQ(host.states.back(), L"00:00");
  EXPECT_TRUE(host.running);
  EXPECT_EQ(host.sounds, 0);

  TickAfter(1);  // 60 001 ms
  ASSERT_GE(host.states.size(), 2U);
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
  EXPECT_EQ(host.states[0], L"00:0-2");
  EXPECT_EQ(host.states[1], L"Beendet");
  EXPECT_EQ(host.sounds, 1);
}

TEST_F(LoadRunTest, TheEndIsSeenByAFreshReadingTakenAfterTheCountdown) {
  host.minutes = 1;
  handlers.btn_startClick();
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
  EXPECT_EQ(host.states, std::vector<std::wstring>{L"Abgebrochen"});
}

TEST_F(LoadRunTest, AStartAfterTimeUpIsAnAbortableRunAgain) {
  handlers.btn_startClick();
  TickAfter(61'000);
  ASSERT_TRUE(handlers.TimeUp);
  handlers.btn_startClick();
  EXPECT_FALSE(handlers.TimeUp);
  handlers.btn_stopClick();
  EXPECT_EQ(host.states.back(), L"Abgebrochen");
  EXPECT_EQ(host.terminated, std::vector<Kernel>{Kernel::First});
}

TEST_F(LoadRunTest, ATickCounterWrappingMidRunCountsDownEvenlyAndLastsItsTime) {
  host.minutes = 1;
  host.now = 0xFFFFFFFFU - 30'500;  // wraps half-way through the run
  handlers.btn_startClick();
  int ticksRun = 0;
  while (host.running && ticksRun < 100) {
    TickAfter(1000);
    ++ticksRun;
    if (host.running) {
      EXPECT_EQ(host.states.back(), std::wstring(L"00:") + (60 - ticksRun < 10 ? L"0" : L"") +
                                        std::to_wstring(60 - ticksRun));
    }
  }
  EXPECT_EQ(ticksRun, 61);  // the tick at 60 000 ms is not past; the next one is
  EXPECT_EQ(host.states.back(), L"Beendet");
}

TEST(RemainingSeconds, TruncatesElapsedTimeToWholeSeconds) {
  EXPECT_EQ(run::RemainingSeconds(1, 0), 60);
  EXPECT_EQ(run::RemainingSeconds(1, 999), 60);
  EXPECT_EQ(run::RemainingSeconds(1, 1000), 59);
  EXPECT_EQ(run::RemainingSeconds(60, 1001), 3599);
  EXPECT_EQ(run::RemainingSeconds(1, 61'999), -1);
  EXPECT_EQ(run::RemainingSeconds(1, 0xFFFFFFFFU), 60 - 4'294'967);
}

TEST(KernelCommandLine, QuotesThePathAndAppendsMinusAndTheMinutes) {
  EXPECT_EQ(run::KernelCommandLine(L"C:\\Tools\\vorlak1.exe", 15),
            L"\"C:\\Tools\\vorlak1.exe\" -15");
  EXPECT_EQ(run::KernelCommandLine(L"C:\\Program Files\\Prüf Ordner\\vorlak2.exe", 60),
            L"\"C:\\Program Files\\Prüf Ordner\\vorlak2.exe\" -60");
}

TEST(DirectoryOf, KeepsTheFolderWithItsSeparator) {
  EXPECT_EQ(run::DirectoryOf(L"C:\\Tools\\calorix3.exe"), L"C:\\Tools\\");
  EXPECT_EQ(run::DirectoryOf(L"\\\\server\\share\\a b\\calorix3.exe"), L"\\\\server\\share\\a b\\");
  EXPECT_EQ(run::DirectoryOf(L"calorix3.exe"), L"");
}

}  // namespace
