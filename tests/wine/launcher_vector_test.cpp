// The vector load in the real launcher: the list's second group naming this
// PC's set, vorlakv.exe started with that set and bound as each way binds
// its kernels (as Linux runs them), /vektor and its cap, and a failing
// vector kernel named with its set in the message, the log and the exit
// code of an unattended run.

#include <windows.h>

#include <algorithm>
#include <compare>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VectorSet.h"
#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::milliseconds;

// The set the launcher gives the vector load here, as the list names it and
// as the kernel's command line gives it.
vectorset::Set ThisPcsSet() {
  return vectorset::Widest(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2);
}
std::wstring SetName(vectorset::Set set = ThisPcsSet()) {
  return std::wstring(vectorset::DisplayName(set));
}
std::wstring SetArgument(vectorset::Set set = ThisPcsSet()) {
  return ui::Widen(std::string(vectorset::ArgumentName(set)));
}

class VectorTest : public LauncherInFolderTest {
 protected:
  // The running vector kernels, as Linux runs them: their arguments and the
  // CPUs their loading thread may use.
  struct Seen {
    std::wstring arguments;
    std::vector<int> cpus;
    auto operator<=>(const Seen&) const = default;
  };
  [[nodiscard]] std::multiset<Seen> VectorKernels() const {
    std::multiset<Seen> seen;
    for (const auto& process : harness::UnixProcessesOf(VectorKernelPath())) {
      for (const auto& thread : process.threads) {
        if (thread.id == process.pid) seen.insert({process.arguments, thread.cpus});
      }
    }
    return seen;
  }
  // Waits until `count` vector kernels run, each past its binding.
  bool WaitForVectorKernels(std::size_t count) const {
    const bool there = harness::WaitUntil(
        [&] { return harness::UnixProcessesOf(VectorKernelPath()).size() == count; },
        milliseconds(30'000));
    std::this_thread::sleep_for(milliseconds(300));  // bound while still suspended
    return there;
  }

  const std::size_t cpus = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  const std::vector<std::vector<int>> cores = harness::CoreCpus();
};

TEST_F(VectorTest, EachVectorWayStartsVorlakvInThisPcsSetBoundAsTheWaySays) {
  OpenIn(L"calorix vector ways");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring set = SetName();
  const std::wstring arguments = L"-1 " + SetArgument();
  std::vector<int> everyCpu(cpus);
  for (std::size_t cpu = 0; cpu < cpus; ++cpu) everyCpu[cpu] = static_cast<int>(cpu);

  // One or two: Windows places them (Linux lets them run anywhere).
  Press(dual);
  Choose(L"Zwei CPUs, " + set);
  EXPECT_EQ(ChosenMode(), L"Zwei CPUs, " + set);
  Press(start);
  ASSERT_TRUE(WaitForVectorKernels(2));
  EXPECT_EQ(VectorKernels(), (std::multiset<Seen>{{arguments, everyCpu}, {arguments, everyCpu}}));
  EXPECT_EQ(Kernels(1) + Kernels(2), 0U) << "a sieve kernel beside the vector load";
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  ASSERT_TRUE(WaitForVectorKernels(0));

  // Every CPU: one each, bound to it.
  Choose(L"Alle CPUs, " + set);
  EXPECT_FALSE(::IsWindowEnabled(dual)) << "every CPU includes the second one";
  Press(start);
  ASSERT_TRUE(WaitForVectorKernels(cpus));
  std::multiset<Seen> each;
  for (const int cpu : everyCpu) each.insert({arguments, {cpu}});
  EXPECT_EQ(VectorKernels(), each);
  Press(stop);
  ASSERT_TRUE(WaitForVectorKernels(0));

  // Core by core: the first core's CPUs, with the box ticked each of them.
  ASSERT_FALSE(cores.empty());
  Choose(L"Kern für Kern, " + set);
  Press(start);
  EXPECT_TRUE(WaitForCountdown(59, 0)) << ui::Narrow(StatePanel());
  ASSERT_TRUE(WaitForVectorKernels(cores[0].size()));
  std::multiset<Seen> firstCore;
  for (const int cpu : cores[0]) firstCore.insert({arguments, {cpu}});
  EXPECT_EQ(VectorKernels(), firstCore);
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_TRUE(WaitForVectorKernels(0));
}

TEST_F(VectorTest, TheListNamesThisPcsSetAndVektorCapsIt) {
  // Capped at SSE2, which every x86-64 CPU has: the list names it, and the
  // kernel is asked for it. /vektor chooses the way the other options say.
  MakeFolder(L"calorix vector cap");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe", L"/kerne /vektor:sse2");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring fft =
      L"FFT (" +
      std::wstring(vectorset::DisplayName(
          vectorset::WidestFftSet(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2))) +
      L")";
  EXPECT_EQ(ModeEntries(),
            (std::vector<std::wstring>{
                L"Eine CPU", L"Alle CPUs", L"Kern für Kern", L"Eine CPU, SSE2", L"Alle CPUs, SSE2",
                L"Kern für Kern, SSE2", L"Eine CPU, " + fft, L"Alle CPUs, " + fft,
                L"Kern für Kern, " + fft, L"Eine CPU, Anwendungsmix", L"Alle CPUs, Anwendungsmix",
                L"Kern für Kern, Anwendungsmix", L"Arbeitsspeicher", L"Arbeitsspeicher unter Last",
                L"Kern für Kern, Last ringsum", L"Kern für Kern, SSE2, Last ringsum",
                L"Kern für Kern, " + fft + L", Last ringsum",
                L"Kern für Kern, Anwendungsmix, Last ringsum"}))
      << "the FFT load keeps its own set";
  EXPECT_EQ(ChosenMode(), L"Kern für Kern, SSE2");
  // Its hint says what it is for, as the pointer rests on it.
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  const std::wstring hint =
      L"Die Vektoreinheiten der " + std::to_wstring(cores.size()) + L" Kerne, mit Lastwechseln";
  EXPECT_EQ(WaitForHint(hint), hint);
  Choose(L"Alle CPUs, SSE2");
  const std::wstring allHint =
      L"Alle " + std::to_wstring(cpus) + L" CPUs mit Vektorlast: die meiste Wärme";
  EXPECT_EQ(WaitForHint(allHint), allHint);
  // The memory load names what it would test now, on every CPU.
  Choose(L"Arbeitsspeicher");
  const std::wregex memoryHint(
      L"Den Arbeitsspeicher prüfen: \\d+,\\d GB mit " +
      (cpus == 1 ? std::wstring(L"einer CPU") : L"allen " + std::to_wstring(cpus) + L" CPUs"));
  EXPECT_TRUE(harness::WaitUntil([&] { return std::regex_match(HintPanel(), memoryHint); },
                                 milliseconds(3000)))
      << ui::Narrow(HintPanel());
  EXPECT_FALSE(::IsWindowEnabled(dual));
  Choose(L"Eine CPU, SSE2");
  Press(dual);
  EXPECT_EQ(ChosenMode(), L"Zwei CPUs, SSE2") << "the box renames both first entries";
  EXPECT_EQ(ModeEntries()[0], L"Zwei CPUs");
  const std::wstring twoHint = L"Zwei CPUs mit Vektorlast; Windows wählt, welche";
  EXPECT_EQ(WaitForHint(twoHint), twoHint);
  Press(start);
  ASSERT_TRUE(WaitForVectorKernels(2));
  for (const auto& kernel : VectorKernels()) EXPECT_EQ(kernel.arguments, L"-1 sse2");
  Press(stop);
  EXPECT_TRUE(WaitForVectorKernels(0));

  // The dropped list is as wide as its longest entry, whatever the set.
  const auto dropped = static_cast<int>(desktop::Ask(mode, CB_GETDROPPEDWIDTH, 0, 0));
  RECT closed{};
  ::GetWindowRect(mode, &closed);
  EXPECT_GE(dropped, closed.right - closed.left);
}

TEST_F(VectorTest, AFailingVectorKernelIsNamedWithItsSetInTheMessageTheLogAndTheExitCode) {
  // vorlakv.exe finds a wrong result after 3 s on every CPU.
  MakeFolder(L"calorix vector wrong", L"vorlak1.exe", L"vorlak2.exe", L"stand_in_wrong_result.exe");
  ASSERT_FALSE(HasFatalFailure());
  Launch(L"/alle /vektor /start /beenden \"/protokoll:" + LogPath().wstring() + L"\"");
  const auto code = ExitCodeWithoutMessageBox(milliseconds(30'000));
  ASSERT_TRUE(code) << "the launcher did not close itself";
  EXPECT_EQ(*code, 3U) << "Rechenfehler";
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  std::vector<std::wstring> all;
  for (std::size_t cpu = 0; cpu < cpus; ++cpu) all.push_back(std::to_wstring(cpu));
  const std::wstring cpuList =
      cpus >= 3 ? L"0-" + all.back() : (cpus == 2 ? L"0, 1" : std::wstring(L"0"));
  const std::wregex line(L".*;1;Alle CPUs, " + SetName() + L": " + cpuList +
                         L";Rechenfehler;vorlakv\\.exe \\(" + SetName() +
                         L"\\) auf CPU \\d+ \\(Kern \\d+\\) hat nach 00:0\\d ein falsches "
                         L"Rechenergebnis erhalten: .*");
  EXPECT_TRUE(std::regex_match(lines[0], line)) << ui::Narrow(lines[0]);
}

}  // namespace
