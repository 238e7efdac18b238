// The FFT load in the real launcher: the list's third group naming this
// PC's set, vorlakf.exe started with it and bound as each way binds its
// kernels (as Linux runs them), its hints and its length beside the clock;
// a minute with /fft that walks the lengths and logs them; and
// a digit of a running kernel changed from outside, found by its checks and
// named.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <filesystem>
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
  return vectorset::WidestFftSet(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2);
}
// "FFT (AVX-512)", as the list and the log name it.
std::wstring FftName() {
  return L"FFT (" + std::wstring(vectorset::DisplayName(ThisPcsSet())) + L")";
}
std::wstring SetArgument() { return ui::Widen(std::string(vectorset::ArgumentName(ThisPcsSet()))); }

class FftTest : public LauncherInFolderTest {
 protected:
  [[nodiscard]] std::wstring FftKernelPath() const { return folder->Path() + L"vorlakf.exe"; }
  [[nodiscard]] std::multiset<BoundKernel> FftKernels() const {
    return BoundKernels(FftKernelPath());
  }
  bool WaitForFftKernels(std::size_t count) const {
    return WaitForBoundKernels(FftKernelPath(), count);
  }

  const std::size_t cpus = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  const std::vector<std::vector<int>> cores = harness::CoreCpus();
};

TEST_F(FftTest, EachFftWayStartsVorlakfInThisPcsSetBoundAsTheWaySaysAndShowsItsLength) {
  OpenIn(L"calorix fft ways");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring arguments = L"-1 " + SetArgument();
  std::vector<int> everyCpu(cpus);
  for (std::size_t cpu = 0; cpu < cpus; ++cpu) everyCpu[cpu] = static_cast<int>(cpu);

  // One or two: Windows places them. Its hint says what it tests; the
  // hint panel shows the clock and the length the kernel squares at first,
  // one of those its share of the first-level cache holds.
  Choose(L"Eine CPU, " + FftName());
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  const std::wstring oneHint = L"Eine CPU: FFT von L1 bis RAM; Windows wählt";
  EXPECT_EQ(WaitForHint(oneHint), oneHint);
  PointerAway();
  Press(dual);
  EXPECT_EQ(ChosenMode(), L"Zwei CPUs, " + FftName());
  Press(start);
  ASSERT_TRUE(WaitForFftKernels(2));
  EXPECT_EQ(FftKernels(),
            (std::multiset<BoundKernel>{{arguments, everyCpu}, {arguments, everyCpu}}));
  EXPECT_EQ(Kernels(1) + Kernels(2), 0U) << "a sieve kernel beside the FFT load";
  EXPECT_TRUE(harness::ProcessesOf(VectorKernelPath()).empty());
  const std::wregex withLength(L"Takt \\d,\\d\\d GHz, FFT (256|512|1K|2K), L1");
  EXPECT_TRUE(harness::WaitUntil([&] { return std::regex_match(HintPanel(), withLength); },
                                 milliseconds(5000)))
      << ui::Narrow(HintPanel());
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  ASSERT_TRUE(WaitForFftKernels(0));

  // Every CPU: one each, bound to it.
  Choose(L"Alle CPUs, " + FftName());
  EXPECT_FALSE(::IsWindowEnabled(dual));
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  const std::wstring allHint =
      L"Alle " + std::to_wstring(cpus) + L" CPUs mit FFT: Rechenwerke, Caches, RAM";
  EXPECT_EQ(WaitForHint(allHint), allHint);
  Press(start);
  ASSERT_TRUE(WaitForFftKernels(cpus));
  std::multiset<BoundKernel> each;
  for (const int cpu : everyCpu) each.insert({arguments, {cpu}});
  EXPECT_EQ(FftKernels(), each);
  Press(stop);
  ASSERT_TRUE(WaitForFftKernels(0));

  // Core by core: the first core's CPUs, with the box ticked each of them.
  ASSERT_FALSE(cores.empty());
  Choose(L"Kern für Kern, " + FftName());
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  const std::wstring coreHint =
      L"Die " + std::to_wstring(cores.size()) + L" Kerne: FFT von L1 bis RAM, mit Lastwechseln";
  EXPECT_EQ(WaitForHint(coreHint), coreHint);
  Press(start);
  EXPECT_TRUE(WaitForCountdown(59, 0)) << ui::Narrow(StatePanel());
  ASSERT_TRUE(WaitForFftKernels(cores[0].size()));
  std::multiset<BoundKernel> firstCore;
  for (const int cpu : cores[0]) firstCore.insert({arguments, {cpu}});
  EXPECT_EQ(FftKernels(), firstCore);
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_TRUE(WaitForFftKernels(0));
}

// One kernel: its binding on every CPU and core by core is the test above's.
TEST_F(FftTest, AMinuteWithFftWalksItsLengthsOfEachLevelAndLogsThemWithItsThroughput) {
  MakeFolder(L"calorix fft minute");
  ASSERT_FALSE(HasFatalFailure());
  const auto began = Clock::now();
  // A relative result file is taken from the current folder, the test's.
  const auto result = std::filesystem::current_path() / L"ergebnis fft-minute.json";
  std::filesystem::remove(result);
  // With a note, as a tuner gives one: the log's last field, never a formula.
  Launch(L"/fft /minuten:1 /start /beenden \"/protokoll:" + LogPath().wstring() +
         L"\" \"/notiz:=Kurve -10 auf Kern 3; LLC 2\" \"/ergebnis:ergebnis fft-minute.json\"");
  ASSERT_FALSE(HasFatalFailure());
  const auto code = ExitCodeWithoutMessageBox(milliseconds(80'000));
  ASSERT_TRUE(code) << "the launcher did not close itself";
  EXPECT_EQ(*code, 0U) << "Beendet";
  EXPECT_GE(Clock::now() - began, milliseconds(60'000));
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  // From the first-level cache out: the lengths of each level this PC's
  // caches give, each checked, none near the bound.
  const std::wregex line(L"[^;]+;1;Eine CPU, FFT \\(" +
                         std::wstring(vectorset::DisplayName(ThisPcsSet())) + L"\\);Beendet;" +
                         kMaybeFallenClock +
                         L"FFT-Last: \\d+,\\d GFLOP/s je CPU, Längen [^;(]+ \\(L1\\), [^;(]+ "
                         L"\\(L2\\)(, [^;(]+ \\(L3\\))?(, [^;(]+ \\(RAM\\))?, "
                         L"größter Rundungsfehler 0,0\\d\\d\\. .*");
  EXPECT_TRUE(std::regex_match(lines[0], line)) << ui::Narrow(lines[0]);
  const std::wstring note = L";\"'=Kurve -10 auf Kern 3; LLC 2\"";
  EXPECT_TRUE(lines[0].size() > note.size() &&
              lines[0].compare(lines[0].size() - note.size(), note.size(), note) == 0)
      << ui::Narrow(lines[0]);
  // Its result, for scripts: the note as given, the load and its set, this
  // PC as Windows describes it, the figures as numbers.
  const std::string json = harness::FileBytes(result);
  std::filesystem::remove(result);
  ASSERT_FALSE(json.empty()) << "no result";
  const std::string set(vectorset::ArgumentName(ThisPcsSet()));
  for (const std::string& field :
       {std::string("\"format\": \"calorix3-ergebnis\""), std::string("\"verdict\": \"passed\""),
        std::string("\"exitCode\": 0"), std::string("\"state\": \"Beendet\""),
        std::string("\"note\": \"=Kurve -10 auf Kern 3; LLC 2\""),
        std::string("\"way\": \"one-cpu\""), std::string("\"load\": \"fft\""),
        std::string("\"set\": \"") + set + "\"", std::string("\"minutes\": 1"),
        "\"logicalCpus\":" + std::to_string(cpus) + ",",
        "\"cores\":" + std::to_string(cores.size()) + ","}) {
    EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
  }
  EXPECT_TRUE(std::regex_search(
      json,
      std::regex("\"started\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d\",\n"
                 "  \"ended\": \"\\d{4}-")))
      << json;
  // The processor as the registry names it, the computer as Windows does.
  EXPECT_TRUE(std::regex_search(json, std::regex("\"cpuFamily\":\\d+,\"cpuModel\":\\d+,"))) << json;
  EXPECT_TRUE(std::regex_search(json, std::regex("\"computerName\":\"[^\"]+\"")));
  EXPECT_TRUE(harness::WaitUntil([&] { return harness::ProcessesOf(FftKernelPath()).empty(); },
                                 milliseconds(10'000)));
}

// The runs of at least `least` doubles in `region` that look like digits:
// whole numbers, none zero, none above 2^18 in size.
std::vector<std::uintptr_t> DigitRuns(HANDLE process, std::uintptr_t base, std::size_t size,
                                      std::size_t least) {
  std::vector<double> values(size / sizeof(double));
  SIZE_T read = 0;
  if (::ReadProcessMemory(process, reinterpret_cast<void*>(base), values.data(), size, &read) ==
      FALSE) {
    return {};
  }
  std::vector<std::uintptr_t> runs;
  std::size_t run = 0;
  for (std::size_t i = 0; i < read / sizeof(double); ++i) {
    const double v = values[i];
    const bool digit = v == std::floor(v) && v != 0 && std::fabs(v) <= 262144;
    run = digit ? run + 1 : 0;
    if (run == least) runs.push_back(base + (i + 1 - least) * sizeof(double));
  }
  return runs;
}

TEST_F(FftTest, ADigitChangedFromOutsideEndsTheRunAsRechenfehlerNamingTheCheckThatFoundIt) {
  MakeFolder(L"calorix fft fault");
  ASSERT_FALSE(HasFatalFailure());
  Launch(L"/fft /minuten:1 /start /beenden \"/protokoll:" + LogPath().wstring() + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(harness::WaitUntil([&] { return harness::ProcessesOf(FftKernelPath()).size() == 1; },
                                 milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(500));  // squaring
  const DWORD victim = harness::ProcessesOf(FftKernelPath()).front();
  const HANDLE process = ::OpenProcess(
      PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION | PROCESS_QUERY_INFORMATION, FALSE,
      victim);
  ASSERT_NE(process, nullptr);

  // The top bit of a digit's mantissa turned, here and there: a number off
  // by thousands, which the transform squares as cleanly as the right one.
  int changed = 0;
  const auto began = Clock::now();
  while (!ExitCode(milliseconds(0)) && Clock::now() - began < milliseconds(30'000)) {
    MEMORY_BASIC_INFORMATION region{};
    for (std::uintptr_t at = 0;
         ::VirtualQueryEx(process, reinterpret_cast<void*>(at), &region, sizeof(region)) != 0;
         at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize) {
      if (region.State != MEM_COMMIT || region.Type != MEM_PRIVATE ||
          region.Protect != PAGE_READWRITE || region.RegionSize > (std::size_t{64} << 20)) {
        continue;
      }
      for (const std::uintptr_t run :
           DigitRuns(process, reinterpret_cast<std::uintptr_t>(region.BaseAddress),
                     region.RegionSize, 256)) {
        double digit = 0;
        if (::ReadProcessMemory(process, reinterpret_cast<void*>(run), &digit, 8, nullptr) ==
            FALSE) {
          continue;
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &digit, 8);
        bits ^= std::uint64_t{1} << 51;
        std::memcpy(&digit, &bits, 8);
        changed +=
            ::WriteProcessMemory(process, reinterpret_cast<void*>(run), &digit, 8, nullptr) ? 1 : 0;
      }
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  ::CloseHandle(process);
  EXPECT_GT(changed, 0) << "no digits found";
  const auto code = ExitCode(milliseconds(10'000));
  ASSERT_TRUE(code) << "the run did not end";
  EXPECT_EQ(*code, 3U) << "Rechenfehler";
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(std::regex_search(
      lines[0], std::wregex(L";Rechenfehler;\"?vorlakf\\.exe \\(" +
                            std::wstring(vectorset::DisplayName(ThisPcsSet())) +
                            L"\\) hat nach 00:\\d\\d ein falsches Ergebnis erhalten: FFT-Länge "
                            L"\\d+[KM]? \\((L1|L2|L3|RAM)\\), (Rundungsfehler \\d+,\\d+, höchstens "
                            L"0,40 erlaubt|die Summenprobe ergab \\d+ statt \\d+|nach \\d+ "
                            L"Quadrierungen die Prüfsumme 0x[0-9A-F]{16} statt 0x[0-9A-F]{16}|die "
                            L"Überträge änderten den Wert der Zahl|ihre Ziffern änderten sich "
                            L"zwischen zwei Quadrierungen)")))
      << ui::Narrow(lines[0]);
  EXPECT_TRUE(harness::ProcessesOf(FftKernelPath()).empty());
}

}  // namespace
