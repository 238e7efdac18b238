// The clock the real kernels read of their cores: shown in the hint panel
// during a run in every way to load, gone after it, and not lowered by a
// busy program sharing the kernel's CPU.

#include <windows.h>

#include <algorithm>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "VectorSet.h"
#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;

class ClockTest : public LauncherInFolderTest {
 protected:
  // Waits for the hint panel to show a clock; the clock in GHz, or 0.
  [[nodiscard]] double WaitForClock(const std::wstring& after = L"") const {
    const std::wregex shown(L"Takt (\\d),(\\d\\d) GHz" + after);
    double ghz = 0;
    harness::WaitUntil(
        [&] {
          std::wsmatch match;
          const std::wstring text = HintPanel();
          if (!std::regex_match(text, match, shown)) return false;
          ghz = std::stoi(match[1].str()) + std::stoi(match[2].str()) / 100.0;
          return true;
        },
        milliseconds(5000));
    return ghz;
  }
  // The median of the clocks shown over `span`, one a second.
  [[nodiscard]] double MedianClockOver(milliseconds span) const {
    std::vector<double> shown;
    for (const auto until = Clock::now() + span; Clock::now() < until;) {
      shown.push_back(WaitForClock());
      std::this_thread::sleep_for(milliseconds(1000));
    }
    std::sort(shown.begin(), shown.end());
    return shown.empty() ? 0 : shown[shown.size() / 2];
  }
};

TEST_F(ClockTest, TheHintPanelShowsTheClockNowDuringARunInEveryWayToLoad) {
  OpenIn(L"calorix clock ways");
  ASSERT_FALSE(HasFatalFailure());
  PointerAway();
  const std::wstring set(vectorset::DisplayName(
      vectorset::Widest(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2)));
  struct Way {
    std::wstring entry;
    std::wstring after;  // what follows the clock
  };
  const Way ways[] = {
      {L"Eine CPU", L""},
      {L"Alle CPUs", L" \\(Mittel aller CPUs\\)"},
      {L"Kern für Kern", L""},
      {L"Alle CPUs, " + set, L" \\(Mittel aller CPUs\\)"},
      {L"Kern für Kern, " + set, L""},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(ui::Narrow(way.entry));
    Choose(way.entry);
    Press(start);
    const double ghz = WaitForClock(way.after);
    EXPECT_GT(ghz, 0.3) << "shown: " << ui::Narrow(HintPanel());
    EXPECT_LT(ghz, 10.0);
    Press(stop);
    EXPECT_EQ(StatePanel(), L"Abgebrochen");
    EXPECT_EQ(HintPanel(), L"") << "the clock goes with the run";
  }
}

TEST_F(ClockTest, ABusyProgramOnTheKernelsCpuDoesNotLowerTheClockItReads) {
  const auto cores = harness::CoreCpus();
  ASSERT_FALSE(cores.empty());
  MakeFolder(L"calorix clock neighbour");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe", L"/kerne:0 /minuten:1 /start");
  ASSERT_FALSE(HasFatalFailure());
  PointerAway();
  ASSERT_GT(WaitForClock(), 0.0);

  // A second load on the same CPU: the kernel now gets about half of it.
  // A copy of its own, so that it is told from any other test's kernels.
  const int cpu = cores[0].front();
  const std::wstring busy = folder->Path() + L"nachbar.exe";
  ASSERT_TRUE(::CopyFileW((harness::BinDir() + L"vorlak1.exe").c_str(), busy.c_str(), FALSE));

  // Alone, beside the busy program, alone, beside it, alone: each time
  // beside it is judged against the lower clock alone just before and
  // after, so that a clock the machine itself changes meanwhile (a virtual
  // machine's, with other guests on its host) is not taken for the
  // neighbour's doing. A reading that counted the time the kernel waited
  // for its CPU would show about half the clock in both turns; a host that
  // lowers its clock for a few seconds spoils one turn at most.
  const milliseconds span(3000);
  const milliseconds settle(1500);
  std::vector<double> alone{MedianClockOver(span)};
  std::vector<double> beside;
  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    auto neighbour = harness::Process::Start(busy, L"-1");
    ASSERT_TRUE(neighbour);
    ASSERT_NE(::SetProcessAffinityMask(neighbour->Handle(), DWORD_PTR{1} << cpu), FALSE);
    std::this_thread::sleep_for(settle);
    const auto shared = harness::UnixProcessesOf(busy);
    ASSERT_EQ(shared.size(), 1U);
    for (const auto& thread : shared[0].threads) {
      if (thread.id == shared[0].pid) {
        EXPECT_EQ(thread.cpus, std::vector<int>{cpu});
      }
    }
    const double share =
        harness::CpuShareWhile(*neighbour, [&] { beside.push_back(MedianClockOver(span)); });
    neighbour->Kill();
    // It had about half the CPU: it shared it with the kernel all along.
    ASSERT_GE(share, 0.0) << "the neighbour's CPU time could not be read";
    EXPECT_GT(share, 0.25);
    EXPECT_LT(share, 0.75);
    std::this_thread::sleep_for(settle);
    alone.push_back(MedianClockOver(span));
  }
  // Within what the log names a fallen clock: 5 %.
  std::vector<double> ratios;
  for (std::size_t turn = 0; turn < beside.size(); ++turn) {
    ratios.push_back(beside[turn] / std::min(alone[turn], alone[turn + 1]));
  }
  EXPECT_GE(*std::max_element(ratios.begin(), ratios.end()), 0.95)
      << "alone " << alone[0] << ", beside a busy program " << beside[0] << ", alone " << alone[1]
      << ", beside it " << beside[1] << ", alone " << alone[2] << " GHz";
  Press(stop);
}

}  // namespace
