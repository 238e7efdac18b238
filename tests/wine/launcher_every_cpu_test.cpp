// Runs of the real launcher on every logical CPU that Wine reports here:
// the check box, a kernel bound to each CPU (as Linux runs them), the
// window keeping time under full load, a kernel that fails named by its
// CPU and core, and no kernel outliving its launcher.

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;

// The launcher's clock is the system tick counter, which moves in steps of
// up to about 16 ms: a run may end that much before 60 s on a finer clock.
constexpr int kTickSlackMs = 50;

std::size_t CpuCount() { return ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS); }

// The physical core of logical CPU `cpu` (of group 0), counted in the order
// Windows lists the cores.
std::optional<int> CoreOf(int cpu) {
  const auto cores = harness::CoreCpus();
  for (std::size_t core = 0; core < cores.size(); ++core) {
    if (std::ranges::find(cores[core], cpu) != cores[core].end()) return static_cast<int>(core);
  }
  return std::nullopt;
}

class EveryCpuTest : public LauncherInFolderTest {
 protected:
  // Chooses every CPU, presses Start and waits for a kernel on every CPU.
  Clock::time_point StartOnEveryCpu() {
    Choose(L"Alle CPUs");
    EXPECT_EQ(ChosenMode(), L"Alle CPUs");
    const auto pressed = Clock::now();
    Press(start);
    EXPECT_TRUE(WaitForKernels(cpus, 0, milliseconds(30'000)))
        << Kernels(1) << " of " << cpus << " kernels";
    return pressed;
  }

  // The launcher in a folder of its own, writing its report there; the
  // report's path.
  std::wstring OpenWithReport(const std::wstring& folderName) {
    MakeFolder(folderName);
    if (HasFatalFailure()) return {};
    const std::wstring reportFile = folder->Path() + L"bericht.html";
    StartLauncher(folder->Path() + L"calorix3.exe", L"\"/bericht:" + reportFile + L"\"");
    return reportFile;
  }

  // How many rows of cores a report has.
  static std::size_t CoreRows(const std::string& page) {
    std::size_t rows = 0;
    for (std::size_t at = page.find("<tr class=\"kern\">"); at != std::string::npos;
         at = page.find("<tr class=\"kern\">", at + 1)) {
      ++rows;
    }
    return rows;
  }

  const std::size_t cpus = CpuCount();
};

TEST_F(EveryCpuTest, EveryCpuStandsInForTheSecondCpuBox) {
  OpenIn(L"calorix every cpu choice");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring hint = L"Alle " + std::to_wstring(cpus) + L" logischen CPUs auslasten";
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  ASSERT_EQ(WaitForHint(L"Eine CPU auslasten; Windows wählt, welche"),
            L"Eine CPU auslasten; Windows wählt, welche");

  // After a run, choosing every CPU makes the launcher ready again and
  // disables the second-CPU box, which keeps its tick.
  Press(dual);
  Press(start);
  Press(stop);
  ASSERT_EQ(StatePanel(), L"Abgebrochen");
  Choose(L"Alle CPUs");
  EXPECT_EQ(WaitForState(kReady), kReady);
  EXPECT_EQ(WaitForHint(hint), hint) << "the hint follows the choice under the resting pointer";
  EXPECT_FALSE(::IsWindowEnabled(dual));
  EXPECT_TRUE(Checked(dual));

  // Disabled during a run like every setting; afterwards the second-CPU
  // box stays disabled for as long as every CPU is chosen.
  Press(start);
  EXPECT_FALSE(::IsWindowEnabled(mode));
  EXPECT_FALSE(::IsWindowEnabled(dual));
  EXPECT_FALSE(::IsWindowEnabled(start));
  EXPECT_TRUE(::IsWindowEnabled(stop));
  Press(stop);
  EXPECT_TRUE(::IsWindowEnabled(mode));
  EXPECT_FALSE(::IsWindowEnabled(dual));

  // Another way again: the second-CPU box as it was.
  Choose(L"Zwei CPUs");
  EXPECT_TRUE(::IsWindowEnabled(dual));
  EXPECT_TRUE(Checked(dual));
  EXPECT_EQ(StatePanel(), kReady);
}

TEST_F(EveryCpuTest, StartBindsAKernelToEachCpuTheWindowKeepsTimeAndAbbruchEndsThemAll) {
  OpenIn(L"calorix every cpu");
  ASSERT_FALSE(HasFatalFailure());
  Press(dual);  // every CPU includes the second one: no vorlak2.exe
  const auto pressed = StartOnEveryCpu();
  ASSERT_FALSE(HasFailure());

  // As Windows tells it: each kernel's thread bound to a CPU of its own.
  std::multiset<int> windowsCpus;
  for (const DWORD id : harness::ProcessesOf(KernelPath(1)))
    windowsCpus.insert(harness::BoundCpuOf(id));
  std::multiset<int> every;
  for (int cpu = 0; cpu < static_cast<int>(cpus); ++cpu) every.insert(cpu);
  EXPECT_EQ(windowsCpus, every);
  // As Linux runs them: each kernel's loading thread may use its CPU only.
  std::multiset<int> linuxCpus;
  for (const auto& kernel : harness::UnixProcessesOf(KernelPath(1))) {
    for (const auto& thread : kernel.threads) {
      if (thread.id != kernel.pid) continue;
      EXPECT_EQ(thread.cpus.size(), 1U) << "kernel " << kernel.pid << " is not bound";
      if (!thread.cpus.empty()) linuxCpus.insert(thread.cpus.front());
    }
  }
  EXPECT_EQ(linuxCpus, every);
  EXPECT_EQ(Kernels(2), 0U);

  // With every CPU busy the countdown still moves once a second.
  std::vector<std::pair<Clock::time_point, std::wstring>> changes;
  std::wstring last = StatePanel();
  const auto watchUntil = Clock::now() + milliseconds(4500);
  while (Clock::now() < watchUntil) {
    const std::wstring state = StatePanel();
    if (state != last) changes.emplace_back(Clock::now(), last = state);
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_GE(changes.size(), 4U);
  for (std::size_t i = 1; i < changes.size(); ++i) {
    const auto gap =
        std::chrono::duration_cast<milliseconds>(changes[i].first - changes[i - 1].first);
    EXPECT_NEAR(static_cast<double>(gap.count()), 1000.0, 250.0)
        << ui::Narrow(changes[i - 1].second) << " to " << ui::Narrow(changes[i].second);
  }
  const int shown = std::stoi(changes.back().second.substr(3));
  const auto since = std::chrono::duration_cast<milliseconds>(changes.back().first - pressed);
  EXPECT_NEAR(60 - shown, static_cast<int>(since.count() / 1000), 1) << "the countdown lags";

  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(1000)))
      << Kernels(1) << " kernels a second after Abbruch";
}

TEST_F(EveryCpuTest, AKernelEndedFromOutsideIsNamedByItsCpuAndCore) {
  const std::wstring reportFile = OpenWithReport(L"calorix every cpu killed");
  ASSERT_FALSE(HasFatalFailure());
  StartOnEveryCpu();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(
      harness::WaitUntil([&] { return StatePanel().starts_with(L"00:5"); }, milliseconds(5000)));
  // Until the kernels have read their clocks, for the report's picture.
  desktop::MoveMouseTo({1, 1});
  EXPECT_TRUE(harness::WaitUntil(
      [&] { return HintPanel().find(L"Mittel aller CPUs") != std::wstring::npos; },
      milliseconds(5000)));

  // The kernel on the last CPU, ended as an access violation would end it.
  const int victim = static_cast<int>(cpus) - 1;
  DWORD victimId = 0;
  for (const DWORD id : harness::ProcessesOf(KernelPath(1))) {
    if (harness::BoundCpuOf(id) == victim) victimId = id;
  }
  ASSERT_NE(victimId, 0U) << "no kernel on CPU " << victim;
  const HANDLE kernel = ::OpenProcess(PROCESS_TERMINATE, FALSE, victimId);
  ASSERT_NE(kernel, nullptr);
  ::TerminateProcess(kernel, 0xC0000005);
  ::CloseHandle(kernel);

  const auto seen = WaitForMessageBox(milliseconds(3000));
  ASSERT_NE(seen.box, nullptr) << "no message";
  EXPECT_EQ(seen.owner, form);
  EXPECT_EQ(StatePanel(), L"Fehler");
  const auto core = CoreOf(victim);
  ASSERT_TRUE(core);
  const std::wstring expected = L"vorlak1\\.exe auf CPU " + std::to_wstring(victim) + L" \\(Kern " +
                                std::to_wstring(*core) +
                                L"\\) wurde nach 00:0\\d vorzeitig beendet \\(Exit-Code "
                                L"0xC0000005\\)\\. .+";
  EXPECT_TRUE(std::regex_match(seen.text, std::wregex(expected))) << ui::Narrow(seen.text);
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(1000))) << "kernels left after the failure";
  EXPECT_TRUE(CloseMessageBox(seen));
  EXPECT_TRUE(::IsWindowEnabled(start));

  // Its report: that core failed, the others held until then; its clock's
  // line marked.
  const std::string page = harness::FileBytes(reportFile);
  const auto cores = harness::CoreCpus();
  EXPECT_EQ(CoreRows(page), cores.size()) << page;
  for (std::size_t other = 0; other < cores.size(); ++other) {
    const std::string row = "<tr class=\"kern\"><td>" + std::to_string(other) + "</td>";
    const std::string verdict = static_cast<int>(other) == *core
                                    ? "<td class=\"bad\">Fehler</td>"
                                    : "<td class=\"ok\">ohne Fehler</td>";
    const auto at = page.find(row);
    ASSERT_NE(at, std::string::npos) << "core " << other << "\n" << page;
    EXPECT_NE(page.substr(at, page.find("</tr>", at) - at).find(verdict), std::string::npos)
        << "core " << other << "\n"
        << page;
  }
  EXPECT_NE(page.find("<g class=\"fehler\" data-kern=\"" + std::to_string(*core) + "\">"),
            std::string::npos)
      << page;
}

TEST_F(EveryCpuTest, NoKernelOfARunOnEveryCpuOutlivesItsLauncher) {
  struct Case {
    std::wstring name;
    bool everyCpu;
    bool closed;  // the window closed; otherwise the launcher killed
  };
  const Case cases[] = {{L"calorix every cpu launcher killed", true, false},
                        {L"calorix every cpu window closed", true, true},
                        {L"calorix one kernel launcher killed", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ui::Narrow(c.name));
    OpenIn(c.name);
    ASSERT_FALSE(HasFatalFailure());
    if (c.everyCpu) {
      StartOnEveryCpu();
    } else {
      Press(start);
      EXPECT_TRUE(WaitForKernels(1, 0, milliseconds(15'000)));
    }
    ASSERT_FALSE(HasFailure());
    if (c.closed) {
      ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);  // what the close box sends
    } else {
      launcher->Kill();  // as Task Manager ends it, or a crash
    }
    ASSERT_TRUE(launcher->WaitForExit(milliseconds(5000))) << "the launcher did not end";
    if (c.everyCpu) {
      EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(1000)))
          << Kernels(1) << " kernels a second after the launcher ended";
    } else {
      std::this_thread::sleep_for(milliseconds(1500));
      EXPECT_EQ(Kernels(1), 1U) << "the kernel of a one-kernel run runs on to its time-out";
    }
    launcher.reset();
    folder.reset();
  }
}

TEST_F(EveryCpuTest, OneMinuteOnEveryCpuCountsEverySecondAndEndsWithBeendetOnTime) {
  const std::wstring reportFile = OpenWithReport(L"calorix every cpu minute");
  ASSERT_FALSE(HasFatalFailure());
  const auto pressed = StartOnEveryCpu();
  ASSERT_FALSE(HasFailure());

  std::wstring last = StatePanel();
  auto lastChange = Clock::now();
  milliseconds longestGap(0);
  bool sawNegative = false;
  while (last != L"Beendet" && Clock::now() - pressed < milliseconds(70'000)) {
    const std::wstring state = StatePanel();
    if (state != last) {
      const auto now = Clock::now();
      if (state != L"Beendet") {
        longestGap =
            std::max(longestGap, std::chrono::duration_cast<milliseconds>(now - lastChange));
      }
      sawNegative = sawNegative || state.find(L'-') != std::wstring::npos;
      last = state;
      lastChange = now;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  const auto ended = std::chrono::duration_cast<milliseconds>(lastChange - pressed);
  ASSERT_EQ(last, L"Beendet");
  EXPECT_GE(ended, milliseconds(60'000 - kTickSlackMs));
  EXPECT_LE(ended, milliseconds(61'500));
  EXPECT_LE(longestGap, milliseconds(1300)) << "the countdown stood still under full load";
  EXPECT_FALSE(sawNegative);
  EXPECT_EQ(WaitForMessageBox(milliseconds(500)).box, nullptr) << "a failure at time-up";

  // The kernels, started just after Start, end at their own next check.
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(5000)));
  EXPECT_TRUE(::IsWindowEnabled(start));

  // Its report: a row for each core with its CPUs, held, with the clock its
  // kernels read, and a line of its own in the picture.
  const std::string page = harness::FileBytes(reportFile);
  ASSERT_FALSE(page.empty()) << "no report";
  const auto cores = harness::CoreCpus();
  EXPECT_EQ(CoreRows(page), cores.size()) << page;
  for (std::size_t core = 0; core < cores.size(); ++core) {
    std::string itsCpus;
    for (const int cpu : cores[core])
      itsCpus += (itsCpus.empty() ? "" : ", ") + std::to_string(cpu);
    const std::regex row("<tr class=\"kern\"><td>" + std::to_string(core) + "</td><td>" + itsCpus +
                         "</td><td>01:0\\d</td><td class=\"ok\">Beendet</td><td>\\d,\\d\\d "
                         "GHz</td><td>\\d,\\d\\d GHz</td>");
    EXPECT_TRUE(std::regex_search(page, row)) << "core " << core << "\n" << page;
    EXPECT_NE(page.find("<g class=\"kern\" data-kern=\"" + std::to_string(core) + "\"><polyline"),
              std::string::npos)
        << "core " << core << "'s clock";
  }
}

}  // namespace
