// The application mix in the real launcher: its group in the list, each
// entry starting vorlaka.exe in this PC's widest set and bound as its way
// binds kernels (as Linux runs them), in bursts around the core under test,
// its hints, the hint panel naming the parts as they change; and bits of a running kernel's data
// turned from outside, found by its checks and named by their part, CPU and core.

#include <windows.h>

#include <cctype>
#include <compare>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VectorSet.h"
#include "desktop.h"
#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;

vectorset::Set ThisPcsSet() {
  return vectorset::WidestMixSet(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2);
}
std::wstring SetArgument() { return ui::Widen(std::string(vectorset::ArgumentName(ThisPcsSet()))); }

class MixTest : public LauncherInFolderTest {
 protected:
  [[nodiscard]] std::wstring MixKernelPath() const { return folder->Path() + L"vorlaka.exe"; }
  [[nodiscard]] std::multiset<BoundKernel> MixKernels() const {
    return BoundKernels(MixKernelPath());
  }
  bool WaitForMixKernels(std::size_t count) const {
    return WaitForBoundKernels(MixKernelPath(), count);
  }

  const std::size_t cpus = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  const std::vector<std::vector<int>> cores = harness::CoreCpus();
};

TEST_F(MixTest, EachMixWayStartsVorlakaBoundAsTheWaySaysAndTheHintPanelNamesThePartsAsTheyChange) {
  OpenIn(L"calorix mix ways");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring arguments = L"-1 " + SetArgument();
  std::vector<int> everyCpu(cpus);
  for (std::size_t cpu = 0; cpu < cpus; ++cpu) everyCpu[cpu] = static_cast<int>(cpu);

  // One or two: Windows places them; the hint panel names the part the
  // first kernel runs beside the clock, another part a moment later.
  Choose(L"Eine CPU, Anwendungsmix");
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  const std::wstring oneHint = L"Eine CPU rechnet wie Anwendungen; Windows wählt";
  EXPECT_EQ(WaitForHint(oneHint), oneHint);
  PointerAway();
  Press(dual);
  EXPECT_EQ(ChosenMode(), L"Zwei CPUs, Anwendungsmix");
  Press(start);
  ASSERT_TRUE(WaitForMixKernels(2));
  EXPECT_EQ(MixKernels(),
            (std::multiset<BoundKernel>{{arguments, everyCpu}, {arguments, everyCpu}}));
  EXPECT_EQ(Kernels(1) + Kernels(2), 0U) << "a sieve kernel beside the mix";
  const std::wregex withPart(
      L"Takt \\d,\\d\\d GHz, (Übertragsketten|AES|CRC32C|SHA-256|Dekompression|Gather|NTT)");
  std::set<std::wstring> parts;
  EXPECT_TRUE(harness::WaitUntil(
      [&] {
        std::wsmatch match;
        const std::wstring shown = HintPanel();
        if (std::regex_match(shown, match, withPart)) parts.insert(match[1]);
        return parts.size() >= 2;
      },
      milliseconds(15'000)))
      << ui::Narrow(HintPanel());
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  ASSERT_TRUE(WaitForMixKernels(0));

  // Every CPU: one each, bound to it.
  Choose(L"Alle CPUs, Anwendungsmix");
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  const std::wstring allHint =
      L"Alle " + std::to_wstring(cpus) + L" CPUs rechnen wie Anwendungen, im Wechsel";
  EXPECT_EQ(WaitForHint(allHint), allHint);
  Press(start);
  ASSERT_TRUE(WaitForMixKernels(cpus));
  std::multiset<BoundKernel> each;
  for (const int cpu : everyCpu) each.insert({arguments, {cpu}});
  EXPECT_EQ(MixKernels(), each);
  Press(stop);
  ASSERT_TRUE(WaitForMixKernels(0));

  // Core by core: the first core's CPUs; with the load around, the mix in
  // bursts on every other CPU too.
  ASSERT_FALSE(cores.empty());
  std::multiset<BoundKernel> firstCore;
  for (const int cpu : cores[0]) firstCore.insert({arguments, {cpu}});
  std::multiset<BoundKernel> withAround = firstCore;
  for (std::size_t core = 1; core < cores.size(); ++core) {
    for (const int cpu : cores[core]) withAround.insert({arguments + L" stoesse", {cpu}});
  }
  Choose(L"Kern für Kern, Anwendungsmix");
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  const std::wstring coreHint =
      L"Die " + std::to_wstring(cores.size()) + L" Kerne: wie Anwendungen, mit Lastwechseln";
  EXPECT_EQ(WaitForHint(coreHint), coreHint);
  for (const bool around : {false, true}) {
    SCOPED_TRACE(around ? "Last ringsum" : "alone");
    if (around) Choose(L"Kern für Kern, Anwendungsmix, Last ringsum");
    Press(start);
    EXPECT_TRUE(WaitForCountdown(59, 0)) << ui::Narrow(StatePanel());
    ASSERT_TRUE(WaitForMixKernels(around ? withAround.size() : firstCore.size()));
    EXPECT_EQ(MixKernels(), around ? withAround : firstCore);
    Press(stop);
    EXPECT_EQ(StatePanel(), L"Abgebrochen");
    EXPECT_TRUE(WaitForMixKernels(0));
  }
}

// The runs of at least `least` bytes in `region` that read as the mix's
// text: letters, blanks, commas, full stops and line breaks.
std::vector<std::uintptr_t> TextRuns(HANDLE process, std::uintptr_t base, std::size_t size,
                                     std::size_t least) {
  std::vector<unsigned char> bytes(size);
  SIZE_T read = 0;
  if (::ReadProcessMemory(process, reinterpret_cast<void*>(base), bytes.data(), size, &read) ==
      FALSE) {
    return {};
  }
  std::vector<std::uintptr_t> runs;
  std::size_t run = 0;
  for (std::size_t i = 0; i < read; ++i) {
    const unsigned char c = bytes[i];
    const bool text = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == ',' ||
                      c == '.' || c == '\n';
    run = text ? run + 1 : 0;
    // A letter in the middle of each run, and every 4 KB of a long one.
    if (run == least || (run > least && run % 4096 == 0)) {
      const std::uintptr_t at = base + i - least / 2;
      if (std::isalpha(bytes[i - least / 2]) != 0) runs.push_back(at);
    }
  }
  return runs;
}

TEST_F(MixTest, BitsTurnedInARunningKernelsDataEndTheRunAsRechenfehlerNamingThePartCpuAndCore) {
  MakeFolder(L"calorix mix fault");
  ASSERT_FALSE(HasFatalFailure());
  Launch(L"/mix /alle /minuten:1 /start /beenden \"/protokoll:" + LogPath().wstring() + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(harness::WaitUntil(
      [&] { return harness::ProcessesOf(MixKernelPath()).size() == cpus; }, milliseconds(30'000)));
  std::this_thread::sleep_for(milliseconds(500));  // into its parts
  const DWORD victim = harness::ProcessesOf(MixKernelPath()).front();
  const HANDLE process = ::OpenProcess(
      PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION | PROCESS_QUERY_INFORMATION, FALSE,
      victim);
  ASSERT_NE(process, nullptr);

  // A letter's case turned (bit 5) once in each place: the decompressed
  // text no longer matches what went in.
  int turned = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (std::uintptr_t at = 0;
       ::VirtualQueryEx(process, reinterpret_cast<void*>(at), &region, sizeof(region)) != 0;
       at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_COMMIT || region.Type != MEM_PRIVATE ||
        region.Protect != PAGE_READWRITE || region.RegionSize > (std::size_t{64} << 20)) {
      continue;
    }
    for (const std::uintptr_t letter :
         TextRuns(process, reinterpret_cast<std::uintptr_t>(region.BaseAddress), region.RegionSize,
                  256)) {
      unsigned char byte = 0;
      if (::ReadProcessMemory(process, reinterpret_cast<void*>(letter), &byte, 1, nullptr) ==
          FALSE) {
        continue;
      }
      byte ^= 0x20;
      turned +=
          ::WriteProcessMemory(process, reinterpret_cast<void*>(letter), &byte, 1, nullptr) ? 1 : 0;
    }
  }
  ::CloseHandle(process);
  EXPECT_GT(turned, 0) << "no text found";
  const auto code = ExitCode(milliseconds(30'000));
  ASSERT_TRUE(code) << "the run did not end";
  EXPECT_EQ(*code, 3U) << "Rechenfehler";
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(std::regex_search(
      lines[0], std::wregex(L";Rechenfehler;\"?vorlaka\\.exe \\(" +
                            std::wstring(vectorset::DisplayName(ThisPcsSet())) +
                            L"\\) auf CPU \\d+( \\(Kern \\d+\\))? hat nach 00:\\d\\d ein falsches "
                            L"Ergebnis erhalten, im Teil „Dekompression“: der Rückweg ergab "
                            L"0x[0-9A-F]+ statt 0x[0-9A-F]+ \\(16384 Bytes\\)\\.")))
      << ui::Narrow(lines[0]);
  EXPECT_TRUE(harness::WaitUntil([&] { return harness::ProcessesOf(MixKernelPath()).empty(); },
                                 milliseconds(10'000)));
}

}  // namespace
