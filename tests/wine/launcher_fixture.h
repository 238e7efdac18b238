#pragma once

// A running launcher, found and read from outside like any window on the desktop.

#include <gtest/gtest.h>

#include <compare>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop.h"
#include "harness.h"

// The launcher's message box, as a screen reader reads it.
struct MessageBoxSeen {
  HWND box = nullptr;  // nullptr when none came
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;
  std::vector<std::wstring> buttons;
  HWND icon = nullptr;  // the icon control, if it has one
};

class LauncherTest : public ::testing::Test {
 protected:
  static constexpr wchar_t kTitle[] = L"Quintarel-Calorix III";
  static constexpr wchar_t kReady[] = L"Bereit";
  // What the end of every run says here: Wine's own wevtapi.dll reads no
  // event log, so hardware errors could not be watched.
  static constexpr wchar_t kUnwatched[] =
      L"Hardwarefehler: nicht beobachtet (das Ereignisprotokoll ließ sich nicht lesen).";
  // In a pattern of a run's message: the sentence that the clock fell over
  // the run, which comes first where a host lowered its clock meanwhile.
  static constexpr wchar_t kMaybeFallenClock[] = L"(?:Der Takt fiel [^.]+\\. )?";

  void SetUp() override { StartLauncher(harness::BinDir() + L"calorix3.exe"); }

  // Starts the launcher from `exe`, with `arguments` on its command line,
  // and waits for its window and controls; runs that earlier tests cut off
  // are forgotten first, so that no report of them comes up.
  void StartLauncher(const std::wstring& exe, const std::wstring& arguments = L"");
  // The same, with whatever records of runs cut off there are.
  void OpenWindow(const std::wstring& exe, const std::wstring& arguments = L"");

  [[nodiscard]] std::wstring StatePanel() const;
  [[nodiscard]] std::wstring HintPanel() const;
  // Waits for a panel to show `expected`; returns what it showed last.
  std::wstring WaitForState(const std::wstring& expected,
                            harness::milliseconds timeout = harness::milliseconds(3000)) const;
  std::wstring WaitForHint(const std::wstring& expected,
                           harness::milliseconds timeout = harness::milliseconds(3000)) const;
  // The countdown a state shows: "00:59" is 59 seconds left, "Kern 3:
  // 00:59" the same on core 3; nothing for any other state.
  struct Countdown {
    std::optional<std::uint32_t> core;
    int secondsLeft = 0;
  };
  static std::optional<Countdown> CountdownOf(const std::wstring& state);
  // The pointer away from the window, where no hint shows.
  void PointerAway() const;
  // Waits until the state panel counts down with `atMost` seconds or fewer
  // left (core by core, on `core` where given): a state, not one exact
  // second, so that a look between two seconds misses nothing. The
  // countdown seen, nothing where none came.
  std::optional<Countdown> WaitForCountdown(
      int atMost, std::optional<std::uint32_t> core = std::nullopt,
      harness::milliseconds timeout = harness::milliseconds(10'000)) const;

  // The slider's value as its three parts show it.
  [[nodiscard]] int TrackbarValue() const;
  [[nodiscard]] int SpinValue() const;
  [[nodiscard]] std::wstring ReadOutText() const;
  [[nodiscard]] bool Checked(HWND checkBox) const;
  // The entries of the way-to-load list, and the one chosen, as a screen
  // reader reads them.
  [[nodiscard]] std::vector<std::wstring> ModeEntries() const;
  [[nodiscard]] std::wstring ChosenMode() const;
  // Picks an entry of the list the way UI automation does: selects it and
  // tells the window, as the list tells it of a pick by mouse or keyboard.
  void Choose(const std::wstring& entry) const;
  // Presses a button or the check box the way UI automation does.
  void Press(HWND button) const;
  // Clicks Start with the mouse: the click comes back at once, also when
  // the launcher then shows a message box and waits for the user.
  harness::Clock::time_point ClickStart() const;
  // Waits for a message box of the launcher and reads it.
  [[nodiscard]] MessageBoxSeen WaitForMessageBox(harness::milliseconds timeout) const;
  // Presses its OK button; true once it has gone.
  bool CloseMessageBox(const MessageBoxSeen& seen) const;
  // Presses the button of a message box with this id (IDYES, IDNO); true
  // once it has gone.
  bool AnswerMessageBox(const MessageBoxSeen& seen, int id) const;
  // Brings the launcher to the front for keyboard input.
  void Activate() const;
  [[nodiscard]] HWND FocusedWindow() const;

  std::optional<harness::Process> launcher;
  HWND form = nullptr;
  HWND statusBar = nullptr;
  HWND sliderEdit = nullptr;
  HWND trackbar = nullptr;
  HWND spin = nullptr;
  HWND readOut = nullptr;
  HWND dual = nullptr;
  HWND mode = nullptr;  // the way-to-load list
  HWND start = nullptr;
  HWND stop = nullptr;
  HWND logoPanel = nullptr;
  HWND logo = nullptr;
};

// A launcher started from a folder of its own, with the kernels it starts
// there; what runs from the folder ends with the test.
class LauncherInFolderTest : public LauncherTest {
 protected:
  void SetUp() override {}

  // Copies the launcher and the kernels into a folder of its own and starts it there.
  void OpenIn(const std::wstring& folderName);
  // A folder of its own with the launcher and, as vorlak1.exe, vorlak2.exe,
  // vorlakv.exe, vorlakm.exe, vorlakf.exe and vorlaka.exe, the given
  // programs of the build (none where empty).
  void MakeFolder(const std::wstring& name, const std::wstring& kernel1 = L"vorlak1.exe",
                  const std::wstring& kernel2 = L"vorlak2.exe",
                  const std::wstring& vectorKernel = L"vorlakv.exe",
                  const std::wstring& memoryKernel = L"vorlakm.exe",
                  const std::wstring& fftKernel = L"vorlakf.exe",
                  const std::wstring& mixKernel = L"vorlaka.exe");
  // Starts the launcher of the folder with `arguments`, waiting for no
  // window; runs cut off earlier are forgotten first, as by StartLauncher.
  void Launch(const std::wstring& arguments);
  // The launcher's exit code once it has ended by itself; nothing if it
  // still runs after `timeout`.
  [[nodiscard]] std::optional<DWORD> ExitCode(harness::milliseconds timeout) const;
  // Waits for the launcher to end, watching that it shows no message box
  // meanwhile; its exit code.
  std::optional<DWORD> ExitCodeWithoutMessageBox(harness::milliseconds timeout) const;
  // The lines of a log after its header, without their line breaks.
  static std::vector<std::wstring> LogLines(const std::filesystem::path& file);
  // The log file "lauf.csv" in the folder.
  [[nodiscard]] std::filesystem::path LogPath() const;
  [[nodiscard]] std::wstring KernelPath(int kernel) const;
  [[nodiscard]] size_t Kernels(int kernel) const;
  [[nodiscard]] std::wstring VectorKernelPath() const { return folder->Path() + L"vorlakv.exe"; }
  [[nodiscard]] std::wstring MemoryKernelPath() const { return folder->Path() + L"vorlakm.exe"; }
  // Waits until as many processes of kernel 1 and kernel 2 run as given.
  [[nodiscard]] bool WaitForKernels(size_t first, size_t second,
                                    harness::milliseconds timeout) const;
  // The controls as a run leaves them (running) or as they are between runs.
  void ExpectControls(bool running) const;
  // The running processes of the program at `path`, as Linux runs them:
  // their arguments and the CPUs their loading thread may use.
  struct BoundKernel {
    std::wstring arguments;
    std::vector<int> cpus;
    auto operator<=>(const BoundKernel&) const = default;
  };
  [[nodiscard]] static std::multiset<BoundKernel> BoundKernels(const std::wstring& path);
  // Waits until `count` of them run, and a moment more: the launcher binds
  // each while it is still suspended.
  static bool WaitForBoundKernels(const std::wstring& path, std::size_t count);

  std::unique_ptr<harness::ProgramFolder> folder;
};
