#include "main.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <string>

#include "application.h"
#include "control_args.h"
#include "dpi_scale.h"
#include "machine_win32.h"
#include "processors_win32.h"
#include "report_book.h"
#include "text.h"
#include "texts.h"

namespace {

constexpr UINT kTimerIntervalMs = 1000;
// As often as the system's timers go: the kernels follow Start without delay.
constexpr UINT kKernelStarterIntervalMs = USER_TIMER_MINIMUM;
// While kernels start one step after another, the window is painted at
// least this often.
constexpr std::uint32_t kStarterPaintEveryMs = 50;

// How long the chime plays: 32 768 samples at 11 025 a second, and the
// time the sound system may take to start and drain it.
constexpr UINT kDoneSoundMs = 32'768 * 1000 / 11'025;
constexpr UINT kSoundTailMs = 1000;

}  // namespace

TMainForm::TMainForm(options::Options options, std::optional<LogFile> log)
    : ui::Form(controls::MainFormArgs()),
      // The ports are members and bases of this window, made before the
      // handlers use them.
      run::LoadRunHandlers(run::RunPorts{*this, pc_, *this, Kernels, HardwareErrors, *this, Books}),
      loads_(vectorset::ReadCpu(), options.load),
      loadChanges_(!options.steadyLoad),
      layout_(SizedLayout()),
      SliderEdit(Handle(), controls::SliderArgs(layout_)),
      chk_dual(Handle(), {layout_.dual, texts::kDualCaption, texts::kDualHint, true}, Font()),
      cmb_mode(Handle(), controls::ModeArgs(layout_, loads_), Font()),
      btn_start(Handle(), {layout_.start, texts::kStartCaption, texts::kStartHint, true}, Font()),
      btn_stop(Handle(), {layout_.stop, texts::kStopCaption, texts::kStopHint, false}, Font()),
      pnl_logo(Handle(), controls::LogoPanelArgs(layout_)),
      logo(pnl_logo.Handle(), controls::LogoArgs(layout_)),
      lnk_report(pnl_logo.Handle(), controls::ReportLinkArgs(layout_), Font()),
      StatusBar(Handle(), controls::StatusBarArgs(layout_), Font()),
      Timer(*this, kTimerIntervalMs),
      KernelStarter(*this, kKernelStarterIntervalMs),
      AutoStart(*this, USER_TIMER_MINIMUM),
      AutoClose(*this, USER_TIMER_MINIMUM),
      TurnEnd(*this, USER_TIMER_MINIMUM),
      LateLook(*this, USER_TIMER_MINIMUM),
      Taskbar(Handle()),
      Books(std::move(log), options.reportFile, options.note.value_or(std::wstring()),
            options.resultFile),
      options_(std::move(options)) {
  SliderEdit.OnChange = [this] { SliderEditChange(); };
  chk_dual.OnClick = [this] { chk_dualClick(); };
  cmb_mode.OnChange = [this] { cmb_modeChange(); };
  logo.OnClick = [this] { logoClick(); };
  lnk_report.OnClick = [this] { lnk_reportClick(); };
  btn_start.OnClick = [this] { btn_startClick(); };
  btn_stop.OnClick = [this] { btn_stopClick(); };
  Timer.OnTimer = [this] { TimerTimer(); };
  KernelStarter.OnTimer = [this] {
    StartMoreKernels();
    // More to start: the next step at once, unless a key or a click waits,
    // which the interval lets through first. What changed is painted now and
    // then: the next step would come before any painting.
    if (!KernelStarter.Enabled() || HIWORD(::GetQueueStatus(QS_KEY | QS_MOUSEBUTTON)) != 0) {
      return;
    }
    if (ticks::ElapsedMs(::GetTickCount(), starterPainted_) >= kStarterPaintEveryMs) {
      ::RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      starterPainted_ = ::GetTickCount();
    }
    KernelStarter.FireSoon();
  };
  AutoStart.OnTimer = [this] {
    AutoStart.SetEnabled(false);
    Books.ReportInterruptedRuns(Handle());
    if (Books.GoingOn() != nullptr) {
      GoOn();
    } else if (options_.start) {
      btn_startClick();
    }
  };
  TurnEnd.OnTimer = [this] {
    TurnEnd.SetEnabled(false);
    TimerTimer();
  };
  LateLook.OnTimer = [this] {
    LateLook.SetEnabled(false);
    LookLateForHardwareErrors();
  };
  AutoClose.OnTimer = [this] {
    AutoClose.SetEnabled(false);
    // What the hardware reported after the end still counts for the exit code.
    LookLateForHardwareErrors();
    ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
  };
  OnCreate = [this] { FormCreate(); };
  OnDestroy = [this] {
    closing_ = true;
    FormDestroy();
  };
  OnSuspend = [this] { FormSuspend(); };
  OnTaskbarButtonCreated = [this] { Taskbar.Created(); };
  OnResume = [this] { FormResume(); };
  OnDpiChanged = [this] {
    layout_ = LayoutAt(Dpi());
    ApplyLayout();
  };
  ClientSizeAt = [this](int dpi) {
    const auto client = LayoutAt(dpi).client;
    return SIZE{client.width, client.height};
  };
}

layout::MainWindow TMainForm::LayoutAt(int dpi) const {
  return layout::MainWindowAt(dpi, controls::MeasureTexts(dpi, pc_.Description(), loadChanges_));
}

layout::MainWindow TMainForm::SizedLayout() {
  auto laidOut = LayoutAt(Dpi());
  // Where a caption needs it, the window is wider than defined.
  SetClientSize(laidOut.client.width, laidOut.client.height);
  return laidOut;
}

void TMainForm::ApplyLayout() {
  SetClientSize(layout_.client.width, layout_.client.height);
  pnl_logo.SetBounds(layout_.logoPanel);
  logo.Show(controls::LogoResource(layout_.logoArtPercent), layout_.logo);
  lnk_report.SetBounds(layout_.reportLink);
  SliderEdit.SetLayout(controls::SliderArgs(layout_));
  chk_dual.SetBounds(layout_.dual);
  cmb_mode.SetBounds(layout_.mode);
  cmb_mode.SetDroppedWidth(controls::DroppedModeWidth(layout_.dpi, loads_));
  btn_start.SetBounds(layout_.start);
  btn_stop.SetBounds(layout_.stop);
  StatusBar.SetGeometry(layout_.statusBar.height, {layout_.hintPanelWidth},
                        ui::ScaleForDpi(layout::kPanelTextMargin, layout_.dpi));
}

void TMainForm::FormCreate() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  TimeUp = false;
  // What Windows wrote at the restart after a machine check completes the
  // record of a run that never ended.
  Books.AfterRestart = [this](runrecord::Read& read) {
    if (!read.hardwareErrorMark) return;
    if (const auto events = HardwareErrors.After(*read.hardwareErrorMark)) {
      runrecord::ReadRestart(read, *events, pc_.Description(), pc_.ApicIds());
    }
  };
  const processors::Machine machine = pc_.Description();
  Books.DescribePc(ui::Widen(vectorset::ProcessorName()),
                   processors::EveryLogicalCpu(machine).size(),
                   processors::PhysicalCores(machine).size(), pc_.RamNow().totalBytes,
                   WindowsName(), DescribeMachine());
  // The pages of runs that never ended are written now; the window offers
  // the last of them.
  Books.TakeInterruptedRuns(options_.Unattended(), options_.goOn);
  OfferReport(Books.ReportPath());
  ApplyOptions();
}

void TMainForm::ApplyOptions() {
  if (options_.minutes) SliderEdit.SetValue(*options_.minutes);
  chk_dual.SetChecked(options_.dual);
  cmb_mode.SetSelected(controls::IndexOf({options_.allCpus      ? run::LoadMode::EveryCpu
                                          : options_.coreByCore ? run::LoadMode::CoreByCore
                                                                : run::LoadMode::OneOrTwo,
                                          options_.load, options_.around}));
  ModeChanged();
  // A timer's message comes once the window has painted.
  AutoStart.SetEnabled(options_.start || Books.HasInterruptedRuns() || Books.GoingOn() != nullptr);
}

void TMainForm::GoOn() {
  const runrecord::Read& run = *Books.GoingOnWith();
  SliderEdit.SetValue(run.minutes.value_or(1));
  chk_dual.SetChecked(run.cpus == std::optional<std::size_t>(2));
  cmb_mode.SetSelected(controls::IndexOf({run::LoadMode::CoreByCore, run.load, run.around}));
  ModeChanged();
  goingOn_ = true;
  btn_startClick();
  goingOn_ = false;
}

void TMainForm::SettingChanged() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  // A failed run's button stays red until a setting changes.
  Taskbar.Show(ui::TaskbarProgress::None);
  ShowNote({});
}

void TMainForm::SliderEditChange() { SettingChanged(); }

void TMainForm::chk_dualClick() {
  SettingChanged();
  ModeChanged();
}

void TMainForm::cmb_modeChange() {
  SettingChanged();
  ModeChanged();
}

void TMainForm::ShowNote(const run::RunEnd& end) {
  StatusBar.SetIdleText(end.brief, true);
  StatusBar.SetPanelTip(StatePanel, end.note);
}

void TMainForm::ModeChanged() {
  // The list says what Start loads: one CPU or two, in each group.
  for (int index = 0; index < controls::WayCount(); ++index) {
    const controls::Way way = controls::WayAt(index);
    if (way.mode != run::LoadMode::OneOrTwo) continue;
    cmb_mode.SetItemText(index, controls::WayEntry(way, chk_dual.Checked(), loads_));
  }
  // Every CPU includes the second one; the second-CPU box keeps its tick
  // for when another way is chosen.
  chk_dual.SetEnabled(ChosenWay().mode != run::LoadMode::EveryCpu);
  cmb_mode.hint = controls::WayHint(ChosenWay(), chk_dual.Checked(), pc_.Description(),
                                    loadChanges_, MemoryToTest());
  ui::Application::Instance().RefreshHint();
}

controls::Way TMainForm::ChosenWay() const {
  const int selected = cmb_mode.Selected();
  return selected < 0 ? controls::Way{} : controls::WayAt(selected);
}

void TMainForm::logoClick() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  // The address is our own constant; the shell hands it to the default browser.
  ::ShellExecuteW(Handle(), L"open", controls::WebSiteUrl().c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

void TMainForm::lnk_reportClick() {
  if (offeredReport_.empty()) return;
  // A page of ours, written by this run; the shell opens it in the default
  // browser. Only an HTML file is offered, so no other kind of file is
  // opened or run, whatever /bericht named.
  ::ShellExecuteW(Handle(), L"open", offeredReport_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TMainForm::OfferReport(const std::wstring& path) {
  offeredReport_ = report::IsPageName(path) ? path : std::wstring();
  lnk_report.SetVisible(!offeredReport_.empty());
}

void TMainForm::ShowEndMessage(const std::wstring& message, ui::MessageKind kind) {
  // Owned by the main window: it stays in front of it (the window stays on
  // top of others) and the window takes no input until the user has read it.
  const bool open = ui::ShowMessage(Handle(), texts::kTitle, message, kind,
                                    offeredReport_.empty() ? L"" : texts::kOpenReport);
  if (open) lnk_reportClick();
}

ticks::Tick TMainForm::TickCount() { return ::GetTickCount(); }

std::int32_t TMainForm::Minutes() { return SliderEdit.Value(); }

bool TMainForm::DualChecked() { return chk_dual.Checked(); }

run::LoadMode TMainForm::Mode() { return ChosenWay().mode; }

run::Load TMainForm::ChosenLoad() {
  if (goingOn_) return Books.GoingOnWith()->load;
  return loads_.Of(ChosenWay().load);
}

std::uint64_t TMainForm::MemoryToTest() {
  const auto* memory = std::get_if<run::MemoryLoad>(&options_.load);
  const auto split = run::MemoryShare(pc_.Description(), pc_.RamNow(),
                                      memory != nullptr ? memory->bytes : std::nullopt);
  return split ? split->megabytesTotal * run::kMegabyte : 0;
}

std::vector<std::uint32_t> TMainForm::CoresToTest() {
  return goingOn_ ? Books.GoingOnWith()->cores : options_.cores;
}

bool TMainForm::LoadChanges() { return goingOn_ ? Books.GoingOnWith()->loadChanges : loadChanges_; }

bool TMainForm::LoadAround() { return goingOn_ ? Books.GoingOnWith()->around : ChosenWay().around; }

std::optional<run::Resumption> TMainForm::Resume() {
  if (!goingOn_) return std::nullopt;
  return Books.GoingOn()->resume;
}

void TMainForm::ShowState(const std::wstring& text) { StatusBar.SetPanelText(StatePanel, text); }

void TMainForm::SetControlsRunning(bool running) {
  const HWND focus = ::GetFocus();
  btn_start.SetEnabled(!running);
  SliderEdit.SetEnabled(!running);
  chk_dual.SetEnabled(!running && ChosenWay().mode != run::LoadMode::EveryCpu);
  cmb_mode.SetEnabled(!running);
  logo.SetEnabled(!running);
  btn_stop.SetEnabled(running);
  // A disabled control cannot keep the keyboard focus; hand it to the
  // button that ends (or starts) the run, so the keyboard keeps working.
  if (focus != nullptr && ::IsWindowEnabled(focus) == FALSE) {
    ::SetFocus((running ? btn_stop : btn_start).Handle());
  }
}

void TMainForm::SetTimerOn(bool on) {
  Timer.SetEnabled(on);
  // A turn's end asked for is no more of a run that stopped.
  if (!on) TurnEnd.SetEnabled(false);
}

void TMainForm::SetKernelStarterOn(bool on) {
  KernelStarter.SetEnabled(on);
  // The first kernels right after the click, not an interval later; the
  // click has just painted what it changed.
  if (on) {
    starterPainted_ = ::GetTickCount();
    KernelStarter.FireSoon();
  }
}

void TMainForm::TickIn(std::uint32_t ms) {
  TurnEnd.SetInterval(ms);
  TurnEnd.SetEnabled(true);
}

void TMainForm::LateLookIn(std::uint32_t ms) {
  LateLook.SetInterval(ms);
  LateLook.SetEnabled(true);
}

void TMainForm::ShowClock(const std::wstring& text) { StatusBar.SetIdleText(text); }

void TMainForm::PlayDoneSound() {
  // Asynchronous: returns at once while the chime plays.
  ::PlaySoundW(L"DoneSound", ::GetModuleHandleW(nullptr), SND_RESOURCE | SND_ASYNC);
}

void TMainForm::ShowStarted() {
  // Closing the window before the run ends aborts it.
  ui::Application::Instance().SetExitCode(static_cast<int>(run::Verdict::Aborted));
  ShowNote({});
  OfferReport({});
}

void TMainForm::ShowProgress(const run::Progress& progress) { ::ShowProgress(Taskbar, progress); }

void TMainForm::ShowEnded(const run::RunEnd& end) {
  ShowNote(end);
  // The books have written the run's report by now.
  OfferReport(Books.ReportPath());
  ui::Application::Instance().SetExitCode(static_cast<int>(end.verdict));
  if (options_.close && !closing_) {
    // After a run's time, the chime plays to its end first.
    AutoClose.SetInterval(end.verdict == run::Verdict::Finished ? kDoneSoundMs + kSoundTailMs
                                                                : USER_TIMER_MINIMUM);
    AutoClose.SetEnabled(true);
  }
}

void TMainForm::ShowReport(const std::wstring& message) {
  // Unattended, the log keeps it; nobody may be there to close a box.
  if (options_.Unattended()) return;
  ShowEndMessage(message, ui::MessageKind::Information);
}

void TMainForm::ShowError(const std::wstring& message) {
  // Unattended, nobody may be there to close a message box: the message
  // goes to the log, and the exit code says how the run ended.
  if (options_.Unattended()) return;
  ShowEndMessage(message, ui::MessageKind::Error);
}
