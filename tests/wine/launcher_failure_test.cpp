// Runs of the real launcher that cannot count: a kernel file that is
// missing, a kernel ended from outside, a kernel that finds a wrong result,
// a kernel held from outside, and a PC that sleeps mid-run. Each ends at
// once with its cause in a message box, "Fehler" or "Rechenfehler" in the
// state panel, no kernel left, the controls idle and no chime (Wine's sound
// device writes to a file here). A kernel that merely shares its CPU counts:
// a run beside two busy kernels, each started by hand for its minute, ends
// with Beendet, and so do they.

#include <windows.h>
#include <tlhelp32.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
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

// How much of an icon control, as the screen shows it, is the system's icon
// `id`, drawn by the test at the same size on the same background.
double IconMatch(HWND iconControl, const wchar_t* id) {
  RECT rect{};
  ::GetWindowRect(iconControl, &rect);
  const auto shown = desktop::CaptureScreen(rect);
  if (shown.pixels.empty()) return 0.0;
  const auto drawn = desktop::Drawn(shown.width, shown.height, shown.pixels.front(), [&](HDC dc) {
    ::DrawIconEx(dc, 0, 0, ::LoadIconW(nullptr, id), shown.width, shown.height, 0, nullptr,
                 DI_NORMAL);
  });
  size_t same = 0;
  for (size_t i = 0; i < shown.pixels.size(); ++i) same += shown.pixels[i] == drawn.pixels[i];
  return static_cast<double>(same) / static_cast<double>(shown.pixels.size());
}

class LauncherFailureTest : public LauncherInFolderTest {
 protected:
  void SetUp() override { std::filesystem::remove(sound::CaptureFile()); }

  // A folder of its own with the launcher and, under the kernels' names,
  // the given programs of the build (none where a name is empty).
  void OpenWith(const std::wstring& folderName, const std::wstring& kernel1,
                const std::wstring& kernel2) {
    folder = std::make_unique<harness::ProgramFolder>(folderName,
                                                      std::vector<std::wstring>{L"calorix3.exe"});
    for (const auto& [program, name] :
         {std::pair{kernel1, L"vorlak1.exe"}, std::pair{kernel2, L"vorlak2.exe"}}) {
      if (program.empty()) continue;
      ASSERT_TRUE(::CopyFileW((harness::BinDir() + program).c_str(),
                              (folder->Path() + name).c_str(), FALSE));
    }
    StartLauncher(folder->Path() + L"calorix3.exe");
  }

  // The message box of a failed run: owned by the launcher's window, with
  // its title, the error icon, OK and the button that opens the run's
  // report, saying what `text` matches. Pressing OK closes it.
  void ExpectErrorMessage(const MessageBoxSeen& seen, const std::wregex& text) const {
    ASSERT_NE(seen.box, nullptr) << "no message box";
    EXPECT_EQ(seen.owner, form);
    EXPECT_EQ(seen.caption, kTitle);
    EXPECT_TRUE(std::regex_match(seen.text, text)) << ui::Narrow(seen.text);
    EXPECT_EQ(seen.buttons, (std::vector<std::wstring>{L"Bericht öffnen", L"OK"}));
    ASSERT_NE(seen.icon, nullptr) << "no icon";
    const double error = IconMatch(seen.icon, IDI_ERROR);
    EXPECT_GT(error, 0.95) << "not the error icon";
    for (const wchar_t* other : {IDI_WARNING, IDI_INFORMATION, IDI_QUESTION}) {
      EXPECT_LT(IconMatch(seen.icon, other), error);
    }
    EXPECT_TRUE(CloseMessageBox(seen)) << "the message box stays";
  }

  // The message of a kernel that stopped computing, `since` matching when.
  static std::wregex StalledMessage(const std::wstring& since) {
    return std::wregex(L"vorlak1\\.exe hat seit " + since +
                       L" kaum noch gerechnet: .+Debugger.+Virenscanner.+höherer Priorität.+");
  }

  // After the failure: the state stays, no kernel of the run is left, the
  // controls are idle, nothing was played.
  void ExpectRunEnded(const std::wstring& state) const {
    EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(2000))) << "a kernel of the run is left";
    std::this_thread::sleep_for(milliseconds(1500));  // a countdown would have moved on
    EXPECT_EQ(StatePanel(), state);
    ExpectControls(false);
    EXPECT_TRUE(sound::Captured().empty()) << sound::Captured().size() << " bytes played";
  }
};

// The seconds of the first "mm:ss" in a message; -1 if there is none.
int SecondsIn(const std::wstring& message) {
  std::wsmatch time;
  if (!std::regex_search(message, time, std::wregex(L"(\\d\\d):(\\d\\d)"))) return -1;
  return std::stoi(time[1].str()) * 60 + std::stoi(time[2].str());
}

TEST_F(LauncherFailureTest, AMissingKernelFileFailsTheStartAndNamesTheFile) {
  struct Case {
    std::wstring folder;
    std::wstring kernel1;  // what lies there as vorlak1.exe
    bool dual;
    std::wstring missing;
  };
  const Case cases[] = {{L"calorix without kernels", L"", false, L"vorlak1.exe"},
                        {L"calorix without kernel 2", L"vorlak1.exe", true, L"vorlak2.exe"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ui::Narrow(c.folder));
    OpenWith(c.folder, c.kernel1, L"");
    ASSERT_FALSE(HasFatalFailure());
    if (c.dual) Press(dual);
    ClickStart();
    const auto seen = WaitForMessageBox(milliseconds(15'000));
    EXPECT_EQ(StatePanel(), L"Fehler");
    ExpectErrorMessage(seen,
                       std::wregex(c.missing + L" wurde nicht gefunden\\. Die Datei muss im selben "
                                               L"Ordner liegen wie calorix3\\.exe\\."));
    ExpectRunEnded(L"Fehler");

    // A setting used afterwards makes the launcher ready again.
    Press(dual);
    EXPECT_EQ(WaitForState(kReady), kReady);
    launcher.reset();
    folder.reset();
  }
}

TEST_F(LauncherFailureTest, AKernelEndedFromOutsideMidRunEndsTheRunWithItsExitCode) {
  OpenWith(L"calorix killed", L"vorlak1.exe", L"vorlak1.exe");
  ASSERT_FALSE(HasFatalFailure());
  Press(dual);
  const auto pressed = ClickStart();
  ASSERT_TRUE(WaitForKernels(1, 1, milliseconds(15'000)));
  ASSERT_TRUE(WaitForCountdown(57)) << ui::Narrow(StatePanel());
  // As an access violation would end it, or Task Manager with that code.
  const DWORD id = harness::ProcessesOf(KernelPath(2)).front();
  const HANDLE kernel2 = ::OpenProcess(PROCESS_TERMINATE, FALSE, id);
  ASSERT_NE(kernel2, nullptr);
  const auto killed = std::chrono::duration_cast<milliseconds>(Clock::now() - pressed);
  ::TerminateProcess(kernel2, 0xC0000005);
  ::CloseHandle(kernel2);

  const auto seen = WaitForMessageBox(milliseconds(3000));
  const auto failed = std::chrono::duration_cast<milliseconds>(Clock::now() - pressed);
  EXPECT_LE(failed - killed, milliseconds(1500)) << "not noticed at the next tick";
  EXPECT_EQ(StatePanel(), L"Fehler");
  const int at = SecondsIn(seen.text);
  EXPECT_GE(at, killed.count() / 1000);
  EXPECT_LE(at, failed.count() / 1000 + 1);
  ExpectErrorMessage(seen, std::wregex(L"vorlak2\\.exe wurde nach 00:\\d\\d vorzeitig beendet "
                                       L"\\(Exit-Code 0xC0000005\\)\\. .+"));
  ExpectRunEnded(L"Fehler");
}

TEST_F(LauncherFailureTest, AKernelThatComputesWronglyEndsTheRunWithRechenfehler) {
  // A stand-in that ends with the wrong result's exit code after 3 s.
  OpenWith(L"calorix wrong result", L"stand_in_wrong_result.exe", L"vorlak1.exe");
  ASSERT_FALSE(HasFatalFailure());
  Press(dual);
  ClickStart();
  ASSERT_TRUE(WaitForKernels(1, 1, milliseconds(15'000)));
  const auto seen = WaitForMessageBox(milliseconds(20'000));
  EXPECT_EQ(StatePanel(), L"Rechenfehler");
  ExpectErrorMessage(seen, std::wregex(L"vorlak1\\.exe hat nach 00:0\\d ein falsches "
                                       L"Rechenergebnis erhalten: .*Übertaktung.*Kühlung.*"));
  ExpectRunEnded(L"Rechenfehler");

  // The next Start runs as usual.
  ::DeleteFileW(KernelPath(1).c_str());
  ASSERT_TRUE(
      ::CopyFileW((harness::BinDir() + L"vorlak1.exe").c_str(), KernelPath(1).c_str(), FALSE));
  ClickStart();
  EXPECT_TRUE(WaitForCountdown(58)) << ui::Narrow(StatePanel());
  EXPECT_TRUE(WaitForKernels(1, 1, milliseconds(15'000)));
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
}

TEST_F(LauncherFailureTest, APcThatSleptMidRunEndsTheRunAtTheResume) {
  OpenWith(L"calorix slept", L"vorlak1.exe", L"vorlak1.exe");
  ASSERT_FALSE(HasFatalFailure());
  Press(dual);
  ClickStart();
  ASSERT_TRUE(WaitForKernels(1, 1, milliseconds(15'000)));
  // What Windows sends before sleeping and on waking, one after the other
  // (posted messages come before the next timer tick).
  ::PostMessageW(form, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  ::PostMessageW(form, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  ::PostMessageW(form, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
  const auto seen = WaitForMessageBox(milliseconds(3000));
  EXPECT_EQ(StatePanel(), L"Fehler");
  ExpectErrorMessage(seen, std::wregex(L"Der PC war während des Laufs im Energiesparmodus\\. .+"));
  ExpectRunEnded(L"Fehler");
  EXPECT_EQ(WaitForMessageBox(milliseconds(1000)).box, nullptr) << "a second message";
}

// Suspends every thread of a process, as a debugger or an antivirus
// program holding it would; how many it suspended.
int SuspendEveryThread(DWORD processId) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  int suspended = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Thread32First(snapshot, &entry); more != FALSE;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != processId) continue;
    if (const HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
      suspended += ::SuspendThread(thread) != static_cast<DWORD>(-1) ? 1 : 0;
      ::CloseHandle(thread);
    }
  }
  ::CloseHandle(snapshot);
  return suspended;
}

TEST_F(LauncherFailureTest, AKernelHeldFromOutsideEndsTheRunWithinTwelveSeconds) {
  OpenWith(L"calorix held", L"vorlak1.exe", L"");
  ASSERT_FALSE(HasFatalFailure());
  const auto pressed = ClickStart();
  ASSERT_TRUE(WaitForKernels(1, 0, milliseconds(15'000)));
  std::this_thread::sleep_until(pressed + milliseconds(4000));
  ASSERT_GT(SuspendEveryThread(harness::ProcessesOf(KernelPath(1)).front()), 0);
  const auto held = Clock::now();

  const auto seen = WaitForMessageBox(milliseconds(12'000));
  EXPECT_LE(Clock::now() - held, milliseconds(12'000));
  EXPECT_EQ(StatePanel(), L"Fehler");
  ExpectErrorMessage(seen, StalledMessage(L"00:0[345]"));
  // The held kernel is ended too.
  ExpectRunEnded(L"Fehler");
}

TEST_F(LauncherFailureTest, AKernelWhosePassesStandStillWhileItKeepsItsCpuBusyFailsAsHeldOnesDo) {
  // A kernel caught in a loop: its passes stop two seconds in, its CPU
  // stays busy. Judged by its passes, it is found as a held one is.
  OpenWith(L"calorix stuck", L"stand_in_stuck.exe", L"");
  ASSERT_FALSE(HasFatalFailure());
  const auto pressed = ClickStart();
  ASSERT_TRUE(WaitForKernels(1, 0, milliseconds(15'000)));
  const auto seen = WaitForMessageBox(milliseconds(20'000));
  EXPECT_LE(Clock::now() - pressed, milliseconds(16'000));
  EXPECT_EQ(StatePanel(), L"Fehler");
  ExpectErrorMessage(seen, StalledMessage(L"00:0[0-4]"));
  ExpectRunEnded(L"Fehler");
}

// What a kernel asked of Windows' power management, as Wine's relay trace
// shows it: the time of each call and its arguments.
struct TracedCall {
  double seconds = 0;
  std::string function;
  std::vector<std::string> arguments;
};

// Starts a kernel program with Wine's relay trace of the calls in question
// (SetThreadExecutionState, SetProcessInformation, SetPriorityClass); the
// trace goes where the test's own output goes (scripts/wine-run).
std::optional<harness::Process> StartTraced(const std::wstring& exe,
                                            const std::wstring& arguments) {
  HKEY debug = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Debug", 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &debug, nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring include = L"SetThreadExecutionState;SetProcessInformation;SetPriorityClass";
  ::RegSetValueExW(debug, L"RelayInclude", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(include.c_str()),
                   static_cast<DWORD>((include.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(debug);
  // Wine takes a new process's debug channels from its environment.
  const std::wstring before = harness::Environment(L"WINEDEBUG");
  ::SetEnvironmentVariableW(L"WINEDEBUG", L"+timestamp,+pid,+relay");
  auto process = harness::Process::Start(exe, arguments);
  ::SetEnvironmentVariableW(L"WINEDEBUG", before.empty() ? nullptr : before.c_str());
  return process;
}

// The traced calls of a process, in the order it made them.
std::vector<TracedCall> TracedCallsOf(DWORD processId) {
  std::vector<TracedCall> calls;
  std::ifstream output{std::filesystem::path(L"Z:" + harness::Environment(L"CALORIX_TEST_OUTPUT")),
                       std::ios::binary};
  // "<seconds>:<pid>:<tid>:Call KERNEL32.<function>(<arguments>) ret=..."
  const std::regex call(
      R"(^([0-9.]+):([0-9a-f]+):[0-9a-f]+:Call [A-Za-z0-9_]+\.([A-Za-z]+)\(([^)]*)\).*)");
  for (std::string line; std::getline(output, line);) {
    std::smatch fields;
    if (!std::regex_match(line, fields, call)) continue;
    if (std::stoul(fields[2].str(), nullptr, 16) != processId) continue;
    TracedCall traced{std::stod(fields[1].str()), fields[3].str(), {}};
    std::istringstream arguments(fields[4].str());
    for (std::string argument; std::getline(arguments, argument, ',');) {
      traced.arguments.push_back(argument);
    }
    calls.push_back(std::move(traced));
  }
  return calls;
}

// One minute that serves the kernels by themselves and a launcher's run
// beside them. The sieve kernel and the vector kernel in the widest set,
// each started by hand for a minute, keep both CPUs of a two-CPU machine
// busy; a launcher's one-CPU run started beside them, whose kernel gets
// about two thirds of a CPU, far more than a stopped one, still ends with
// Beendet. Each kernel ends by itself after its minute with exit code 0,
// the sieve kernel showing no window and, as Wine's relay trace of it
// shows, opting out of power throttling before it asks the system to stay
// awake for its load, not the display, clearing that when its time is up
// and never changing its priority. A kernel that refuses its command line
// asks for nothing.
TEST_F(LauncherFailureTest,
       TwoBusyKernelsEndByThemselvesAfterTheirMinuteAndARunBesideThemEndsWithBeendet) {
  auto refused = StartTraced(harness::BinDir() + L"vorlak1.exe", L"-0");
  ASSERT_TRUE(refused);
  ASSERT_TRUE(refused->WaitForExit(milliseconds(15'000)));
  EXPECT_EQ(TracedCallsOf(refused->Id()).size(), 0U) << "a refused kernel made power requests";

  OpenWith(L"calorix shared", L"vorlak1.exe", L"");
  ASSERT_FALSE(HasFatalFailure());
  constexpr wchar_t kKernelTitle[] = L"Quintarel-Calorix III Kernel";
  auto sieve = StartTraced(harness::BinDir() + L"vorlak1.exe", L"-1");
  ASSERT_TRUE(sieve);
  const auto widest = vectorset::Widest(vectorset::ReadCpu());
  ASSERT_TRUE(widest);
  auto vector =
      harness::Process::Start(harness::BinDir() + L"vorlakv.exe",
                              L"-1 " + ui::Widen(std::string(vectorset::ArgumentName(*widest))));
  ASSERT_TRUE(vector);
  // The sieve kernel's load starts right after its hidden window is created.
  ASSERT_TRUE(
      harness::WaitUntil([&] { return harness::WindowOf(sieve->Id(), kKernelTitle) != nullptr; },
                         milliseconds(15'000), milliseconds(5)));
  const auto loadStart = Clock::now();
  const auto pressed = ClickStart();
  ASSERT_TRUE(WaitForKernels(1, 0, milliseconds(15'000)));

  bool shown = false;
  std::optional<milliseconds> cpu;
  bool ended = false;
  // Waiting on the process handle sees its end at once; between waits the
  // window and the CPU time are looked at.
  while (!ended && Clock::now() - loadStart < milliseconds(70'000)) {
    ended = sieve->WaitForExit(milliseconds(250));
    if (ended) break;
    shown = shown || harness::AnyVisibleWindowOf(sieve->Id());
    if (auto now = sieve->CpuTime()) cpu = now;  // the last reading before it ends
  }
  const auto runTime = std::chrono::duration_cast<milliseconds>(Clock::now() - loadStart);
  ASSERT_TRUE(ended) << "still running after 70 s";
  // The kernel's clock is the system tick counter, which moves in steps of up
  // to about 16 ms, and this test sees the window a little after its
  // creation: a few tens of milliseconds either way are measurement, not error.
  EXPECT_GE(runTime, milliseconds(60'000 - 50));
  EXPECT_LE(runTime, milliseconds(63'500));
  EXPECT_FALSE(shown);
  ASSERT_TRUE(cpu);
  EXPECT_GT(*cpu, milliseconds(30'000)) << "it idled for much of its run";
  for (const auto* kernel : {&*sieve, &*vector}) {
    ASSERT_TRUE(kernel->WaitForExit(milliseconds(20'000))) << "still running after 80 s";
    DWORD code = 259;
    ASSERT_NE(::GetExitCodeProcess(kernel->Handle(), &code), FALSE);
    EXPECT_EQ(code, 0U);
  }

  const auto calls = TracedCallsOf(sieve->Id());
  std::vector<TracedCall> throttling;
  std::vector<TracedCall> states;
  for (const auto& call : calls) {
    EXPECT_NE(call.function, "SetPriorityClass") << "the kernel changed its priority class";
    if (call.function == "SetProcessInformation") throttling.push_back(call);
    if (call.function == "SetThreadExecutionState") states.push_back(call);
  }
  ASSERT_EQ(throttling.size(), 1U) << "one opt-out of power throttling";
  // Its own process, ProcessPowerThrottling, the state, 12 bytes of
  // PROCESS_POWER_THROTTLING_STATE.
  const auto& opted = throttling[0].arguments;
  ASSERT_EQ(opted.size(), 4U);
  EXPECT_EQ(opted[0], "ffffffffffffffff") << "not the kernel's own process";
  EXPECT_EQ(opted[1], "00000004") << "not ProcessPowerThrottling";
  EXPECT_EQ(opted[3], "0000000c") << "not the size of the throttling state";
  ASSERT_EQ(states.size(), 2U) << "one request and one release";
  EXPECT_EQ(states[0].arguments, std::vector<std::string>{"80000001"})
      << "ES_CONTINUOUS | ES_SYSTEM_REQUIRED";
  EXPECT_EQ(states[1].arguments, std::vector<std::string>{"80000000"}) << "ES_CONTINUOUS alone";
  EXPECT_LE(throttling[0].seconds, states[0].seconds)
      << "the throttling opt-out came after the load had begun";
  // The release comes with the time-out: after the minute, within a 3-second check.
  const double held = states[1].seconds - states[0].seconds;
  EXPECT_GE(held, 59.9) << "kept awake for " << held << " s, not for the minute's run";
  EXPECT_LE(held, 63.5) << "kept awake for " << held << " s, not for the minute's run";

  // The launcher's run beside them, started a moment after them.
  EXPECT_TRUE(harness::WaitUntil(
      [&] { return StatePanel() == L"Beendet"; },
      std::chrono::duration_cast<milliseconds>(pressed + milliseconds(70'000) - Clock::now()),
      milliseconds(100)))
      << "ended with " << ui::Narrow(StatePanel());
  EXPECT_EQ(WaitForMessageBox(milliseconds(0)).box, nullptr);
  EXPECT_TRUE(harness::WaitUntil([] { return !sound::Captured().empty(); }, milliseconds(5000)))
      << "no chime";
}

}  // namespace
