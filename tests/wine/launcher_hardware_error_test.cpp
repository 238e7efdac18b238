// The hardware's error events as the launcher watches them, served by a
// stand-in for wevtapi.dll in the prefix's system folder: core by core, a
// corrected error on the core under test fails that core and the run goes
// on with the next, one on another core fails none and is named at the end,
// one written just after the end is logged with the run a few seconds later.

#include <windows.h>

#include <cpuid.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;

// Each logical CPU's APIC ID as the CPU tells code bound to it, which is
// what the events name. Not /proc/cpuinfo's: in a paravirtualised VM
// user-mode CPUID reaches the host's CPU, whose IDs differ from the guest's.
std::map<int, std::uint32_t> ApicIdsOfCpus() {
  std::map<int, std::uint32_t> ids;
  const int cpus = static_cast<int>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
  for (int cpu = 0; cpu < cpus && cpu < 64; ++cpu) {
    std::thread([&ids, cpu] {
      if (::SetThreadAffinityMask(::GetCurrentThread(), DWORD_PTR{1} << cpu) == 0) return;
      unsigned a = 0, b = 0, c = 0, d = 0;
      __cpuid(0, a, b, c, d);
      if (a >= 0x0B) {
        __cpuid_count(0x0B, 0, a, b, c, d);
        if (b != 0) {
          ids[cpu] = d;
          return;
        }
      }
      __cpuid(1, a, b, c, d);
      ids[cpu] = b >> 24;
    }).join();
  }
  return ids;
}

class HardwareErrorTest : public LauncherInFolderTest {
 protected:
  void SetUp() override {
    // The stand-in where Windows keeps the real one; loaded native first.
    wchar_t system[MAX_PATH]{};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0U);
    systemDll = std::wstring(system) + L"\\wevtapi.dll";
    ASSERT_TRUE(::CopyFileW((harness::BinDir() + L"wevtapi_stand_in.dll").c_str(),
                            systemDll.c_str(), FALSE));
  }
  void TearDown() override {
    launcher.reset();
    ::DeleteFileW(systemDll.c_str());
  }

  // The file the stand-in serves, in the test's folder.
  void ServeEventsFrom(const std::wstring& file) {
    events = file;
    std::ofstream(std::filesystem::path(file), std::ios::trunc).close();
    ASSERT_TRUE(::SetEnvironmentVariableW(L"CALORIX_TEST_EVENTS", file.c_str()));
  }
  // An event 19 (corrected, of a core) as Windows renders it.
  void Logs(std::uint64_t record, std::uint32_t eventId, std::uint32_t apicId, int bank) const {
    std::ofstream out(std::filesystem::path(events), std::ios::app);
    out << "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System><Provider "
           "Name='Microsoft-Windows-WHEA-Logger' Guid='{c26c4f3c-3f66-4e99-8f8a-39405cfed220}'/>"
           "<EventID>"
        << eventId << "</EventID><EventRecordID>" << record
        << "</EventRecordID><Channel>System</Channel></System><EventData><Data "
           "Name='ErrorSource'>1</Data><Data Name='ApicId'>"
        << apicId << "</Data><Data Name='MCABank'>" << bank
        << "</Data><Data Name='MciStat'>0x9c2000000001119a</Data></EventData></Event>\n";
  }

  std::wstring systemDll;
  std::wstring events;
  const std::vector<std::vector<int>> cores = harness::CoreCpus();
};

TEST_F(HardwareErrorTest, CoreByCoreAnErrorOnTheCoreUnderTestFailsItAndOneOnAnotherCoreNone) {
  if (cores.size() < 2) GTEST_SKIP() << "one core only";
  const auto apics = ApicIdsOfCpus();
  ASSERT_EQ(apics.size(),
            static_cast<std::size_t>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
  std::set<std::uint32_t> distinct;
  for (const auto& [cpu, id] : apics) distinct.insert(id);
  ASSERT_EQ(distinct.size(), apics.size()) << "each CPU read on itself";
  const int first = cores[1].front();   // core 1 is tested first
  const int second = cores[0].front();  // then core 0
  MakeFolder(L"calorix hardware errors");
  ASSERT_FALSE(HasFatalFailure());
  ServeEventsFrom(folder->Path() + L"ereignisse.txt");
  ASSERT_FALSE(HasFatalFailure());
  Logs(100, 19, apics.at(first), 1);  // before the run: counts for nothing
  const std::wstring reportFile = folder->Path() + L"bericht.html";
  StartLauncher(folder->Path() + L"calorix3.exe", L"/kerne:1,0 /minuten:1 /start \"/protokoll:" +
                                                      LogPath().wstring() + L"\" \"/bericht:" +
                                                      reportFile + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(harness::WaitUntil([&] { return StatePanel().starts_with(L"Kern 1: 00:5"); },
                                 milliseconds(10'000)));

  // One on the core not under test: core 1 goes on.
  Logs(101, 19, apics.at(second), 1);
  std::this_thread::sleep_for(milliseconds(6500));
  EXPECT_TRUE(StatePanel().starts_with(L"Kern 1: 00:")) << ui::Narrow(StatePanel());

  // One on the core under test: it fails, and core 0 begins.
  Logs(102, 19, apics.at(first), 5);
  const auto logged = Clock::now();
  ASSERT_TRUE(
      harness::WaitUntil([&] { return StatePanel().starts_with(L"Kern 0: "); }, milliseconds(8000)))
      << ui::Narrow(StatePanel());
  EXPECT_LE(Clock::now() - logged, milliseconds(7000)) << "found within a few seconds";
  std::this_thread::sleep_for(milliseconds(1000));
  Press(stop);
  EXPECT_EQ(WaitForState(L"Abgebrochen"), L"Abgebrochen");
  // Windows may write one of the last seconds only after the end: the
  // launcher looks once more, and logs the run again with it.
  Logs(103, 19, apics.at(second), 2);
  const auto ended = Clock::now();
  ASSERT_TRUE(
      harness::WaitUntil([&] { return LogLines(LogPath()).size() == 3; }, milliseconds(8000)));
  EXPECT_GE(Clock::now() - ended, milliseconds(2000)) << "a few seconds after the end";

  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_NE(lines[0].find(L";Kern 1 (CPU "), std::wstring::npos) << ui::Narrow(lines[0]);
  EXPECT_NE(lines[0].find(L";Fehler;"), std::wstring::npos) << ui::Narrow(lines[0]);
  EXPECT_NE(
      lines[0].find(
          L"Kern 1: Windows meldete einen korrigierten Hardwarefehler (WHEA 19, MCA-Bank 5)."),
      std::wstring::npos)
      << ui::Narrow(lines[0]);
  // Each core's group, in the order of their APIC IDs, which need not be
  // that of the cores.
  const std::wstring onSecond =
      L"WHEA 19 auf CPU " + std::to_wstring(second) + L" (Kern 0), MCA-Bank 1: 1×";
  const std::wstring onFirst =
      L"WHEA 19 auf CPU " + std::to_wstring(first) + L" (Kern 1), MCA-Bank 5: 1×";
  EXPECT_NE(lines[1].find(L";Abgebrochen;"), std::wstring::npos) << ui::Narrow(lines[1]);
  const auto summary = lines[1].find(L" Hardwarefehler: 2 (2 Kern; ");
  ASSERT_NE(summary, std::wstring::npos) << ui::Narrow(lines[1]);
  EXPECT_NE(lines[1].find(onSecond, summary), std::wstring::npos) << ui::Narrow(lines[1]);
  EXPECT_NE(lines[1].find(onFirst, summary), std::wstring::npos) << ui::Narrow(lines[1]);
  // Quoted, as a field with a semicolon is.
  EXPECT_TRUE(lines[1].ends_with(L"1×).\"")) << ui::Narrow(lines[1]);
  // An abort stays one; the line after it counts the late event too.
  EXPECT_NE(lines[2].find(L";Abgebrochen;\"Nachtrag 3 s nach dem Ende: Windows meldete weitere "
                          L"Hardwarefehler."),
            std::wstring::npos)
      << ui::Narrow(lines[2]);
  EXPECT_NE(lines[2].find(L"Hardwarefehler: 3 (3 Kern; "), std::wstring::npos)
      << ui::Narrow(lines[2]);
  EXPECT_NE(
      lines[2].find(L"WHEA 19 auf CPU " + std::to_wstring(second) + L" (Kern 0), MCA-Bank 2: 1×"),
      std::wstring::npos)
      << ui::Narrow(lines[2]);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");

  // The report lists each event with what it did, the late one too, and
  // counts the failed core's in its row.
  const std::string page = harness::FileBytes(reportFile);
  ASSERT_FALSE(page.empty()) << "no report";
  const auto listed = [&](int cpu, int core, int bank, const std::string& effect) {
    return "WHEA 19 (korrigiert) auf CPU " + std::to_string(cpu) + " (Kern " +
           std::to_string(core) + "), MCA-Bank " + std::to_string(bank) + "</td><td>" + effect +
           "</td>";
  };
  for (const std::string& event :
       {listed(second, 0, 1, "gezählt"), listed(first, 1, 5, "Kern 1 fehlerhaft"),
        listed(second, 0, 2, "gezählt")}) {
    EXPECT_NE(page.find(event), std::string::npos) << event << "\n" << page;
  }
  EXPECT_NE(page.find("<td class=\"bad\">Fehler</td>"), std::string::npos) << "core 1's row";
}

TEST_F(HardwareErrorTest, AMachineCheckWrittenAtTheRestartIsNamedInTheNextStartsReport) {
  const auto apics = ApicIdsOfCpus();
  ASSERT_FALSE(apics.empty());
  MakeFolder(L"calorix machine check");
  ASSERT_FALSE(HasFatalFailure());
  ServeEventsFrom(folder->Path() + L"ereignisse.txt");
  ASSERT_FALSE(HasFatalFailure());
  Logs(200, 19, apics.at(0), 1);  // before the run
  StartLauncher(folder->Path() + L"calorix3.exe", L"/minuten:3 /start");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(harness::WaitUntil([&] { return Kernels(1) > 0; }, milliseconds(10'000)));
  ASSERT_EQ(harness::RunRecords().size(), 1U);
  std::this_thread::sleep_for(milliseconds(1000));
  // The PC went down; at the restart Windows wrote the machine check.
  launcher->Kill();
  ASSERT_TRUE(launcher->WaitForExit(milliseconds(5000)));
  harness::KillProcessesIn(folder->Path());
  Logs(201, 18, apics.at(0), 2);

  OpenWindow(folder->Path() + L"calorix3.exe", L"");
  const MessageBoxSeen report = WaitForMessageBox(milliseconds(10'000));
  ASSERT_NE(report.box, nullptr) << "no report";
  EXPECT_NE(report.text.find(L"endete nicht, zuletzt gesehen nach 00:00. Windows meldete nach dem "
                             L"Neustart einen Hardwarefehler auf CPU 0 (Kern 0)."),
            std::wstring::npos)
      << ui::Narrow(report.text);
  EXPECT_TRUE(CloseMessageBox(report));
}

}  // namespace
