// The run's progress on the launcher's taskbar button, as the shell's
// taskbar list is told it: a stand-in for the list, registered in the test
// prefix for its class, records every call the real launcher makes.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher_fixture.h"
#include "sound_capture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;

// The launcher's clock is the system tick counter, which moves in steps of
// up to about 16 ms: a run may end that much before 60 s on a finer clock.
constexpr int kTickSlackMs = 50;

// The taskbar list's class, where its in-process server is registered.
constexpr wchar_t kServerKey[] =
    L"Software\\Classes\\CLSID\\{56FDF344-FD6D-11d0-958A-006097C9A090}\\InprocServer32";

// TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_ERROR.
constexpr long kNone = 0;
constexpr long kNormal = 2;
constexpr long kError = 4;

// A call the stand-in recorded.
struct Call {
  std::string name;      // "HrInit", "SetProgressState" or "SetProgressValue"
  long long first = 0;   // the state, or the value done
  long long second = 0;  // the value's total
};

class TaskbarTest : public LauncherInFolderTest {
 protected:
  void SetUp() override {
    // The stand-in in the taskbar list's place, for this test only.
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServerKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    key_ = key;
    saved_ = Value(nullptr);
    savedModel_ = Value(L"ThreadingModel");
    SetValue(nullptr, harness::BinDir() + L"taskbar_recorder.dll");
    SetValue(L"ThreadingModel", L"Apartment");
  }

  void TearDown() override {
    if (key_ == nullptr) return;
    SetValue(nullptr, saved_);
    SetValue(L"ThreadingModel", savedModel_);
    ::RegCloseKey(key_);
    ::SetEnvironmentVariableW(L"CALORIX_TASKBAR_RECORD", nullptr);
  }

  // A folder with the launcher and `kernel1`, `kernel2` as its kernels, and
  // the launcher opened there with its calls recorded, and `logged` to the
  // folder's log; the shell told it that its button exists.
  void Open(const std::wstring& name, const std::wstring& arguments = L"",
            const std::wstring& kernel1 = L"vorlak1.exe",
            const std::wstring& kernel2 = L"vorlak2.exe", bool logged = false) {
    MakeFolder(name, kernel1, kernel2);
    ASSERT_FALSE(HasFatalFailure());
    record_ = folder->Path() + L"taskbar.txt";
    ::SetEnvironmentVariableW(L"CALORIX_TASKBAR_RECORD", record_.c_str());
    StartLauncher(folder->Path() + L"calorix3.exe",
                  arguments + (logged ? L" \"/protokoll:" + LogPath().wstring() + L"\"" : L""));
    ASSERT_FALSE(HasFatalFailure());
    ButtonCreated();
  }

  // What the shell sends when it has made the window's taskbar button (and
  // again after Explorer restarted); Wine's shell may not send it.
  void ButtonCreated() const {
    const std::size_t before = Count("HrInit");
    if (!harness::WaitUntil([&] { return Count("HrInit") > before; }, milliseconds(1000))) {
      ::PostMessageW(form, ::RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
    }
    ASSERT_TRUE(harness::WaitUntil([&] { return Count("HrInit") > before; }, milliseconds(5000)))
        << "the launcher made no taskbar list";
  }

  [[nodiscard]] std::vector<Call> Calls() const {
    std::vector<Call> calls;
    std::ifstream in{std::filesystem::path(record_)};
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      long long ms = 0;
      Call call;
      words >> ms >> call.name >> call.first >> call.second;
      calls.push_back(call);
    }
    return calls;
  }
  [[nodiscard]] std::size_t Count(const std::string& name) const {
    std::size_t count = 0;
    for (const auto& call : Calls()) count += call.name == name ? 1U : 0U;
    return count;
  }
  // The state last set, and the value last shown.
  [[nodiscard]] long LastState() const {
    long state = -1;
    for (const auto& call : Calls()) {
      if (call.name == "SetProgressState") state = static_cast<long>(call.first);
    }
    return state;
  }
  [[nodiscard]] Call LastValue() const {
    Call value;
    for (const auto& call : Calls()) {
      if (call.name == "SetProgressValue") value = call;
    }
    return value;
  }
  // Waits until the state last set is `state`.
  bool WaitForTaskbarState(long state, milliseconds timeout = milliseconds(3000)) const {
    return harness::WaitUntil([&] { return LastState() == state; }, timeout);
  }

 private:
  [[nodiscard]] std::wstring Value(const wchar_t* name) const {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD size = sizeof(value);
    ::RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &size);
    return value;
  }
  void SetValue(const wchar_t* name, const std::wstring& value) const {
    ::RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }

  HKEY key_ = nullptr;
  std::wstring saved_;
  std::wstring savedModel_;
  std::wstring record_;
};

// A minute's run with its real kernel, started and ended by the command
// line: it starts without a click; Beendet comes when the minute is up,
// never after a negative countdown; the kernel ends by itself at its next
// check; meanwhile the button filled to the whole minute, and Beendet
// clears it; the window waits for the whole chime before it closes, the
// exit code is 0 and the log has the run's line.
TEST_F(TaskbarTest, AMinutesRunEndsWithBeendetOnTimeFillsTheButtonAndItsKernelEndsSoonAfter) {
  std::filesystem::remove(sound::CaptureFile());
  const auto launched = Clock::now();
  Open(L"calorix taskbar minute", L"/minuten:1 /start /beenden", L"vorlak1.exe", L"vorlak2.exe",
       true);
  ASSERT_FALSE(HasFatalFailure());
  // Started without a click; its kernel, watched to its end.
  DWORD kernelId = 0;
  ASSERT_TRUE(harness::WaitUntil(
      [&] {
        const auto kernels = harness::ProcessesOf(KernelPath(1));
        if (kernels.size() == 1) kernelId = kernels.front();
        return kernelId != 0;
      },
      milliseconds(15'000), milliseconds(20)));
  const HANDLE kernel =
      ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, kernelId);
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(::IsWindowEnabled(start), FALSE);

  bool sawNegative = false;
  harness::WaitUntil(
      [&] {
        const std::wstring state = StatePanel();
        sawNegative = sawNegative || state.find(L'-') != std::wstring::npos;
        return state == L"Beendet";
      },
      milliseconds(70'000), milliseconds(20));
  const auto finished = Clock::now();
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ASSERT_EQ(StatePanel(), L"Beendet");
  // From Start, when its kernel was made.
  FILETIME made{};
  FILETIME exited{};
  FILETIME inKernel{};
  FILETIME inUser{};
  ASSERT_TRUE(::GetProcessTimes(kernel, &made, &exited, &inKernel, &inUser));
  const auto ticks = [](const FILETIME& time) {
    return static_cast<long long>((ULONGLONG{time.dwHighDateTime} << 32U) | time.dwLowDateTime);
  };
  const milliseconds ended((ticks(now) - ticks(made)) / 10'000);
  EXPECT_GE(ended, milliseconds(60'000 - kTickSlackMs));
  EXPECT_LE(ended, milliseconds(61'500));
  EXPECT_LE(finished - launched, milliseconds(66'000));
  EXPECT_FALSE(sawNegative) << "a negative countdown stayed on screen";
  ExpectControls(false);
  ASSERT_TRUE(WaitForTaskbarState(kNone));

  // From Start on: the normal state with a value each second, rising to
  // the whole minute; then cleared.
  const auto calls = Calls();
  const auto shown = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.name == "SetProgressState" && call.first == kNormal;
  });
  ASSERT_NE(shown, calls.end()) << "the run never shown";
  long long last = -1;
  int values = 0;
  bool cleared = false;
  for (auto call = shown; call != calls.end() && !cleared; ++call) {
    if (call->name == "SetProgressValue") {
      EXPECT_EQ(call->second, 60'000);
      EXPECT_GE(call->first, last);
      last = call->first;
      ++values;
    } else if (call->name == "SetProgressState") {
      cleared = call->first == kNone;
      if (!cleared) {
        EXPECT_EQ(call->first, kNormal);
      }
    }
  }
  EXPECT_TRUE(cleared) << "not cleared at the end";
  EXPECT_EQ(last, 60'000) << "not filled to the end";
  EXPECT_GE(values, 60);
  EXPECT_LE(values, 63);

  // The kernel ends by itself at its next 3-second check, with the exit
  // code of a kernel whose time is up, before the window closes.
  EXPECT_EQ(::WaitForSingleObject(kernel, 5000), WAIT_OBJECT_0);
  DWORD kernelCode = STILL_ACTIVE;
  ::GetExitCodeProcess(kernel, &kernelCode);
  ::CloseHandle(kernel);
  EXPECT_EQ(kernelCode, 0U);

  // The window waited for the chime (about 3 s and a second's tail) before
  // it closed. Hiding it, Wine's X11 driver waits 2 s for a window manager
  // to withdraw it, which this display has none of ("wait_for_withdrawn_state
  // ... timed out"): closed 5.99 s after Beendet, run after run.
  harness::WaitUntil([&] { return ::IsWindow(form) == FALSE; }, milliseconds(15'000));
  const auto closed = Clock::now();
  EXPECT_GE(closed - finished, milliseconds(2900));
  EXPECT_LE(closed - finished, milliseconds(7000));
  // The process itself may take a moment more under Wine to end.
  const auto code = ExitCodeWithoutMessageBox(milliseconds(15'000));
  ASSERT_TRUE(code) << "still running after the run";
  EXPECT_EQ(*code, 0U);
  const auto captured = sound::Captured();
  const auto loud = std::count_if(captured.begin(), captured.end(),
                                  [](unsigned char sample) { return sample != 0x80; });
  EXPECT_GE(captured.size(), 32768U) << "the chime was cut off";
  EXPECT_GT(loud, 10'000) << "no chime";

  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 1U);
  // Its start, 1 minute, 1 CPU, Beendet, and what it could not watch.
  EXPECT_EQ(lines[0].substr(lines[0].find(L';')), L";1;1;Beendet;" + std::wstring(kUnwatched))
      << ui::Narrow(lines[0]);
}

TEST_F(TaskbarTest, AbbruchClearsAFailedRunStaysFullAndRedAndExplorerRestartedShowsItAgain) {
  // vorlak2.exe finds a wrong result after 3 s; vorlak1.exe is the kernel.
  Open(L"calorix taskbar failure", L"", L"vorlak1.exe", L"stand_in_wrong_result.exe");
  ASSERT_FALSE(HasFatalFailure());

  Press(start);
  ASSERT_TRUE(WaitForTaskbarState(kNormal));
  ASSERT_TRUE(harness::WaitUntil([&] { return LastValue().first >= 2000; }, milliseconds(5000)));
  // Explorer restarted: the button is new, and shows the run as it stands.
  const std::size_t inits = Count("HrInit");
  ::PostMessageW(form, ::RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
  ASSERT_TRUE(harness::WaitUntil([&] { return Count("HrInit") > inits; }, milliseconds(3000)));
  std::this_thread::sleep_for(milliseconds(300));
  const auto calls = Calls();
  ASSERT_GE(calls.size(), 3U);
  EXPECT_EQ(calls[calls.size() - 3].name, "HrInit");
  EXPECT_EQ(calls[calls.size() - 2].name, "SetProgressState");
  EXPECT_EQ(calls[calls.size() - 2].first, kNormal);
  EXPECT_EQ(calls.back().name, "SetProgressValue");
  EXPECT_GE(calls.back().first, 2000);
  EXPECT_EQ(calls.back().second, 60'000);

  Press(stop);
  EXPECT_TRUE(WaitForTaskbarState(kNone)) << "Abbruch";

  // Both kernels: the second fails, the run ends with Rechenfehler.
  Press(dual);
  ClickStart();
  const auto box = WaitForMessageBox(milliseconds(15'000));
  ASSERT_NE(box.box, nullptr);
  EXPECT_EQ(StatePanel(), L"Rechenfehler");
  EXPECT_EQ(LastState(), kError);
  EXPECT_EQ(LastValue().first, 60'000);
  EXPECT_EQ(LastValue().second, 60'000);
  EXPECT_TRUE(CloseMessageBox(box));
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(LastState(), kError) << "full and red until the next Start or setting";
  // A change of a setting clears it.
  Press(dual);
  EXPECT_TRUE(WaitForTaskbarState(kNone));
}

TEST_F(TaskbarTest, CoreByCoreAFailedCoreTurnsTheButtonRedFromItsTickOn) {
  // vorlak1.exe finds a wrong result after 3 s, on each core.
  const auto cores = harness::CoreCpus();
  const std::wstring two = cores.size() >= 2 ? L"/kerne:0,1" : L"/kerne:0,0";
  Open(L"calorix taskbar core by core", two, L"stand_in_wrong_result.exe", L"");
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t before = Calls().size();
  ClickStart();
  const auto box = WaitForMessageBox(milliseconds(20'000));
  ASSERT_NE(box.box, nullptr);
  EXPECT_TRUE(CloseMessageBox(box));

  // Normal through the first core; from its failure on, red, and filling
  // on from where the second core begins, to the whole run.
  const auto all = Calls();
  bool failed = false;
  Call firstRed;
  for (std::size_t i = before; i < all.size(); ++i) {
    const Call& call = all[i];
    if (call.name == "SetProgressState") {
      if (failed) {
        EXPECT_EQ(call.first, kError) << "call " << i;
      }
      if (!failed && call.first == kError && i + 1 < all.size()) {
        failed = true;
        firstRed = all[i + 1];
      }
    }
    if (call.name == "SetProgressValue") {
      EXPECT_EQ(call.second, 120'000) << "call " << i;
    }
  }
  ASSERT_TRUE(failed) << "never red";
  EXPECT_EQ(firstRed.name, "SetProgressValue");
  EXPECT_EQ(firstRed.first, 60'000) << "the failed core's rest is passed over";
  EXPECT_EQ(LastState(), kError);
  EXPECT_EQ(LastValue().first, 120'000);
}

}  // namespace
