// The launcher started from a script: options on its command line, the
// verdict of its last run as its exit code, and the log of its runs. Every
// test reads calorix3.exe's exit code as a script would.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "VectorSet.h"
#include "launcher_fixture.h"
#include "sound_capture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;

// What a line of the log holds: start time with its offset; minutes; CPUs;
// state; message.
const std::wregex kLogLine(
    L"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d;(\\d+);([^;]+);([^;]+);(.*)");

class LauncherCommandLineTest : public LauncherInFolderTest {
 protected:
  void SetUp() override { std::filesystem::remove(sound::CaptureFile()); }
};

TEST_F(LauncherCommandLineTest, AbbruchOrClosingTheWindowDuringARunGivesCode1) {
  MakeFolder(L"calorix unattended abort");
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    std::string what;
    std::wstring arguments;
    bool closeWindow;  // else Abbruch
  };
  const std::wstring log = L" \"/protokoll:" + LogPath().wstring() + L"\"";
  const Case cases[] = {
      {"Abbruch, window closed by itself", L"/ht /start /beenden" + log, false},
      {"Abbruch, then the window closed", L"/ht /start" + log, false},
      {"window closed during the run", L"/ht /start" + log, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartLauncher(folder->Path() + L"calorix3.exe", c.arguments);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForKernels(1, 1, milliseconds(10'000)));
    ASSERT_TRUE(WaitForCountdown(59)) << ui::Narrow(StatePanel());
    if (c.closeWindow) {
      ::PostMessageW(form, WM_CLOSE, 0, 0);
    } else {
      Press(stop);
      // Under /beenden the window goes at once; the log tells the state.
      if (c.arguments.find(L"/beenden") == std::wstring::npos) {
        EXPECT_EQ(StatePanel(), L"Abgebrochen");
        EXPECT_FALSE(ExitCode(milliseconds(1500))) << "closed without /beenden";
        ::PostMessageW(form, WM_CLOSE, 0, 0);
      }
    }
    const auto code = ExitCode(milliseconds(5000));
    ASSERT_TRUE(code) << "still running";
    EXPECT_EQ(*code, 1U);
    launcher.reset();
    harness::KillProcessesIn(folder->Path());
  }
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 3U);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::wsmatch fields;
    ASSERT_TRUE(std::regex_match(lines[i], fields, kLogLine)) << ui::Narrow(lines[i]);
    EXPECT_EQ(fields[2].str(), L"2");
    EXPECT_EQ(fields[3].str(), L"Abgebrochen");
    EXPECT_EQ(fields[4].str(), i == 2 ? L"Das Fenster wurde während des Laufs geschlossen. " +
                                            std::wstring(kUnwatched)
                                      : std::wstring(kUnwatched));
  }
}

TEST_F(LauncherCommandLineTest, AFailedUnattendedRunShowsNoMessageBoxAndLogsWhy) {
  struct Case {
    std::wstring folder;
    std::wstring kernel1;  // what lies there as vorlak1.exe
    DWORD code;
    std::wstring state;
    std::wstring message;  // how the logged message begins
  };
  const Case cases[] = {
      {L"calorix unattended wrong result", L"stand_in_wrong_result.exe", 3, L"Rechenfehler",
       L"vorlak1.exe hat nach 00:0"},
      {L"calorix unattended missing", L"", 4, L"Fehler",
       L"vorlak1.exe wurde nicht gefunden. Die Datei muss im selben Ordner liegen wie "
       L"calorix3.exe."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ui::Narrow(c.folder));
    MakeFolder(c.folder, c.kernel1, L"");
    ASSERT_FALSE(HasFatalFailure());
    // A relative log file is taken from the current folder, the test's.
    const auto log = std::filesystem::current_path() / L"lauf.csv";
    std::filesystem::remove(log);
    Launch(L"-MINUTEN:2 -Start -Beenden -Protokoll:lauf.csv");
    ASSERT_FALSE(HasFatalFailure());
    const auto code = ExitCodeWithoutMessageBox(milliseconds(20'000));
    ASSERT_TRUE(code) << "still running";
    EXPECT_EQ(*code, c.code);
    EXPECT_TRUE(harness::ProcessesOf(folder->Path() + L"vorlak1.exe").empty());
    EXPECT_TRUE(sound::Captured().empty()) << "a chime";
    const auto lines = LogLines(log);
    std::filesystem::remove(log);
    ASSERT_EQ(lines.size(), 1U);
    std::wsmatch fields;
    ASSERT_TRUE(std::regex_match(lines[0], fields, kLogLine)) << ui::Narrow(lines[0]);
    EXPECT_EQ(fields[1].str(), L"2");
    EXPECT_EQ(fields[3].str(), c.state);
    EXPECT_EQ(fields[4].str().rfind(c.message, 0), 0U) << ui::Narrow(fields[4].str());
    launcher.reset();
    folder.reset();
  }
}

TEST_F(LauncherCommandLineTest, ARefusedCommandLineGivesCode2AndAMessageNamingTheOption) {
  MakeFolder(L"calorix refused");
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    std::wstring arguments;
    std::wstring named;
  };
  const Case cases[] = {
      {L"/minuten:61 /start", L"/minuten"},
      {L"/start /schnell", L"/schnell"},
      {L"/beenden", L"/beenden"},
      {L"/ht /HT", L"/HT"},
      {L"/start \"/protokoll:" + folder->Path() + L"kein Ordner\\lauf.csv\"", L"/protokoll"},
      {L"\"/bericht:" + folder->Path() + L"kein Ordner\\bericht.html\"", L"/bericht"},
      {L"/start \"/ergebnis:" + folder->Path() + L"kein Ordner\\ergebnis.json\"", L"/ergebnis"},
      {L"/kerne:99 /start", L"/kerne: Kern 99 gibt es auf diesem PC nicht. Er hat " +
                                std::to_wstring(harness::CoreCpus().size())},
      {L"/kerne:0,,1", L"/kerne"},
      {L"/kerne /alle", L"/kerne und /alle schließen sich aus"},
      {L"/vektor:avx3 /start", L"/vektor"},
      {L"/alle /vektor:", L"/vektor"},
      {L"/speicher:999999999 /start",
       L"/speicher:999999999: So viel Arbeitsspeicher ist nicht "
       L"frei. Frei sind "},
      {L"/speicher /kerne", L"/speicher und /kerne schließen sich aus"},
      {L"/vektor /speicher:512", L"/speicher und /vektor schließen sich aus"},
      {L"/speicher:0", L"/speicher"},
      {L"/speicher:2 /start", L"/speicher:2: zu wenig. Der Speichertest braucht mindestens "},
      {L"/speicher:avx /start", L"der Befehlssatz einer von sse2, avx2 und avx512"},
      {L"/fft:avx /start", L"der Befehlssatz der FFT-Last ist einer von sse2, avx2 und avx512"},
      {L"/fft /vektor /start", L"/fft und /vektor schließen sich aus"},
  };
  std::vector<Case> lacking;
  for (const auto set : vectorset::kMemorySets) {
    if (vectorset::CanRun(vectorset::ReadCpu(), set)) continue;
    const std::string name(vectorset::ArgumentName(set));
    // A set this PC lacks, for each option that names one.
    for (const std::wstring option : {L"/speicher:", L"/fft:", L"/vektor:"}) {
      lacking.push_back(
          {option + ui::Widen(name) + L" /start", option + ui::Widen(name) +
                                                      L": Diesen Befehlssatz kann dieser PC "
                                                      L"nicht ausführen"});
    }
  }
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), lacking.begin(), lacking.end());
  for (const auto& c : all) {
    SCOPED_TRACE(ui::Narrow(c.arguments));
    Launch(c.arguments);
    ASSERT_FALSE(HasFatalFailure());
    const auto seen = WaitForMessageBox(milliseconds(10'000));
    ASSERT_NE(seen.box, nullptr) << "no message box";
    EXPECT_EQ(seen.caption, kTitle);
    EXPECT_NE(seen.text.find(c.named), std::wstring::npos) << ui::Narrow(seen.text);
    EXPECT_EQ(seen.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_NE(seen.icon, nullptr);
    EXPECT_EQ(harness::WindowOf(launcher->Id(), kTitle), seen.box) << "a launcher window";
    EXPECT_TRUE(harness::ProcessesOf(folder->Path() + L"vorlak1.exe").empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder->Path()) / L"kein Ordner"));
    EXPECT_TRUE(CloseMessageBox(seen));
    const auto code = ExitCode(milliseconds(5000));
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 2U);
    EXPECT_TRUE(harness::ProcessesOf(folder->Path() + L"vorlak1.exe").empty());
  }

  // /? shows the options and ends with 0.
  Launch(L"/?");
  const auto help = WaitForMessageBox(milliseconds(10'000));
  ASSERT_NE(help.box, nullptr);
  for (const wchar_t* option :
       {L"/minuten:N", L"/alle", L"/kerne", L"/kerne:N,N", L"/beenden", L"/protokoll:DATEI"}) {
    EXPECT_NE(help.text.find(option), std::wstring::npos) << ui::Narrow(option);
  }
  EXPECT_TRUE(CloseMessageBox(help));
  EXPECT_EQ(ExitCode(milliseconds(5000)), std::optional<DWORD>(0));
}

TEST_F(LauncherCommandLineTest, WithoutStartTheOptionsOnlyPresetTheWindow) {
  MakeFolder(L"calorix presets");
  ASSERT_FALSE(HasFatalFailure());
  // A log file whose name has blanks and letters of several scripts.
  const auto log = std::filesystem::path(folder->Path()) / L"Läufe ŞĞ 日本.csv";
  StartLauncher(folder->Path() + L"calorix3.exe",
                L"/minuten:17 -HT \"/protokoll:" + log.wstring() + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(TrackbarValue(), 17);
  EXPECT_EQ(ReadOutText(), L"17");
  EXPECT_TRUE(Checked(dual));
  EXPECT_EQ(ChosenMode(), L"Zwei CPUs") << "one way to load, with the second CPU";
  EXPECT_EQ(StatePanel(), kReady);
  std::this_thread::sleep_for(milliseconds(2000));
  EXPECT_EQ(Kernels(1) + Kernels(2), 0U) << "a run started without /start";
  EXPECT_EQ(::IsWindowEnabled(start), TRUE);
  EXPECT_TRUE(std::filesystem::exists(log));
  EXPECT_TRUE(LogLines(log).empty());
  // Closed without a run: 0.
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(milliseconds(5000)), std::optional<DWORD>(0));

  StartLauncher(folder->Path() + L"calorix3.exe", L"/ALLE -minuten:60");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(TrackbarValue(), 60);
  EXPECT_EQ(ChosenMode(), L"Alle CPUs");
  EXPECT_FALSE(Checked(dual));
  EXPECT_EQ(::IsWindowEnabled(dual), FALSE) << "every CPU includes the second";
  // The user starts as usual.
  Press(start);
  const auto counted = WaitForCountdown(60 * 60 - 1);
  ASSERT_TRUE(counted) << ui::Narrow(StatePanel());
  EXPECT_GE(counted->secondsLeft, 59 * 60) << "a run of 60 minutes";
  Press(stop);
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(milliseconds(5000)), std::optional<DWORD>(1));
}

TEST_F(LauncherCommandLineTest, TwoLaunchersLoggingToOneFileWriteEveryLineWhole) {
  // Kernels that load little: both launchers start and abort runs as fast
  // as they can, and log every one of them to the same file at once.
  MakeFolder(L"calorix two logs", L"stand_in_light.exe", L"stand_in_light.exe");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring arguments = L"/ht \"/protokoll:" + LogPath().wstring() + L"\"";
  StartLauncher(folder->Path() + L"calorix3.exe", arguments);
  ASSERT_FALSE(HasFatalFailure());
  auto first = std::move(launcher);
  const HWND firstStart = start;
  const HWND firstStop = stop;
  StartLauncher(folder->Path() + L"calorix3.exe", arguments);
  ASSERT_FALSE(HasFatalFailure());

  constexpr int kRuns = 100;
  const auto runs = [this](HWND startButton, HWND stopButton) {
    for (int i = 0; i < kRuns && !HasFailure(); ++i) {
      Press(startButton);
      Press(stopButton);
    }
  };
  std::thread one(runs, firstStart, firstStop);
  std::thread two(runs, start, stop);
  one.join();
  two.join();

  const auto lines = LogLines(LogPath());
  EXPECT_EQ(lines.size(), 2U * kRuns);
  for (const auto& line : lines) {
    std::wsmatch fields;
    EXPECT_TRUE(std::regex_match(line, fields, kLogLine)) << ui::Narrow(line);
    EXPECT_EQ(fields[1].str(), L"1");
    EXPECT_EQ(fields[2].str(), L"2");
    EXPECT_EQ(fields[3].str(), L"Abgebrochen");
  }
}

}  // namespace
