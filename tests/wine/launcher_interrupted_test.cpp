// A run that never ended, as the next start of the real launcher reports
// it: the launcher killed from outside mid-run in each mode, a record that
// a crash left unreadable, the runs that end and leave nothing, a second
// launcher beside a run, and the log and exit code of an unattended start.

#include <windows.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;

// A run killed `killedAfter` into it, as the PC going down would end it.
struct KilledRun {
  std::wstring name;
  std::wstring arguments;
  milliseconds killedAfter;
  std::wstring report;   // a pattern
  bool offered = false;  // to go on with the next core; declined
  bool result = false;   // with a result file of its own (/ergebnis)
};

class InterruptedRunTest : public LauncherInFolderTest {
 protected:
  // Starts a run with `arguments` (which say /start), waits `into` of it,
  // and kills the launcher as Task Manager or a crash would end it.
  void KillRunAfter(const std::wstring& arguments, milliseconds into) {
    StartLauncher(folder->Path() + L"calorix3.exe", arguments);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(harness::WaitUntil([&] { return Kernels(1) > 0; }, milliseconds(10'000)));
    const auto started = Clock::now();
    EXPECT_EQ(harness::RunRecords().size(), 1U) << "no record of the run in progress";
    std::this_thread::sleep_for(into - (Clock::now() - started));
    launcher->Kill();
    ASSERT_TRUE(launcher->WaitForExit(milliseconds(5000)));
    // A one-CPU run's kernel runs on to its time: not this test's business.
    harness::KillProcessesIn(folder->Path());
  }

  // Opens the launcher again and reads the report it shows, which it then
  // forgets; afterwards the window is ready. A run core by core with cores
  // left is `offered` to go on, and declined.
  MessageBoxSeen ReportAtTheNextStart(const std::wstring& arguments = L"", bool offered = false) {
    OpenWindow(folder->Path() + L"calorix3.exe", arguments);
    const MessageBoxSeen seen = WaitForMessageBox(milliseconds(10'000));
    if (seen.box == nullptr) {
      ADD_FAILURE() << "no report";
      return seen;
    }
    EXPECT_EQ(seen.owner, form);
    EXPECT_EQ(seen.caption, kTitle);
    EXPECT_NE(seen.icon, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(form)) << "the window takes a Start before the report is read";
    if (offered) {
      EXPECT_EQ(seen.buttons.size(), 2U) << "Yes and No";
      EXPECT_TRUE(AnswerMessageBox(seen, IDNO));
    } else {
      EXPECT_EQ(seen.buttons, std::vector<std::wstring>{L"OK"});
      EXPECT_TRUE(CloseMessageBox(seen));
    }
    EXPECT_EQ(WaitForState(kReady), kReady);
    EXPECT_TRUE(::IsWindowEnabled(start));
    EXPECT_TRUE(harness::RunRecords().empty()) << "the record is kept after its report";
    return seen;
  }

  // The next start after that reports nothing.
  void ExpectNoReport() {
    OpenWindow(folder->Path() + L"calorix3.exe");
    EXPECT_EQ(WaitForMessageBox(milliseconds(2000)).box, nullptr) << "reported twice";
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(launcher->WaitForExit(milliseconds(5000)));
  }

  // The report last written to the folder of reports (not the history of
  // them, nor a result).
  static std::filesystem::path NewestPage() {
    const std::filesystem::path folder =
        std::filesystem::path(harness::RunRecordFolder()) / L"Berichte";
    std::filesystem::path newest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() != L".html" || entry.path().filename() == L"Verlauf.html") {
        continue;
      }
      if (newest.empty() || entry.last_write_time() > std::filesystem::last_write_time(newest)) {
        newest = entry.path();
      }
    }
    return newest;
  }

  void ExpectReportedOnce(const KilledRun& run);

  const std::vector<std::vector<int>> cores = harness::CoreCpus();
};

// The date and time of a run as the report names them: "16.12.2026 um 14:03".
const wchar_t kWhen[] = L"\\d\\d\\.\\d\\d\\.\\d{4} um \\d\\d:\\d\\d";
const wchar_t kWhatHappened[] =
    L" Der PC ist abgestürzt oder neu gestartet, oder das Programm wurde beendet\\. ";

// Reported once at the next start, with its page offered; then forgotten.
void InterruptedRunTest::ExpectReportedOnce(const KilledRun& c) {
  SCOPED_TRACE(ui::Narrow(c.name));
  MakeFolder(c.name);
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring resultFile = folder->Path() + L"ergebnis des laufs.json";
  KillRunAfter(c.arguments + (c.result ? L" \"/ergebnis:" + resultFile + L"\"" : L""),
               c.killedAfter);
  ASSERT_FALSE(HasFatalFailure());
  const auto report = ReportAtTheNextStart(L"", c.offered);
  EXPECT_TRUE(std::regex_match(report.text, std::wregex(c.report))) << ui::Narrow(report.text);
  // Its page, written at this start from its record, which the window offers.
  const HWND link = desktop::FindDescendant(logoPanel, L"SysLink");
  EXPECT_TRUE(link != nullptr && ::IsWindowVisible(link)) << "no report offered";
  auto pageFile = NewestPage();
  const std::string page = harness::FileBytes(pageFile);
  EXPECT_NE(page.find(">Unterbrochen<"), std::string::npos);
  EXPECT_NE(page.find("endete nicht"), std::string::npos);
  // Its result beside it, interrupted, with no exit code; and where the run
  // had a result file of its own, the same in it.
  const std::string result = harness::FileBytes(pageFile.replace_extension(".json"));
  EXPECT_NE(result.find("\"verdict\": \"interrupted\""), std::string::npos) << result;
  EXPECT_NE(result.find("\"exitCode\": null,"), std::string::npos) << result;
  EXPECT_NE(result.find("\"ended\": null,"), std::string::npos) << result;
  if (c.result) {
    EXPECT_EQ(harness::FileBytes(std::filesystem::path(resultFile)), result);
    // The core under test then, as far as it got.
    EXPECT_TRUE(std::regex_search(
        result, std::regex("\\{\"core\":0,\"cpus\":\\[[\\d,]+\\],\"verdict\":\"interrupted\","
                           "\"state\":\"Unterbrochen\",\"seconds\":\\d")))
        << result;
  }
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  ASSERT_TRUE(launcher->WaitForExit(milliseconds(5000)));
  ExpectNoReport();
}

TEST_F(InterruptedRunTest, AKilledRunIsReportedOnceAtTheNextStartWithHowFarItGot) {
  // Core by core with a core left: the report asks whether to go on.
  const bool coreLeft = cores.size() > 1;
  const std::wstring firstCpus = [&] {
    std::wstring cpus;
    for (const int cpu : cores.at(0)) cpus += (cpus.empty() ? L"" : L", ") + std::to_wstring(cpu);
    return cpus;
  }();
  // Written at Start and at each core: 5 s in, it was last seen as it began.
  ExpectReportedOnce(
      {L"calorix killed core by core", L"/kerne /ht /minuten:2 /start", milliseconds(5000),
       std::wstring(L"Der Lauf vom ") + kWhen +
           L" \\(Kern für Kern, 2 Minuten je Kern\\) endete nicht: Kern 0 \\(CPU " + firstCpus +
           L"\\) lief seit 00:00, zuletzt gesehen nach 00:00\\." + kWhatHappened +
           L"Kern 0 ist bei seiner Einstellung wahrscheinlich nicht stabil\\." +
           (coreLeft ? L"\n\nWeiter mit Kern 1\\?" : L""),
       coreLeft, true});
  if (HasFatalFailure()) return;
  ExpectReportedOnce({L"calorix killed one cpu", L"/minuten:3 /start", milliseconds(5000),
                      std::wstring(L"Der Lauf vom ") + kWhen +
                          L" \\(Eine CPU, 3 Minuten\\) endete nicht, zuletzt gesehen nach "
                          L"00:00\\." +
                          kWhatHappened + L"Wahrscheinlich ist ein Kern .+"});
}

// Apart from the others, which load a CPU or a core: this one loads every CPU.
TEST_F(InterruptedRunTest, AKilledRunOnEveryCpuIsReportedOnceAtTheNextStartWithHowFarItGot) {
  // The record is written every 10 s: 12 s in, it was last seen 10 s in.
  ExpectReportedOnce({L"calorix killed every cpu", L"/alle /start", milliseconds(12'000),
                      std::wstring(L"Der Lauf vom ") + kWhen + L" \\(Alle CPUs, " +
                          std::to_wstring(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)) +
                          L" CPUs, 1 Minute\\) endete nicht, zuletzt gesehen nach 00:1\\d\\." +
                          kWhatHappened + L"Unter Last auf allen CPUs .+"});
}

TEST_F(InterruptedRunTest, ARecordACrashLeftUnreadableIsReportedAsSuchAndRemoved) {
  MakeFolder(L"calorix unreadable record");
  ASSERT_FALSE(HasFatalFailure());
  harness::ForgetInterruptedRuns();
  std::filesystem::create_directories(std::filesystem::path(harness::RunRecordFolder()));
  const std::wstring planted = harness::RunRecordFolder() + L"lauf-1-1.lauf";
  std::ofstream(std::filesystem::path(planted), std::ios::binary) << std::string("\0\0\0\xFF", 4);
  const auto report = ReportAtTheNextStart();
  EXPECT_EQ(report.text,
            L"Ein Lauf endete nicht; seine Angaben sind nicht lesbar. Der PC ist abgestürzt oder "
            L"neu gestartet, oder das Programm wurde beendet.");
}

TEST_F(InterruptedRunTest, ARunThatEndsInAnyWayTheLauncherSeesLeavesNoRecord) {
  // Abbruch, and the window closed mid-run.
  MakeFolder(L"calorix ended runs");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe", L"/kerne");
  ASSERT_FALSE(HasFatalFailure());
  Press(start);
  ASSERT_TRUE(WaitForKernels(1, 0, milliseconds(10'000)));
  EXPECT_EQ(harness::RunRecords().size(), 1U);
  Press(stop);
  EXPECT_TRUE(harness::RunRecords().empty()) << "after Abbruch";
  Press(start);
  ASSERT_TRUE(WaitForKernels(1, 0, milliseconds(10'000)));
  EXPECT_EQ(harness::RunRecords().size(), 1U);
  ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(launcher->WaitForExit(milliseconds(5000)));
  EXPECT_TRUE(harness::RunRecords().empty()) << "after the window closed";

  // A failure: vorlak1.exe finds a wrong result after 3 s.
  MakeFolder(L"calorix failed run", L"stand_in_wrong_result.exe", L"");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe");
  ASSERT_FALSE(HasFatalFailure());
  ClickStart();
  const auto box = WaitForMessageBox(milliseconds(15'000));
  ASSERT_NE(box.box, nullptr);
  EXPECT_EQ(StatePanel(), L"Rechenfehler");
  EXPECT_TRUE(harness::RunRecords().empty()) << "after a failure";
  EXPECT_TRUE(CloseMessageBox(box));
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  ASSERT_TRUE(launcher->WaitForExit(milliseconds(5000)));
  ExpectNoReport();
}

TEST_F(InterruptedRunTest, ASecondLauncherNeverReportsARunStillGoing) {
  MakeFolder(L"calorix two launchers");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe", L"/alle /start");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(
      harness::WaitUntil([&] { return harness::RunRecords().size() == 1; }, milliseconds(10'000)));
  auto first = std::move(launcher);
  const HWND firstForm = form;

  OpenWindow(folder->Path() + L"calorix3.exe");
  EXPECT_EQ(WaitForMessageBox(milliseconds(3000)).box, nullptr) << "a run still going reported";
  EXPECT_EQ(harness::RunRecords().size(), 1U);
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(launcher->WaitForExit(milliseconds(5000)));

  // The first one's run goes on, and its record goes with its end.
  EXPECT_TRUE(first->Running());
  ::PostMessageW(firstForm, WM_CLOSE, 0, 0);
  EXPECT_TRUE(first->WaitForExit(milliseconds(5000)));
  EXPECT_TRUE(harness::RunRecords().empty());
}

TEST_F(InterruptedRunTest, TheLogGetsAnUnterbrochenLineAndAnUnattendedStartShowsNoBox) {
  MakeFolder(L"calorix interrupted log", L"vorlak1.exe", L"vorlak2.exe");
  ASSERT_FALSE(HasFatalFailure());
  KillRunAfter(L"/kerne:0 /minuten:7 /start", milliseconds(3000));
  ASSERT_FALSE(HasFatalFailure());
  // The next runs' vorlak1.exe finds a wrong result after 3 s: short runs.
  ASSERT_TRUE(::CopyFileW((harness::BinDir() + L"stand_in_wrong_result.exe").c_str(),
                          (folder->Path() + L"vorlak1.exe").c_str(), FALSE));

  // Unattended without a log: nobody is told, so the record stays for later.
  launcher = harness::Process::Start(folder->Path() + L"calorix3.exe", L"/start /beenden");
  ASSERT_TRUE(launcher);
  EXPECT_EQ(ExitCodeWithoutMessageBox(milliseconds(30'000)), std::optional<DWORD>(3));
  EXPECT_EQ(harness::RunRecords().size(), 1U);

  // Started as a script would: no window of ours waits for anyone.
  launcher =
      harness::Process::Start(folder->Path() + L"calorix3.exe",
                              L"/start /beenden \"/protokoll:" + LogPath().wstring() + L"\"");
  ASSERT_TRUE(launcher);
  const auto code = ExitCodeWithoutMessageBox(milliseconds(30'000));
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 3U) << "the verdict of its own run";
  EXPECT_TRUE(harness::RunRecords().empty());

  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 2U);
  // Reported in the log, so not again at the next start.
  ExpectNoReport();
  EXPECT_TRUE(std::regex_match(
      lines[0], std::wregex(L"[^;]+;7;Kern für Kern: 0;Unterbrochen;Der Lauf vom .+ \\(Kern für "
                            L"Kern, 7 Minuten je Kern\\) endete nicht: Kern 0 .+")))
      << ui::Narrow(lines[0]);
  EXPECT_TRUE(std::regex_match(lines[1], std::wregex(L"[^;]+;1;1;Rechenfehler;.+")))
      << ui::Narrow(lines[1]);
}

}  // namespace
