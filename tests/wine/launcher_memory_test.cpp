// Runs of the real launcher with the memory load: a memory kernel bound to
// each CPU on its slice in this PC's widest set, the coverage and speed in
// the hint panel, Abbruch and the log; a word of a slice changed from
// outside, found and named; bits turned in a running slice, counted with
// their bits and lanes while the run goes on; and a minute at the default
// size, all that is free less the reserve, which its kernels take many
// seconds to set up.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "VectorSet.h"
#include "desktop.h"
#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;

std::size_t CpuCount() { return ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS); }

// The set the memory load takes here, as the log names it and as the
// kernel's command line gives it.
vectorset::Set ThisPcsSet() {
  return vectorset::WidestMemorySet(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2);
}
std::wstring SetName() { return std::wstring(vectorset::DisplayName(ThisPcsSet())); }
std::wstring SetArgument() { return ui::Widen(std::string(vectorset::ArgumentName(ThisPcsSet()))); }

// The CPUs of the log's line: "0", "0, 1", "0-15".
std::wstring AllCpus(std::size_t cpus) {
  return cpus == 1 ? L"0" : cpus == 2 ? L"0, 1" : L"0-" + std::to_wstring(cpus - 1);
}

// How the log and the message say whether the slices were locked, and why not.
constexpr wchar_t kLocked[] =
    L"(im RAM gesperrt|nicht im RAM gesperrt( \\([^)]+\\))?|bei \\d+ von \\d+ CPUs im RAM "
    L"gesperrt( \\(.+\\))?)";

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
    EXPECT_EQ(process.arguments, L"-1 " + std::to_wstring(512 / cpus) + L" " + SetArgument());
    for (const auto& thread : process.threads) {
      if (thread.id == process.pid) bound.insert(thread.cpus);
    }
  }
  std::set<std::vector<int>> each;
  for (int cpu = 0; cpu < static_cast<int>(cpus); ++cpu) each.insert({cpu});
  EXPECT_EQ(bound, each);
  EXPECT_TRUE(harness::ProcessesOf(KernelPath(1)).empty());

  // The hint panel counts the coverage up, second by second.
  const std::wregex shown(L"(?:0,5 GB: )?(\\d+) %, (?:langsamste CPU \\d+ %|\\d+,\\d GB/s)");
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
  EXPECT_TRUE(std::regex_match(
      lines[0],
      std::wregex(L"[^;]+;1;Arbeitsspeicher 0,5 GB, " + SetName() + L": " + AllCpus(cpus) +
                  L";Abgebrochen;Arbeitsspeicher 0,5 GB: \\d+ % geprüft, "
                  L"(langsamste CPU \\d+ \\(Kern \\d+\\) \\d+ %, )?\\d+,\\d GB/s, " +
                  kLocked + L"\\. .+")))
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

// Under load: the memory kernels beside the vector load as the plan puts
// them, from /speicher:last and from the list's entry.
TEST_F(MemoryLoadTest, UnderLoadTheMemoryKernelsAndTheVectorLoadShareTheCoresAsPlanned) {
  MakeFolder(L"calorix memory under load");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(
      folder->Path() + L"calorix3.exe",
      L"/speicher:512:last /minuten:1 /start \"/protokoll:" + LogPath().wstring() + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ChosenMode(), L"Arbeitsspeicher unter Last");
  // On a core of two CPUs one of each; of the cores of one, every second
  // the memory's, those between the vector load's.
  std::set<std::vector<int>> memory;
  std::set<std::vector<int>> heat;
  bool single = false;
  for (const auto& core : harness::CoreCpus()) {
    if (core.size() > 1) {
      memory.insert({core[0]});
      for (std::size_t i = 1; i < core.size(); ++i) heat.insert({core[i]});
    } else {
      (single ? heat : memory).insert({core[0]});
      single = !single;
    }
  }
  ASSERT_TRUE(harness::WaitUntil(
      [&] {
        return harness::UnixProcessesOf(MemoryKernelPath()).size() == memory.size() &&
               harness::UnixProcessesOf(VectorKernelPath()).size() == heat.size();
      },
      milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(500));  // bound before they run
  const auto boundOf = [](const std::wstring& path, const std::wstring& arguments) {
    std::set<std::vector<int>> bound;
    for (const auto& process : harness::UnixProcessesOf(path)) {
      EXPECT_EQ(process.arguments, arguments);
      for (const auto& thread : process.threads) {
        if (thread.id == process.pid) bound.insert(thread.cpus);
      }
    }
    return bound;
  };
  const std::string heatSet(vectorset::ArgumentName(
      vectorset::Widest(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2)));
  EXPECT_EQ(boundOf(MemoryKernelPath(),
                    L"-1 " + std::to_wstring(512 / memory.size()) + L" " + SetArgument()),
            memory);
  EXPECT_EQ(boundOf(VectorKernelPath(), L"-1 " + ui::Widen(heatSet)), heat);
  EXPECT_TRUE(harness::ProcessesOf(KernelPath(1)).empty());

  // What the memory kernels checked, and the clock of both loads.
  EXPECT_TRUE(harness::WaitUntil(
      [&] {
        return std::regex_match(HintPanel(),
                                std::wregex(L"0,5 GB: \\d+ %, \\d+,\\d GB/s, Takt \\d,\\d\\d GHz "
                                            L"\\(Mittel aller CPUs\\)"));
      },
      milliseconds(10'000)))
      << ui::Narrow(HintPanel());
  Press(stop);
  EXPECT_TRUE(
      harness::WaitUntil([&] { return StatePanel() == L"Abgebrochen"; }, milliseconds(3000)));
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(std::regex_search(
      lines[0], std::wregex(L"^[^;]+;1;Arbeitsspeicher unter Last 0,5 GB, " + SetName() +
                            L": [^;]+;Abgebrochen;Arbeitsspeicher 0,5 GB: \\d+ % geprüft, ")))
      << ui::Narrow(lines[0]);

  // The list's entry, after the memory alone, with its hint.
  Choose(L"Arbeitsspeicher unter Last");
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  EXPECT_EQ(WaitForHint(L"Arbeitsspeicher warm und unter Last prüfen"),
            L"Arbeitsspeicher warm und unter Last prüfen");
}

// A memory kernel of the run in progress, opened to change its slice from
// outside as a weak cell would: its slice is the largest private region.
struct Victim {
  ui::UniqueKernelHandle process;
  std::uintptr_t slice = 0;
  std::size_t size = 0;
};
Victim OpenVictim(const std::wstring& kernelPath) {
  Victim victim;
  const auto kernels = harness::ProcessesOf(kernelPath);
  if (kernels.empty()) return victim;
  victim.process.reset(::OpenProcess(
      PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION | PROCESS_QUERY_INFORMATION, FALSE,
      kernels.front()));
  if (!victim.process) return victim;
  std::tie(victim.slice, victim.size) = LargestPrivateRegion(victim.process.get());
  return victim;
}

// Turns bit 17 of words here and there in `victim`'s slice, and bit 40 of
// as many others, until `enough` says so or 20 s have passed: how many it
// turned.
int TurnBits(const Victim& victim, const std::function<bool()>& enough) {
  std::mt19937_64 random(17);
  int changed = 0;
  const auto began = Clock::now();
  while (!enough() && Clock::now() - began < milliseconds(20'000)) {
    const std::uintptr_t word = victim.slice + (random() % (victim.size / 8)) * 8;
    std::uint64_t value = 0;
    if (::ReadProcessMemory(victim.process.get(), reinterpret_cast<void*>(word), &value, 8,
                            nullptr) != FALSE) {
      value ^= std::uint64_t{1} << (changed % 2 == 0 ? 17 : 40);
      changed += ::WriteProcessMemory(victim.process.get(), reinterpret_cast<void*>(word), &value,
                                      8, nullptr)
                     ? 1
                     : 0;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return changed;
}

// With /speicher:erster-fehler, the first wrong word found ends the run.
TEST_F(MemoryLoadTest, AWordChangedFromOutsideEndsTheRunAsRechenfehlerNamingItsCpuAndTheWord) {
  MakeFolder(L"calorix memory fault");
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t cpus = CpuCount();
  const std::wstring reportFile = folder->Path() + L"bericht.html";
  Launch(L"/speicher:erster-fehler:" + std::to_wstring(256 * cpus) +
         L" /minuten:1 /start /beenden \"/protokoll:" + LogPath().wstring() + L"\" \"/bericht:" +
         reportFile + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(
      harness::WaitUntil([&] { return harness::ProcessesOf(MemoryKernelPath()).size() == cpus; },
                         milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(1000));  // its slice committed and under test
  const Victim victim = OpenVictim(MemoryKernelPath());
  ASSERT_TRUE(victim.process);
  ASSERT_GE(victim.size, std::size_t{256} << 20) << "no slice found";

  // Bits turned here and there until the kernel finds one.
  EXPECT_GT(TurnBits(victim, [&] { return ExitCode(milliseconds(0)).has_value(); }), 0);
  const auto code = ExitCode(milliseconds(10'000));
  ASSERT_TRUE(code) << "the run did not end";
  EXPECT_EQ(*code, 3U) << "Rechenfehler";
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(std::regex_search(
      lines[0],
      std::wregex(L";Rechenfehler;\"?vorlakm\\.exe \\(" + SetName() +
                  L"\\) auf CPU \\d+ \\(Kern \\d+\\) fand nach 00:\\d\\d "
                  L"einen Speicherfehler: bei 0,\\d\\d GB ihres Bereichs stand 0x[0-9A-F]{16} "
                  L"statt 0x[0-9A-F]{16} \\(Bits? [^;]*; erneut gelesen 0x[0-9A-F]{16}\\), "
                  L"Muster „[^“]+“, Durchgang \\d+\\. .*XMP/EXPO.* Arbeitsspeicher ")))
      << ui::Narrow(lines[0]);
  EXPECT_TRUE(harness::ProcessesOf(MemoryKernelPath()).empty());

  // Its report draws the word's 64 bits, those that differ marked in both
  // rows (bit 17 or 40, or more where the kernel wrote the word between our
  // read and our write), and what the load checked until then.
  const std::string page = harness::FileBytes(reportFile);
  ASSERT_FALSE(page.empty()) << "no report";
  EXPECT_NE(page.find("id=\"ergebnis\">Rechenfehler<"), std::string::npos);
  std::smatch said;
  ASSERT_TRUE(std::regex_search(page, said, std::regex("(\\d+) Bits? anders \\(Bit [0-9, ]+\\)")));
  std::size_t marked = 0;
  for (auto at = page.find("class=\"anders\""); at != std::string::npos;
       at = page.find("class=\"anders\"", at + 1)) {
    ++marked;
  }
  EXPECT_EQ(marked, 2 * std::stoul(said[1].str())) << "each differing bit, expected and read";
  EXPECT_NE(page.find("<section id=\"speicher\">"), std::string::npos) << "the coverage";
  EXPECT_EQ(page.find("<section id=\"falsche-woerter\">"), std::string::npos) << "none counted";
}

// Without it, every wrong word is counted with its bits, and the run goes on
// to its end: Rechenfehler then, with what it counted.
TEST_F(MemoryLoadTest, BitsTurnedInARunningSliceAreCountedWithTheirBitsAndTheRunEndsAtItsTime) {
  MakeFolder(L"calorix memory errors");
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t cpus = CpuCount();
  const std::wstring reportFile = folder->Path() + L"bericht.html";
  const auto began = Clock::now();
  StartLauncher(folder->Path() + L"calorix3.exe", L"/speicher:" + std::to_wstring(256 * cpus) +
                                                      L" /minuten:1 /start /beenden \"/protokoll:" +
                                                      LogPath().wstring() + L"\" \"/bericht:" +
                                                      reportFile + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(
      harness::WaitUntil([&] { return harness::ProcessesOf(MemoryKernelPath()).size() == cpus; },
                         milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(1000));
  const Victim victim = OpenVictim(MemoryKernelPath());
  ASSERT_TRUE(victim.process);
  ASSERT_GE(victim.size, std::size_t{256} << 20) << "no slice found";

  // Turned until the hint panel counts a few, the kernels going on.
  const std::wregex counted(L".*, (\\d+) Fehler");
  const auto countNow = [&]() -> int {
    std::wsmatch match;
    const std::wstring hint = HintPanel();
    return std::regex_match(hint, match, counted) ? std::stoi(match[1].str()) : 0;
  };
  EXPECT_GT(TurnBits(victim, [&] { return countNow() >= 4; }), 0);
  const int seen = countNow();
  EXPECT_GE(seen, 4) << ui::Narrow(HintPanel());
  EXPECT_FALSE(ExitCode(milliseconds(0))) << "the run ended at a wrong word";
  EXPECT_EQ(harness::ProcessesOf(MemoryKernelPath()).size(), cpus);

  const auto code = ExitCodeWithoutMessageBox(milliseconds(80'000));
  ASSERT_TRUE(code) << "the launcher did not close";
  EXPECT_EQ(*code, 3U) << "Rechenfehler";
  EXPECT_GE(Clock::now() - began, milliseconds(60'000)) << "it ran its minute";
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  std::wsmatch said;
  ASSERT_TRUE(std::regex_search(
      lines[0], said,
      std::wregex(L";Rechenfehler;\"?Der Speichertest fand (\\d+) falsche Wörter: \\d+ erneut "
                  L"gelesen richtig \\(falsch gelesen\\), \\d+ falsch gespeichert\\. Bits "
                  L"\\(Anzahl\\): ([^;]*); Byte-Spuren: ([^;]*); Muster: [^;]+\\. Das erste fand "
                  L"vorlakm\\.exe \\(" +
                  SetName() +
                  L"\\) auf CPU \\d+ \\(Kern \\d+\\) nach 00:\\d\\d: bei 0,\\d\\d GB ihres "
                  L"Bereichs stand ")))
      << ui::Narrow(lines[0]);
  EXPECT_GE(std::stoi(said[1].str()), seen);
  // Bits 17 and 40, in lanes 2 and 5 (with more where the kernel wrote a
  // word between our read and our write).
  EXPECT_TRUE(std::regex_search(said[2].str(), std::wregex(L"(^|, )17 \\(\\d+\\)")))
      << ui::Narrow(said[2].str());
  EXPECT_TRUE(std::regex_search(said[2].str(), std::wregex(L"(^|, )40 \\(\\d+\\)")))
      << ui::Narrow(said[2].str());
  EXPECT_TRUE(std::regex_search(said[3].str(), std::wregex(L"(^|, )2 \\(\\d+\\)")));
  EXPECT_TRUE(std::regex_search(said[3].str(), std::wregex(L"(^|, )5 \\(\\d+\\)")));

  // The report: the bar of the 64 bits, the first words in full.
  const std::string page = harness::FileBytes(reportFile);
  ASSERT_FALSE(page.empty()) << "no report";
  EXPECT_NE(page.find("id=\"ergebnis\">Rechenfehler<"), std::string::npos);
  EXPECT_NE(page.find("<section id=\"falsche-woerter\">"), std::string::npos);
  EXPECT_NE(page.find("data-bit=\"17\""), std::string::npos);
  EXPECT_NE(page.find("data-bit=\"40\""), std::string::npos);
  std::size_t words = 0;
  for (auto at = page.find("<tr class=\"wort\">"); at != std::string::npos;
       at = page.find("<tr class=\"wort\">", at + 1)) {
    ++words;
  }
  EXPECT_EQ(words, std::min<std::size_t>(16, std::stoul(said[1].str())));
  // For the browser's look at it (memory_report_in_browser.sh).
  const auto artifacts = std::filesystem::path(harness::BinDir()) / ".." / "artifacts";
  std::filesystem::create_directories(artifacts);
  std::filesystem::copy_file(reportFile, artifacts / "report-memory-errors.html",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST_F(MemoryLoadTest, AMinuteAtTheDefaultSizeSetsUpItsSlicesEndsBeendetAndTellsItsCoverage) {
  MakeFolder(L"calorix memory minute");
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t cpus = CpuCount();
  const auto began = Clock::now();
  StartLauncher(
      folder->Path() + L"calorix3.exe",
      L"/speicher /minuten:1 /start /beenden \"/protokoll:" + LogPath().wstring() + L"\"");
  ASSERT_FALSE(HasFatalFailure());

  // While the kernels commit and lock their gigabytes the hint panel says
  // so; then it counts the coverage up.
  bool settingUp = false;
  std::vector<int> coverage;
  const std::wregex shown(L"(?:[0-9,]+ GB: )?(\\d+) %, (?:langsamste CPU \\d+ %|\\d+,\\d GB/s)");
  while (Clock::now() - began < milliseconds(50'000) && coverage.size() < 3) {
    const std::wstring hint = HintPanel();
    settingUp = settingUp || hint == L"Arbeitsspeicher wird belegt …";
    std::wsmatch match;
    if (std::regex_match(hint, match, shown)) {
      const int percent = std::stoi(match[1].str());
      if (coverage.empty() || percent > coverage.back()) coverage.push_back(percent);
    }
    std::this_thread::sleep_for(milliseconds(200));
  }
  EXPECT_TRUE(settingUp) << "the set-up was never shown";
  EXPECT_GE(coverage.size(), 3U) << "the coverage did not count: " << ui::Narrow(HintPanel());

  // A minute after Start, and the chime: Beendet, however long the set-up took.
  const auto code = ExitCodeWithoutMessageBox(milliseconds(80'000));
  const auto took = Clock::now() - began;
  ASSERT_TRUE(code) << "the launcher did not close";
  EXPECT_EQ(*code, 0U) << "Beendet";
  EXPECT_GE(took, milliseconds(60'000));
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  std::wsmatch fields;
  ASSERT_TRUE(std::regex_match(
      lines[0], fields,
      std::wregex(L"[^;]+;1;Arbeitsspeicher ([0-9,]+) GB, " + SetName() + L": " + AllCpus(cpus) +
                  L";Beendet;" + kMaybeFallenClock +
                  L"Arbeitsspeicher \\1 GB: (\\d+) % geprüft, (langsamste CPU \\d+ "
                  L"\\(Kern \\d+\\) \\d+ %, )?\\d+,\\d GB/s, " +
                  kLocked + L"\\. .+")))
      << ui::Narrow(lines[0]);
  // All that was free less the reserve: most of this PC's RAM.
  MEMORYSTATUSEX ram{};
  ram.dwLength = sizeof(ram);
  ASSERT_NE(::GlobalMemoryStatusEx(&ram), FALSE);
  const double tested = std::stod(std::regex_replace(fields[1].str(), std::wregex(L","), L"."));
  EXPECT_GT(tested * 1024 * 1024 * 1024, 0.5 * static_cast<double>(ram.ullTotalPhys));
  EXPECT_GT(std::stoi(fields[2].str()), 100) << "every byte checked at least once";
  EXPECT_TRUE(harness::WaitUntil([&] { return harness::ProcessesOf(MemoryKernelPath()).empty(); },
                                 milliseconds(10'000)));
}

}  // namespace
