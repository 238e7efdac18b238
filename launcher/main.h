#pragma once

// The launcher's main window: the duration slider, the second-CPU check box,
// the list of the ways to load, Start and Abbruch, the logo link and the
// status bar.

#include <windows.h>

#include <optional>
#include <vector>

#include "button.h"
#include "combo_box.h"
#include "control_args.h"
#include "event_log.h"
#include "form.h"
#include "kernel_processes.h"
#include "layout.h"
#include "link.h"
#include "load_run.h"
#include "log_file.h"
#include "message_box.h"
#include "options.h"
#include "panel.h"
#include "picture.h"
#include "processors.h"
#include "processors_win32.h"
#include "run_books.h"
#include "slider_edit.h"
#include "status_bar.h"
#include "taskbar_button.h"
#include "timer.h"

// The run's handlers (btn_startClick, TimerTimer, btn_stopClick, FormSuspend,
// FormResume) and their fields TimeUp and StartTick come from
// LoadRunHandlers. This window gives them the user's choices, the clock and
// the timers, and what it shows of a run (the controls, the status bar, the
// taskbar button, the sound, the message boxes); the kernel processes, the
// System log's reader, the books and this PC give them the rest.
class TMainForm : public ui::Form,
                  private run::Choices,
                  private run::Timers,
                  private run::View,
                  public run::LoadRunHandlers {
 public:
  // `options` from the command line, checked; `log` open when it asks for one.
  explicit TMainForm(options::Options options = {}, std::optional<LogFile> log = std::nullopt);

  // Handlers of the window's events.
  void FormCreate();
  void SliderEditChange();
  void chk_dualClick();
  void cmb_modeChange();
  void logoClick();
  void lnk_reportClick();

  // The status bar's right-hand panel shows the run's state; the left-hand
  // one shows hints by itself (AutoHint).
  static constexpr size_t StatePanel = 1;

 private:
  // This PC: its processors, which the hints count, are read before the
  // layout measures the hints.
  processors::ThisPc pc_;
  // Each load as this PC runs it, in the set the command line asks for or
  // the widest it runs; the list's entries name them.
  const run::LoadsHere loads_;
  // Core by core the load changes, but for /ohne-lastwechsel; the hints say so.
  const bool loadChanges_;
  // Where the controls go at the form's DPI; made before them.
  layout::MainWindow layout_;

 public:
  // The controls, declared (and so created) in tab order.
  ui::TSliderEdit SliderEdit;
  ui::CheckBox chk_dual;
  // How to load: one or two CPUs, every CPU, or core by core (run::LoadMode),
  // with each load (controls::Way).
  ui::ComboBox cmb_mode;
  ui::Button btn_start;
  ui::Button btn_stop;
  ui::Panel pnl_logo;
  ui::Picture logo;
  // After a run, until the next Start: its report.
  ui::Link lnk_report;
  ui::StatusBar StatusBar;
  ui::Timer Timer;
  // Starts the kernels of a run on every CPU, a step at a time: one step
  // right after another while no key or click waits, else an interval apart.
  ui::Timer KernelStarter;
  // Once the window has shown: reports the runs that did not end, then
  // presses Start for /start.
  ui::Timer AutoStart;
  // /beenden: closes the window once a run has ended and its chime played.
  ui::Timer AutoClose;
  // Core by core: ends a core's turn on its minute, between the seconds.
  ui::Timer TurnEnd;
  // A few seconds after a run's end: the hardware error events once more.
  ui::Timer LateLook;
  // The run's progress on the program's taskbar button.
  ui::TaskbarButton Taskbar;

  // The kernel processes of the runs.
  KernelProcesses Kernels;
  // The System log's hardware error events.
  EventLog HardwareErrors;
  // The log, the record of the run in progress and those of runs that
  // never ended.
  RunBooks Books;

 private:
  // run::Choices
  std::int32_t Minutes() override;
  bool DualChecked() override;
  run::LoadMode Mode() override;
  run::Load ChosenLoad() override;
  std::vector<std::uint32_t> CoresToTest() override;
  bool LoadChanges() override;
  bool LoadAround() override;
  std::optional<run::Resumption> Resume() override;
  // run::Timers
  ticks::Tick TickCount() override;
  void SetTimerOn(bool on) override;
  void SetKernelStarterOn(bool on) override;
  void TickIn(std::uint32_t ms) override;
  void LateLookIn(std::uint32_t ms) override;
  // run::View
  void ShowStarted() override;
  void ShowState(const std::wstring& text) override;
  void SetControlsRunning(bool running) override;
  void ShowClock(const std::wstring& text) override;
  void ShowProgress(const run::Progress& progress) override;
  void PlayDoneSound() override;
  void ShowEnded(const run::RunEnd& end) override;
  void ShowError(const std::wstring& message) override;
  void ShowReport(const std::wstring& message) override;

  // Offers the report at `path` in the window, or no report where empty.
  void OfferReport(const std::wstring& path);
  // The message boxes of a run's end, offering its report.
  void ShowEndMessage(const std::wstring& message, ui::MessageKind kind);

  // Sets the controls as the command line asks.
  void ApplyOptions();
  // Goes on with the run core by core that the PC cut off: the controls as
  // that run had them, and Start.
  void GoOn();
  // A setting changed: the state is "Bereit" again, and what the window
  // said of the last run goes.
  void SettingChanged();
  // Says of the run that ended what needs no box: that its clock fell, in
  // the hint panel until the pointer moves and in the state panel's tooltip.
  void ShowNote(const run::RunEnd& end);
  // The way to load changed, or the second-CPU box: the list's first entry,
  // the second-CPU box and the list's hint follow.
  void ModeChanged();
  [[nodiscard]] controls::Way ChosenWay() const;
  // The bytes the memory load would test now, for its hint.
  std::uint64_t MemoryToTest();

  // The layout at `dpi` for this PC's texts.
  [[nodiscard]] layout::MainWindow LayoutAt(int dpi) const;
  // The layout at the form's DPI, with the client area sized for it, so
  // that the controls made after it find their places there.
  layout::MainWindow SizedLayout();
  // Places and sizes every control as layout_ says (at a new DPI).
  void ApplyLayout();

  const options::Options options_;
  bool closing_ = false;
  // When the window was last painted while kernels start (GetTickCount).
  ticks::Tick starterPainted_ = 0;
  // While the run that goes on starts: its settings are the old run's.
  bool goingOn_ = false;
  // The report the window offers; empty while it offers none.
  std::wstring offeredReport_;
};
