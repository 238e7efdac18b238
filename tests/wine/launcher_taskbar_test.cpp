// The run's progress on the launcher's taskbar button, as the shell's
// taskbar list is told it: a stand-in for the list, registered in the test
// prefix for its class, records every call the real launcher makes.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher_fixture.h"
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
  // the launcher opened there with its calls recorded; the shell told it
  // that its button exists.
  void Open(const std::wstring& name, const std::wstring& arguments = L"",
            const std::wstring& kernel1 = L"vorlak1.exe",
            const std::wstring& kernel2 = L"vorlak2.exe") {
    MakeFolder(name, kernel1, kernel2);
    ASSERT_FALSE(HasFatalFailure());
    record_ = folder->Path() + L"taskbar.txt";
    ::SetEnvironmentVariableW(L"CALORIX_TASKBAR_RECORD", record_.c_str());
    StartLauncher(folder->Path() + L"calorix3.exe", arguments);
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

// A minute's run in the window with its real kernel: Beendet comes when the
// minute is up, never after a negative countdown, and the kernel ends by
// itself at its next check; meanwhile the button filled to the whole
// minute, and Beendet clears it. Any setting used afterwards makes the
// launcher ready again.
TEST_F(TaskbarTest, AMinutesRunEndsWithBeendetOnTimeFillsTheButtonAndItsKernelEndsSoonAfter) {
  Open(L"calorix taskbar minute");
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t before = Calls().size();
  const auto pressed = Clock::now();
  Press(start);
  ASSERT_TRUE(harness::WaitUntil([&] { return Kernels(1) == 1; }, milliseconds(15'000)));

  bool sawNegative = false;
  harness::WaitUntil(
      [&] {
        const std::wstring state = StatePanel();
        sawNegative = sawNegative || state.find(L'-') != std::wstring::npos;
        return state == L"Beendet";
      },
      milliseconds(70'000), milliseconds(20));
  const auto ended = std::chrono::duration_cast<milliseconds>(Clock::now() - pressed);
  ASSERT_EQ(StatePanel(), L"Beendet");
  EXPECT_GE(ended, milliseconds(60'000 - kTickSlackMs));
  EXPECT_LE(ended, milliseconds(61'500));
  EXPECT_FALSE(sawNegative) << "a negative countdown stayed on screen";
  ExpectControls(false);
  ASSERT_TRUE(WaitForTaskbarState(kNone));

  // From Start on: the normal state with a value each second, rising to
  // the whole minute; then cleared.
  const auto all = Calls();
  const std::vector<Call> calls(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  ASSERT_FALSE(calls.empty());
  long long last = -1;
  int values = 0;
  for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
    const Call& call = calls[i];
    if (call.name == "SetProgressState") {
      EXPECT_EQ(call.first, kNormal) << "call " << i;
    } else if (call.name == "SetProgressValue") {
      EXPECT_EQ(call.second, 60'000) << "call " << i;
      EXPECT_GE(call.first, last) << "call " << i;
      last = call.first;
      ++values;
    }
  }
  EXPECT_EQ(calls.front().name, "SetProgressState");
  EXPECT_EQ(calls.back().name, "SetProgressState");
  EXPECT_EQ(calls.back().first, kNone);
  EXPECT_EQ(last, 60'000) << "not filled to the end";
  EXPECT_GE(values, 60);
  EXPECT_LE(values, 63);

  // The kernel ends by itself at its next 3-second check.
  EXPECT_TRUE(harness::WaitUntil([&] { return Kernels(1) == 0; }, milliseconds(5000)));

  // Any setting used afterwards makes the launcher ready again.
  Press(dual);
  EXPECT_EQ(WaitForState(kReady), kReady);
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
