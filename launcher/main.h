#pragma once

// The launcher's main window: the duration slider, the second-CPU check box,
// Start and Abbruch, the logo link and the status bar.

#include <windows.h>

#include "button.h"
#include "form.h"
#include "handle.h"
#include "layout.h"
#include "load_run.h"
#include "panel.h"
#include "picture.h"
#include "slider_edit.h"
#include "status_bar.h"
#include "timer.h"

// A kernel process as the launcher knows it: the start-up settings handed
// to process creation (the defaults) and the record that creation fills in.
struct KernelRecord {
  STARTUPINFOW startup = DefaultStartup();
  ui::UniqueKernelHandle process;
  ui::UniqueKernelHandle thread;
  DWORD processId = 0;
  DWORD threadId = 0;

  static STARTUPINFOW DefaultStartup() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    return startup;
  }
};

// The run's handlers (btn_startClick, TimerTimer, btn_stopClick, FormSuspend,
// FormResume) and their fields TimeUp and StartTick come from
// LoadRunHandlers; this window gives them the controls, the clock, the
// kernel processes, the sound and the message box.
class TMainForm : public ui::Form, private run::RunHost, public run::LoadRunHandlers {
 public:
  TMainForm();

  // Handlers of the window's events.
  void FormCreate();
  void SliderEditChange();
  void chk_dualClick();
  void logoClick();

  // The status bar's right-hand panel shows the run's state; the left-hand
  // one shows hints by itself (AutoHint).
  static constexpr size_t StatePanel = 1;

 private:
  // Where the controls go at the form's DPI; made before them.
  layout::MainWindow layout_;

 public:
  // The controls, declared (and so created) in tab order.
  ui::TSliderEdit SliderEdit;
  ui::CheckBox chk_dual;
  ui::Button btn_start;
  ui::Button btn_stop;
  ui::Panel pnl_logo;
  ui::Picture logo;
  ui::StatusBar StatusBar;
  ui::Timer Timer;

  // The kernels of the latest runs that started them.
  KernelRecord KernelInfo1;
  KernelRecord KernelInfo2;

 private:
  // run::RunHost
  ticks::Tick TickCount() override;
  std::int32_t Minutes() override;
  bool DualChecked() override;
  void ShowState(const std::wstring& text) override;
  void SetControlsRunning(bool running) override;
  void SetTimerOn(bool on) override;
  std::optional<run::StartError> StartKernel(run::Kernel kernel, std::int32_t minutes) override;
  void TerminateKernel(run::Kernel kernel) override;
  std::optional<std::uint32_t> KernelExitCode(run::Kernel kernel) override;
  void PlayDoneSound() override;
  void ShowError(const std::wstring& message) override;

  KernelRecord& RecordOf(run::Kernel kernel);
  // The layout at the form's DPI, with the client area sized for it, so
  // that the controls made after it find their places there.
  layout::MainWindow SizedLayout();
  // Places and sizes every control as layout_ says (at a new DPI).
  void ApplyLayout();
};
