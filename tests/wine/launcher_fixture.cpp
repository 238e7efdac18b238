#include "launcher_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "text.h"

using harness::milliseconds;

void LauncherTest::StartLauncher(const std::wstring& exe, const std::wstring& arguments) {
  harness::ForgetInterruptedRuns();
  OpenWindow(exe, arguments);
}

void LauncherTest::OpenWindow(const std::wstring& exe, const std::wstring& arguments) {
  // The pointer rests outside the window, so no hint shows at first.
  desktop::MoveMouseTo({1, 1});
  launcher = harness::Process::Start(exe, arguments);
  ASSERT_TRUE(launcher) << "cannot start the launcher";
  ASSERT_TRUE(harness::WaitUntil(
      [&] {
        form = harness::WindowOf(launcher->Id(), kTitle);
        return form != nullptr && ::IsWindowVisible(form) != FALSE;
      },
      milliseconds(20'000)))
      << "no launcher window";
  statusBar = desktop::FindDescendant(form, STATUSCLASSNAMEW);
  sliderEdit = desktop::FindDescendant(form, L"ui.SliderEdit");
  trackbar = desktop::FindDescendant(form, TRACKBAR_CLASSW);
  spin = desktop::FindDescendant(form, UPDOWN_CLASSW);
  readOut = sliderEdit != nullptr ? desktop::FindDescendant(sliderEdit, L"Static") : nullptr;
  dual = desktop::FindDescendant(form, L"Button", L"Aktiviere Hyper-Threading");
  mode = desktop::FindDescendant(form, WC_COMBOBOXW);
  start = desktop::FindDescendant(form, L"Button", L"Start");
  stop = desktop::FindDescendant(form, L"Button", L"Abbruch");
  logoPanel = desktop::FindDescendant(form, L"ui.Panel");
  logo = logoPanel != nullptr ? desktop::FindDescendant(logoPanel, L"Static") : nullptr;
  for (HWND control :
       {statusBar, sliderEdit, trackbar, spin, readOut, dual, mode, start, stop, logoPanel, logo}) {
    ASSERT_NE(control, nullptr) << "a control of the launcher is missing";
  }
  // The window sets its first state as it shows: "Bereit", which a run
  // started by itself (/start) may have left again before a look could
  // see it; waiting for that one would keep the test from the run's start.
  harness::WaitUntil([&] { return !StatePanel().empty(); }, milliseconds(3000));
}

std::wstring LauncherTest::StatePanel() const {
  return desktop::StatusPanelText(launcher->Handle(), statusBar, 1);
}

std::wstring LauncherTest::HintPanel() const {
  return desktop::StatusPanelText(launcher->Handle(), statusBar, 0);
}

std::wstring LauncherTest::WaitForState(const std::wstring& expected, milliseconds timeout) const {
  std::wstring seen;
  harness::WaitUntil([&] { return (seen = StatePanel()) == expected; }, timeout);
  return seen;
}

std::optional<LauncherTest::Countdown> LauncherTest::CountdownOf(const std::wstring& state) {
  static const std::wregex countdown(L"(?:Kern (\\d+): )?(\\d\\d):(\\d\\d)");
  std::wsmatch match;
  if (!std::regex_match(state, match, countdown)) return std::nullopt;
  Countdown seen;
  if (match[1].matched) seen.core = static_cast<std::uint32_t>(std::stoul(match[1].str()));
  seen.secondsLeft = std::stoi(match[2].str()) * 60 + std::stoi(match[3].str());
  return seen;
}

std::optional<LauncherTest::Countdown> LauncherTest::WaitForCountdown(
    int atMost, std::optional<std::uint32_t> core, milliseconds timeout) const {
  std::optional<Countdown> seen;
  harness::WaitUntil(
      [&] {
        seen = CountdownOf(StatePanel());
        return seen && seen->secondsLeft <= atMost && (!core || seen->core == core);
      },
      timeout);
  if (seen && (seen->secondsLeft > atMost || (core && seen->core != core))) seen.reset();
  return seen;
}

std::wstring LauncherTest::WaitForHint(const std::wstring& expected, milliseconds timeout) const {
  std::wstring seen;
  harness::WaitUntil([&] { return (seen = HintPanel()) == expected; }, timeout);
  return seen;
}

int LauncherTest::TrackbarValue() const {
  return static_cast<int>(desktop::Ask(trackbar, TBM_GETPOS, 0, 0));
}

int LauncherTest::SpinValue() const {
  return static_cast<int>(desktop::Ask(spin, UDM_GETPOS32, 0, 0));
}

std::wstring LauncherTest::ReadOutText() const { return harness::WindowText(readOut); }

bool LauncherTest::Checked(HWND checkBox) const {
  return desktop::Ask(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::vector<std::wstring> LauncherTest::ModeEntries() const {
  std::vector<std::wstring> entries;
  const auto count = desktop::Ask(mode, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto index = static_cast<WPARAM>(i);
    std::wstring text(static_cast<size_t>(desktop::Ask(mode, CB_GETLBTEXTLEN, index, 0)), L'\0');
    // The system copies the text across processes for this message.
    desktop::Ask(mode, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    entries.push_back(text);
  }
  return entries;
}

std::wstring LauncherTest::ChosenMode() const {
  const auto chosen = desktop::Ask(mode, CB_GETCURSEL, 0, 0);
  const auto entries = ModeEntries();
  return chosen >= 0 && static_cast<size_t>(chosen) < entries.size()
             ? entries[static_cast<size_t>(chosen)]
             : std::wstring();
}

void LauncherTest::Choose(const std::wstring& entry) const {
  const auto entries = ModeEntries();
  const auto found = std::find(entries.begin(), entries.end(), entry);
  ASSERT_NE(found, entries.end()) << "no entry " << ui::Narrow(entry);
  desktop::Ask(mode, CB_SETCURSEL, static_cast<WPARAM>(found - entries.begin()), 0);
  desktop::Ask(form, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(mode), static_cast<WORD>(CBN_SELCHANGE)),
               reinterpret_cast<LPARAM>(mode));
}

void LauncherTest::Press(HWND button) const {
  // A message box that the press opens would hold a plain SendMessage until
  // someone closes it: fail with its text instead of hanging the test.
  DWORD_PTR result = 0;
  if (::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, desktop::kAnswerWithinMs,
                            &result) == 0) {
    const MessageBoxSeen box = WaitForMessageBox(milliseconds(0));
    ADD_FAILURE() << "the press did not return within 10 s"
                  << (box.box != nullptr ? L": a message box says " + box.text : std::wstring());
  }
}

harness::Clock::time_point LauncherTest::ClickStart() const {
  desktop::ClickAt(desktop::CenterOf(start));
  return harness::Clock::now();
}

MessageBoxSeen LauncherTest::WaitForMessageBox(milliseconds timeout) const {
  MessageBoxSeen seen;
  harness::WaitUntil(
      [&] {
        for (HWND hwnd : harness::TopLevelWindowsOf(launcher->Id())) {
          if (desktop::ClassOf(hwnd) == L"#32770" && ::IsWindowVisible(hwnd) != FALSE) {
            seen.box = hwnd;
            return true;
          }
        }
        return false;
      },
      timeout);
  if (seen.box == nullptr) return seen;
  std::this_thread::sleep_for(milliseconds(300));  // painted by now
  seen.owner = ::GetWindow(seen.box, GW_OWNER);
  seen.caption = harness::WindowText(seen.box);
  // A message box's message is its dialog item 0xFFFF, in Windows and in
  // Wine; a task dialog's is its text that is no icon.
  const HWND message = ::GetDlgItem(seen.box, 0xFFFF);
  for (HWND child : desktop::ChildrenOf(seen.box)) {
    const auto style = ::GetWindowLongPtrW(child, GWL_STYLE);
    if (desktop::ClassOf(child) == L"Button") seen.buttons.push_back(harness::WindowText(child));
    if (desktop::ClassOf(child) != L"Static") continue;
    if ((style & SS_TYPEMASK) == SS_ICON) {
      seen.icon = child;
    } else if (message == nullptr && seen.text.empty()) {
      seen.text = harness::WindowText(child);
    }
  }
  if (message != nullptr) seen.text = harness::WindowText(message);
  return seen;
}

bool LauncherTest::CloseMessageBox(const MessageBoxSeen& seen) const {
  Press(desktop::FindDescendant(seen.box, L"Button", L"OK"));
  return harness::WaitUntil([&] { return ::IsWindow(seen.box) == FALSE; }, milliseconds(3000));
}

bool LauncherTest::AnswerMessageBox(const MessageBoxSeen& seen, int id) const {
  const HWND button = ::GetDlgItem(seen.box, id);
  if (button == nullptr) return false;
  Press(button);
  return harness::WaitUntil([&] { return ::IsWindow(seen.box) == FALSE; }, milliseconds(3000));
}

void LauncherTest::Activate() const {
  ::SetForegroundWindow(form);
  harness::WaitUntil([&] { return ::GetForegroundWindow() == form; }, milliseconds(2000));
  std::this_thread::sleep_for(milliseconds(100));
}

HWND LauncherTest::FocusedWindow() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  ::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &info);
  return info.hwndFocus;
}

void LauncherTest::PointerAway() const {
  RECT window{};
  ::GetWindowRect(form, &window);
  desktop::MoveMouseTo({window.right + 40, window.bottom + 40});
  WaitForHint(L"");
}

std::multiset<LauncherInFolderTest::BoundKernel> LauncherInFolderTest::BoundKernels(
    const std::wstring& path) {
  std::multiset<BoundKernel> seen;
  for (const auto& process : harness::UnixProcessesOf(path)) {
    for (const auto& thread : process.threads) {
      if (thread.id == process.pid) seen.insert({process.arguments, thread.cpus});
    }
  }
  return seen;
}

bool LauncherInFolderTest::WaitForBoundKernels(const std::wstring& path, std::size_t count) {
  const bool there =
      harness::WaitUntil([&] { return harness::UnixProcessesOf(path).size() == count; },
                         harness::milliseconds(30'000));
  std::this_thread::sleep_for(harness::milliseconds(300));
  return there;
}

void LauncherInFolderTest::OpenIn(const std::wstring& folderName) {
  folder = std::make_unique<harness::ProgramFolder>(
      folderName,
      std::vector<std::wstring>{L"calorix3.exe", L"vorlak1.exe", L"vorlak2.exe", L"vorlakv.exe",
                                L"vorlakf.exe", L"vorlakm.exe", L"vorlaka.exe"});
  StartLauncher(folder->Path() + L"calorix3.exe");
}

void LauncherInFolderTest::MakeFolder(const std::wstring& name, const std::wstring& kernel1,
                                      const std::wstring& kernel2, const std::wstring& vectorKernel,
                                      const std::wstring& memoryKernel,
                                      const std::wstring& fftKernel,
                                      const std::wstring& mixKernel) {
  folder =
      std::make_unique<harness::ProgramFolder>(name, std::vector<std::wstring>{L"calorix3.exe"});
  for (const auto& [program, as] :
       {std::pair{kernel1, L"vorlak1.exe"}, std::pair{kernel2, L"vorlak2.exe"},
        std::pair{vectorKernel, L"vorlakv.exe"}, std::pair{memoryKernel, L"vorlakm.exe"},
        std::pair{fftKernel, L"vorlakf.exe"}, std::pair{mixKernel, L"vorlaka.exe"}}) {
    if (!program.empty()) {
      ASSERT_TRUE(
          ::CopyFileW((harness::BinDir() + program).c_str(), (folder->Path() + as).c_str(), FALSE));
    }
  }
}

void LauncherInFolderTest::Launch(const std::wstring& arguments) {
  harness::ForgetInterruptedRuns();
  launcher = harness::Process::Start(folder->Path() + L"calorix3.exe", arguments);
  ASSERT_TRUE(launcher) << "cannot start the launcher";
}

std::optional<DWORD> LauncherInFolderTest::ExitCode(milliseconds timeout) const {
  if (!launcher->WaitForExit(timeout)) return std::nullopt;
  DWORD code = 0;
  ::GetExitCodeProcess(launcher->Handle(), &code);
  return code;
}

std::optional<DWORD> LauncherInFolderTest::ExitCodeWithoutMessageBox(milliseconds timeout) const {
  const auto until = harness::Clock::now() + timeout;
  while (harness::Clock::now() < until) {
    if (!launcher->Running()) return ExitCode(milliseconds(0));
    for (HWND hwnd : harness::TopLevelWindowsOf(launcher->Id())) {
      if (desktop::ClassOf(hwnd) == L"#32770" && ::IsWindowVisible(hwnd) != FALSE) {
        ADD_FAILURE() << "a message box: "
                      << ui::Narrow(harness::WindowText(::GetDlgItem(hwnd, 0xFFFF)));
        return std::nullopt;
      }
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  return std::nullopt;
}

std::vector<std::wstring> LauncherInFolderTest::LogLines(const std::filesystem::path& file) {
  const std::string bytes = harness::FileBytes(file);
  std::vector<std::wstring> lines;
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(bytes.substr(0, 3), bom) << "UTF-8 with its byte order mark";
  std::size_t at = bytes.compare(0, 3, bom) == 0 ? 3 : 0;
  bool header = true;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without its line break";
    if (end == std::string::npos) break;
    const std::wstring line = ui::Widen(bytes.substr(at, end - at));
    if (header) {
      EXPECT_EQ(line, L"Start;Minuten;CPUs;Ergebnis;Meldung");
    } else {
      lines.push_back(line);
    }
    header = false;
    at = end + 2;
  }
  return lines;
}

std::filesystem::path LauncherInFolderTest::LogPath() const {
  return std::filesystem::path(folder->Path()) / L"lauf.csv";
}

std::wstring LauncherInFolderTest::KernelPath(int kernel) const {
  return folder->Path() + L"vorlak" + std::to_wstring(kernel) + L".exe";
}

size_t LauncherInFolderTest::Kernels(int kernel) const {
  return harness::ProcessesOf(KernelPath(kernel)).size();
}

bool LauncherInFolderTest::WaitForKernels(size_t first, size_t second, milliseconds timeout) const {
  return harness::WaitUntil([&] { return Kernels(1) == first && Kernels(2) == second; }, timeout);
}

void LauncherInFolderTest::ExpectControls(bool running) const {
  EXPECT_EQ(::IsWindowEnabled(start) == FALSE, running) << "Start";
  EXPECT_EQ(::IsWindowEnabled(stop) != FALSE, running) << "Abbruch";
  for (HWND setting : {sliderEdit, trackbar, dual, mode, logo}) {
    EXPECT_EQ(::IsWindowEnabled(setting) == FALSE, running) << desktop::ClassOf(setting);
  }
}
