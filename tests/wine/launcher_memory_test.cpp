// Runs of the real launcher with the memory load: a memory kernel bound to
// each CPU on its slice, the coverage and speed in the hint panel, Abbruch
// and the log; and a word of a slice changed from outside, found and named.

#include <windows.h>

#include <algorithm>
#include <random>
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

std::size_t CpuCount() { return ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS); }

class MemoryLoadTest : public LauncherInFolderTest {};

TEST_F(MemoryLoadTest, AKernelOnEachCpuChecksItsSliceTheHintCountsAndTheLogKeepsWhatWasChecked) {
  MakeFolder(L"calorix memory");
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t cpus = CpuCount();
  StartLauncher(folder->Path() + L"calorix3.exe",
                L"/speicher:512 /ht /minuten:1 /start \"/protokoll:" + LogPath().wstring() + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ChosenMode(), L"Arbeitsspeicher");
  EXPECT_FALSE(::IsWindowEnabled(dual)) << "greyed, as for every CPU";

  // One vorlakm.exe on each CPU, each on its share of the 512 MB.
  ASSERT_TRUE(harness::WaitUntil(
      [&] { return harness::UnixProcessesOf(MemoryKernelPath()).size() == cpus; },
      milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(500));  // bound before they run
  std::set<std::vector<int>> bound;
  for (const auto& process : harness::UnixProcessesOf(MemoryKernelPath())) {
    EXPECT_EQ(process.arguments, L"-1 " + std::to_wstring(512 / cpus));
    for (const auto& thread : process.threads) {
      if (thread.id == process.pid) bound.insert(thread.cpus);
    }
  }
  std::set<std::vector<int>> each;
  for (int cpu = 0; cpu < static_cast<int>(cpus); ++cpu) each.insert({cpu});
  EXPECT_EQ(bound, each);
  EXPECT_TRUE(harness::ProcessesOf(KernelPath(1)).empty());

  // The hint panel counts the coverage up, second by second.
  const std::wregex shown(L"0,5 GB: (\\d+) %, (\\d+),\\d GB/s");
  std::vector<int> coverage;
  for (int look = 0; look < 40 && coverage.size() < 4; ++look) {
    std::this_thread::sleep_for(milliseconds(250));
    std::wsmatch match;
    const std::wstring hint = HintPanel();
    if (!std::regex_match(hint, match, shown)) continue;
    const int percent = std::stoi(match[1].str());
    if (coverage.empty() || percent != coverage.back()) coverage.push_back(percent);
  }
  ASSERT_GE(coverage.size(), 3U) << "the hint panel did not count: " << ui::Narrow(HintPanel());
  EXPECT_TRUE(std::is_sorted(coverage.begin(), coverage.end()));
  EXPECT_GT(coverage.back(), 100) << "every byte checked at least once in seconds";

  Press(stop);
  EXPECT_TRUE(
      harness::WaitUntil([&] { return StatePanel() == L"Abgebrochen"; }, milliseconds(3000)));
  EXPECT_TRUE(harness::WaitUntil([&] { return harness::ProcessesOf(MemoryKernelPath()).empty(); },
                                 milliseconds(3000)));
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  const std::wstring all = cpus == 1   ? L"0"
                           : cpus == 2 ? L"0, 1"
                                       : L"0-" + std::to_wstring(cpus - 1);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::wregex(L"[^;]+;1;Arbeitsspeicher 0,5 GB: " + all +
                            L";Abgebrochen;Arbeitsspeicher 0,5 GB: \\d+ % geprüft, \\d+,\\d "
                            L"GB/s, (im RAM gesperrt|nicht im RAM gesperrt|bei \\d+ von \\d+ CPUs "
                            L"im RAM gesperrt)\\. .+")))
      << ui::Narrow(lines[0]);
  EXPECT_TRUE(lines[0].ends_with(kUnwatched)) << ui::Narrow(lines[0]);
}

// The largest committed private region of a process: a memory kernel's slice.
std::pair<std::uintptr_t, std::size_t> LargestPrivateRegion(HANDLE process) {
  std::pair<std::uintptr_t, std::size_t> largest{0, 0};
  MEMORY_BASIC_INFORMATION region{};
  for (std::uintptr_t at = 0;
       ::VirtualQueryEx(process, reinterpret_cast<void*>(at), &region, sizeof(region)) != 0;
       at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE &&
        region.Protect == PAGE_READWRITE && region.RegionSize > largest.second) {
      largest = {reinterpret_cast<std::uintptr_t>(region.BaseAddress), region.RegionSize};
    }
  }
  return largest;
}

TEST_F(MemoryLoadTest, AWordChangedFromOutsideEndsTheRunAsRechenfehlerNamingItsCpuAndTheWord) {
  MakeFolder(L"calorix memory fault");
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t cpus = CpuCount();
  Launch(L"/speicher:" + std::to_wstring(64 * cpus) + L" /minuten:1 /start /beenden \"/protokoll:" +
         LogPath().wstring() + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(
      harness::WaitUntil([&] { return harness::ProcessesOf(MemoryKernelPath()).size() == cpus; },
                         milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(1000));  // its slice committed and under test
  const DWORD victim = harness::ProcessesOf(MemoryKernelPath()).front();
  const HANDLE process = ::OpenProcess(
      PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION | PROCESS_QUERY_INFORMATION, FALSE,
      victim);
  ASSERT_NE(process, nullptr);
  const auto [slice, size] = LargestPrivateRegion(process);
  ASSERT_GE(size, std::size_t{64} << 20) << "no slice found";

  // Bit 17 of words here and there turned, as a weak cell would turn it,
  // until the kernel finds one.
  std::mt19937_64 random(17);
  int changed = 0;
  const auto began = Clock::now();
  while (!ExitCode(milliseconds(0)) && Clock::now() - began < milliseconds(20'000)) {
    const std::uintptr_t word = slice + (random() % (size / 8)) * 8;
    std::uint64_t value = 0;
    if (::ReadProcessMemory(process, reinterpret_cast<void*>(word), &value, 8, nullptr) != FALSE) {
      value ^= std::uint64_t{1} << 17;
      changed +=
          ::WriteProcessMemory(process, reinterpret_cast<void*>(word), &value, 8, nullptr) ? 1 : 0;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  ::CloseHandle(process);
  EXPECT_GT(changed, 0);
  const auto code = ExitCode(milliseconds(10'000));
  ASSERT_TRUE(code) << "the run did not end";
  EXPECT_EQ(*code, 3U) << "Rechenfehler";
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(std::regex_search(
      lines[0],
      std::wregex(
          L";Rechenfehler;\"?vorlakm\\.exe auf CPU \\d+ \\(Kern \\d+\\) fand nach 00:\\d\\d "
          L"einen Speicherfehler: bei 0,\\d\\d GB ihres Bereichs stand 0x[0-9A-F]{16} "
          L"statt 0x[0-9A-F]{16} \\(Bits? [^;]*; erneut gelesen 0x[0-9A-F]{16}\\), "
          L"Muster „[^“]+“, Durchgang \\d+\\. .*XMP/EXPO.* Arbeitsspeicher ")))
      << ui::Narrow(lines[0]);
  EXPECT_TRUE(harness::ProcessesOf(MemoryKernelPath()).empty());
}

}  // namespace
