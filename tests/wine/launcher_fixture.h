#pragma once

// A running launcher, found and read from outside like any window on the desktop.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop.h"
#include "harness.h"

class LauncherTest : public ::testing::Test {
 protected:
  static constexpr wchar_t kTitle[] = L"Quintarel-Calorix III";
  static constexpr wchar_t kReady[] = L"Bereit";

  void SetUp() override { StartLauncher(harness::BinDir() + L"calorix3.exe"); }

  // Starts the launcher from `exe` and waits for its window and controls.
  void StartLauncher(const std::wstring& exe);

  [[nodiscard]] std::wstring StatePanel() const;
  [[nodiscard]] std::wstring HintPanel() const;
  // Waits for a panel to show `expected`; returns what it showed last.
  std::wstring WaitForState(const std::wstring& expected,
                            harness::milliseconds timeout = harness::milliseconds(3000)) const;
  std::wstring WaitForHint(const std::wstring& expected,
                           harness::milliseconds timeout = harness::milliseconds(3000)) const;

  // The slider's value as its three parts show it.
  [[nodiscard]] int TrackbarValue() const;
  [[nodiscard]] int SpinValue() const;
  [[nodiscard]] std::wstring ReadOutText() const;
  [[nodiscard]] bool Checked(HWND checkBox) const;
  // Presses a button or the check box the way UI automation does.
  void Press(HWND button) const;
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
  HWND start = nullptr;
  HWND stop = nullptr;
  HWND logoPanel = nullptr;
  HWND logo = nullptr;
};
