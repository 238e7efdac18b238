#include "main.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "KernelExitCode.h"
#include "Utils.h"
#include "application.h"
#include "dpi.h"
#include "dpi_scale.h"
#include "file_time.h"
#include "paint.h"
#include "text.h"
#include "texts.h"

namespace {

constexpr UINT kTimerIntervalMs = 1000;
// As often as the system's timers go: the kernels follow Start without delay.
constexpr UINT kKernelStarterIntervalMs = USER_TIMER_MINIMUM;

// How long the chime plays: 32 768 samples at 11 025 a second, and the
// time the sound system may take to start and drain it.
constexpr UINT kDoneSoundMs = 32'768 * 1000 / 11'025;
constexpr UINT kSoundTailMs = 1000;

// Exit code of a kernel killed by Abbruch or a failed run.
constexpr auto kAbortedExitCode = static_cast<UINT>(kernel::ExitCode::Aborted);
// How long a kernel may take to end once terminated; it takes milliseconds.
constexpr DWORD kKernelEndWaitMs = 1000;
// How often the record of the run in progress is written: a run cut off by
// a power cut is known to within this.
constexpr std::uint32_t kRunRecordEveryMs = 10'000;

std::wstring WebSiteUrl() { return std::wstring(L"https://") + texts::kWebSiteDomain + L"/"; }

std::wstring LogoHint() { return std::wstring(texts::kLogoHintPrefix) + texts::kWebSiteDomain; }

// "Alle N logischen CPUs auslasten", N counted over every processor group.
std::wstring AllCpusHint(const processors::Machine& machine) {
  const auto count = processors::EveryLogicalCpu(machine).size();
  return texts::kAllCpusHintPrefix + std::to_wstring(count) + texts::kAllCpusHintSuffix;
}

// "Die N Kerne nacheinander, ...", N the physical cores.
std::wstring CoreByCoreHint(const processors::Machine& machine) {
  const auto count = processors::PhysicalCores(machine).size();
  return texts::kCoreByCoreHintPrefix + std::to_wstring(count) + texts::kCoreByCoreHintSuffix;
}

// The list's first entry: what Start loads with the second-CPU box as it is.
const wchar_t* OneOrTwoEntry(bool dual) {
  return dual ? texts::kTwoCpusEntry : texts::kOneCpuEntry;
}

// The list's entries, in the order of run::LoadMode.
ui::ComboBoxArgs ModeArgs(const layout::MainWindow& layout) {
  ui::ComboBoxArgs args;
  args.bounds = layout.mode;
  args.items = {texts::kOneCpuEntry, texts::kAllCpusEntry, texts::kCoreByCoreEntry};
  args.selected = static_cast<int>(run::LoadMode::OneOrTwo);
  args.hint = texts::kOneCpuHint;
  return args;
}

// Why a kernel could not be started, from the system's error code.
run::StartError StartErrorOf(DWORD code) {
  return {code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND, code,
          ui::SystemMessage(code)};
}

// The logo as drawn for 100, 150 and 200 %.
const wchar_t* LogoResource(int percent) {
  switch (percent) {
    case 150:
      return L"LOGO150";
    case 200:
      return L"LOGO200";
    default:
      return L"LOGO";
  }
}

ui::FormArgs MainFormArgs() {
  const auto defined = layout::MainWindowAt(ui::kBaseDpi);
  ui::FormArgs args;
  args.caption = texts::kTitle;
  args.clientWidth = defined.client.width;
  args.clientHeight = defined.client.height;
  args.dialogBorder = true;
  args.stayOnTop = true;
  args.screenCenter = true;
  return args;
}

ui::SliderEditArgs SliderArgs(const layout::MainWindow& layout) {
  ui::SliderEditArgs args;
  args.bounds = layout.slider;
  args.hint = texts::kSliderHint;
  args.minValue = 1;
  args.maxValue = 60;
  args.value = 1;
  args.smallChange = 1;
  args.mediumChange = 10;
  args.largeChange = 100;
  args.displayWidth = layout.sliderParts.displayWidth;
  args.sliderWidth = layout.sliderParts.sliderWidth;
  args.spinBtnHeight = layout.sliderParts.spinBtnHeight;
  args.spinWidth = layout.sliderParts.spinWidth;
  args.gap = layout.sliderParts.gap;
  args.rulerDirection = ui::RulerDirection::Horizontal;
  args.tickStyle = ui::TickStyle::None;
  args.bevelStyle = ui::Bevel::None;
  args.bevelWidth = 0;
  args.borderWidth = 0;
  args.focusRect = false;
  args.background = ::GetSysColor(COLOR_BTNFACE);
  args.numBackground = RGB(0, 0, 0);
  args.numFrame = ::GetSysColor(COLOR_WINDOWFRAME);
  args.ruler = ::GetSysColor(COLOR_BTNFACE);
  args.sliderBorder = RGB(192, 192, 192);
  args.sliderTop = ::GetSysColor(COLOR_BTNFACE);
  args.sliderMark = RGB(0, 128, 0);
  args.tickMarks = ::GetSysColor(COLOR_BTNTEXT);
  args.numColor = RGB(0, 255, 0);
  args.font = {L"MS Sans Serif", layout.sliderFontHeight, true};
  return args;
}

ui::PanelArgs LogoPanelArgs(const layout::MainWindow& layout) {
  ui::PanelArgs args;
  args.bounds = layout.logoPanel;
  args.color = RGB(255, 255, 255);
  args.outer = ui::Bevel::Raised;
  args.inner = ui::Bevel::Lowered;
  args.bevelWidth = 1;
  return args;
}

ui::PictureArgs LogoArgs(const layout::MainWindow& layout) {
  ui::PictureArgs args;
  args.bounds = layout.logo;
  args.bitmapResource = LogoResource(layout.logoArtPercent);
  args.hint = LogoHint();
  args.name = args.hint;
  args.cursor = ::LoadCursorW(nullptr, IDC_HAND);
  return args;
}

ui::StatusBarArgs StatusBarArgs(const layout::MainWindow& layout) {
  ui::StatusBarArgs args;
  args.height = layout.statusBar.height;
  // The state panel reaches to the end of the bar whatever its width.
  args.panels = {{layout.hintPanelWidth, ui::Alignment::Left},
                 {layout.statePanelWidth, ui::Alignment::Center}};
  args.autoHint = true;
  args.textMargin = ui::ScaleForDpi(layout::kPanelTextMargin, layout.dpi);
  return args;
}

// What the window's texts need at `dpi`, in the fonts of that DPI, with the
// counts of this PC's processors in them.
layout::TextNeeds MeasureTexts(int dpi, const processors::Machine& machine) {
  const ui::ScreenDc screen;
  const ui::UniqueFont font = ui::CreateFontAt(MainFormArgs().font, dpi);
  const ui::SelectedObject selected(screen.get(), font.get());
  const auto extent = [&](std::wstring_view text) {
    SIZE size{};
    ::GetTextExtentPoint32W(screen.get(), text.data(), static_cast<int>(text.size()), &size);
    return size;
  };
  const auto widest = [&](std::initializer_list<std::wstring_view> texts) {
    LONG width = 0;
    for (const auto text : texts) width = std::max(width, extent(text).cx);
    return static_cast<int>(width);
  };
  layout::TextNeeds needs;
  // The check box's caption starts a gap to the right of its box.
  const int box = std::max(ui::SystemMetricAt(SM_CXMENUCHECK, dpi),
                           ui::ScaleForDpi(layout::kCheckBoxSize, dpi));
  const SIZE dual = extent(texts::kDualCaption);
  needs.dual = {box + ui::ScaleForDpi(layout::kCheckBoxTextGap, dpi) + dual.cx,
                std::max<int>(box, dual.cy)};
  // The list's widest entry, with its drop-down button and the room the
  // system keeps around the text; its height is the system's.
  needs.mode.width = widest({texts::kOneCpuEntry, texts::kTwoCpusEntry, texts::kAllCpusEntry,
                             texts::kCoreByCoreEntry}) +
                     ui::SystemMetricAt(SM_CXVSCROLL, dpi) +
                     2 * ui::ScaleForDpi(layout::kListTextMargin, dpi);
  const int buttonMargins = 2 * ui::ScaleForDpi(layout::kButtonTextMargin, dpi);
  for (auto [need, caption] : {std::pair{&needs.start, texts::kStartCaption},
                               std::pair{&needs.stop, texts::kStopCaption}}) {
    const SIZE size = extent(caption);
    *need = {size.cx + buttonMargins, size.cy + buttonMargins / 2};
  }
  const int panelMargins = 2 * ui::ScaleForDpi(layout::kPanelTextMargin, dpi);
  const std::wstring allCpusHint = AllCpusHint(machine);
  needs.hintPanel = panelMargins + widest({texts::kSliderHint, texts::kDualHint, allCpusHint,
                                           texts::kStartHint, texts::kStopHint, LogoHint()});
  needs.widestHint = std::max(
      needs.hintPanel,
      panelMargins + widest({texts::kOneCpuHint, texts::kTwoCpusHint, CoreByCoreHint(machine)}));
  // The widest countdown is that of the first second of an hour's run, on
  // the last core in a run core by core.
  const auto cores = static_cast<std::uint32_t>(processors::PhysicalCores(machine).size());
  needs.statePanel =
      panelMargins +
      widest({texts::kReady, run::kAborted, run::kFinished, run::kFailed, run::kComputeError,
              run::Countdown(60 * 60 - 1), run::Countdown(60 * 60 - 1, cores > 0 ? cores - 1 : 0)});
  return needs;
}

}  // namespace

TMainForm::TMainForm(options::Options options, std::optional<LogFile> log)
    : ui::Form(MainFormArgs()),
      run::LoadRunHandlers(static_cast<run::RunHost&>(*this)),
      machine_(processors::ThisMachine()),
      layout_(SizedLayout()),
      SliderEdit(Handle(), SliderArgs(layout_)),
      chk_dual(Handle(), {layout_.dual, texts::kDualCaption, texts::kDualHint, true}, Font()),
      cmb_mode(Handle(), ModeArgs(layout_), Font()),
      btn_start(Handle(), {layout_.start, texts::kStartCaption, texts::kStartHint, true}, Font()),
      btn_stop(Handle(), {layout_.stop, texts::kStopCaption, texts::kStopHint, false}, Font()),
      pnl_logo(Handle(), LogoPanelArgs(layout_)),
      logo(pnl_logo.Handle(), LogoArgs(layout_)),
      StatusBar(Handle(), StatusBarArgs(layout_), Font()),
      Timer(*this, kTimerIntervalMs),
      KernelStarter(*this, kKernelStarterIntervalMs),
      AutoStart(*this, USER_TIMER_MINIMUM),
      AutoClose(*this, USER_TIMER_MINIMUM),
      Taskbar(Handle()),
      options_(std::move(options)),
      log_(std::move(log)) {
  SliderEdit.OnChange = [this] { SliderEditChange(); };
  chk_dual.OnClick = [this] { chk_dualClick(); };
  cmb_mode.OnChange = [this] { cmb_modeChange(); };
  logo.OnClick = [this] { logoClick(); };
  btn_start.OnClick = [this] { btn_startClick(); };
  btn_stop.OnClick = [this] { btn_stopClick(); };
  Timer.OnTimer = [this] { TimerTimer(); };
  KernelStarter.OnTimer = [this] { KernelStarterTimer(); };
  AutoStart.OnTimer = [this] {
    AutoStart.SetEnabled(false);
    ReportInterruptedRuns();
    if (options_.start) btn_startClick();
  };
  AutoClose.OnTimer = [this] {
    AutoClose.SetEnabled(false);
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
  return layout::MainWindowAt(dpi, MeasureTexts(dpi, machine_));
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
  logo.Show(LogoResource(layout_.logoArtPercent), layout_.logo);
  SliderEdit.SetLayout(SliderArgs(layout_));
  chk_dual.SetBounds(layout_.dual);
  cmb_mode.SetBounds(layout_.mode);
  btn_start.SetBounds(layout_.start);
  btn_stop.SetBounds(layout_.stop);
  StatusBar.SetGeometry(layout_.statusBar.height, {layout_.hintPanelWidth},
                        ui::ScaleForDpi(layout::kPanelTextMargin, layout_.dpi));
}

void TMainForm::FormCreate() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  TimeUp = false;
  TakeInterruptedRuns();
  ApplyOptions();
}

void TMainForm::TakeInterruptedRuns() {
  interrupted_ = FindInterruptedRuns();
  for (auto& run : interrupted_) {
    if (log_) log_->Append(runlog::Line(runrecord::LogEntry(runrecord::Parse(run.text))));
  }
  // Unattended, nobody may be there to close a message box: the log
  // reports them. Without a log they wait for a start with a window.
  if (options_.Unattended()) {
    if (log_) {
      for (auto& run : interrupted_) RemoveRecord(run);
    }
    interrupted_.clear();
  }
}

void TMainForm::ReportInterruptedRuns() {
  for (auto& run : interrupted_) {
    const std::wstring message = runrecord::Message(runrecord::Parse(run.text));
    ::MessageBoxW(Handle(), message.c_str(), texts::kTitle, MB_OK | MB_ICONWARNING);
    RemoveRecord(run);
  }
  interrupted_.clear();
}

void TMainForm::ApplyOptions() {
  if (options_.minutes) SliderEdit.SetValue(*options_.minutes);
  chk_dual.SetChecked(options_.dual);
  cmb_mode.SetSelected(static_cast<int>(options_.allCpus      ? run::LoadMode::EveryCpu
                                        : options_.coreByCore ? run::LoadMode::CoreByCore
                                                              : run::LoadMode::OneOrTwo));
  ModeChanged();
  // A timer's message comes once the window has painted.
  AutoStart.SetEnabled(options_.start || !interrupted_.empty());
}

void TMainForm::SliderEditChange() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  // A failed run's button stays red until a setting changes.
  Taskbar.Show(ui::TaskbarProgress::None);
}

void TMainForm::chk_dualClick() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  Taskbar.Show(ui::TaskbarProgress::None);
  ModeChanged();
}

void TMainForm::cmb_modeChange() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  Taskbar.Show(ui::TaskbarProgress::None);
  ModeChanged();
}

void TMainForm::ModeChanged() {
  // The list says what Start loads.
  cmb_mode.SetItemText(static_cast<int>(run::LoadMode::OneOrTwo),
                       OneOrTwoEntry(chk_dual.Checked()));
  // Every CPU includes the second one; the second-CPU box keeps its tick
  // for when another way is chosen.
  chk_dual.SetEnabled(ChosenMode() != run::LoadMode::EveryCpu);
  cmb_mode.hint = ModeHint();
  ui::Application::Instance().RefreshHint();
}

run::LoadMode TMainForm::ChosenMode() const {
  const int selected = cmb_mode.Selected();
  return selected < 0 ? run::LoadMode::OneOrTwo : static_cast<run::LoadMode>(selected);
}

std::wstring TMainForm::ModeHint() const {
  switch (ChosenMode()) {
    case run::LoadMode::EveryCpu:
      return AllCpusHint(machine_);
    case run::LoadMode::CoreByCore:
      return CoreByCoreHint(machine_);
    case run::LoadMode::OneOrTwo:
      break;
  }
  return chk_dual.Checked() ? texts::kTwoCpusHint : texts::kOneCpuHint;
}

void TMainForm::logoClick() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  // The address is our own constant; the shell hands it to the default browser.
  ::ShellExecuteW(Handle(), L"open", WebSiteUrl().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

ticks::Tick TMainForm::TickCount() { return ::GetTickCount(); }

std::int32_t TMainForm::Minutes() { return SliderEdit.Value(); }

bool TMainForm::DualChecked() { return chk_dual.Checked(); }

run::LoadMode TMainForm::Mode() { return ChosenMode(); }

std::vector<std::uint32_t> TMainForm::CoresToTest() { return options_.cores; }

processors::Machine TMainForm::Processors() { return machine_; }

void TMainForm::ShowState(const std::wstring& text) { StatusBar.SetPanelText(StatePanel, text); }

void TMainForm::SetControlsRunning(bool running) {
  const HWND focus = ::GetFocus();
  btn_start.SetEnabled(!running);
  SliderEdit.SetEnabled(!running);
  chk_dual.SetEnabled(!running && ChosenMode() != run::LoadMode::EveryCpu);
  cmb_mode.SetEnabled(!running);
  logo.SetEnabled(!running);
  btn_stop.SetEnabled(running);
  // A disabled control cannot keep the keyboard focus; hand it to the
  // button that ends (or starts) the run, so the keyboard keeps working.
  if (focus != nullptr && ::IsWindowEnabled(focus) == FALSE) {
    ::SetFocus((running ? btn_stop : btn_start).Handle());
  }
}

void TMainForm::SetTimerOn(bool on) { Timer.SetEnabled(on); }

KernelRecord& TMainForm::RecordOf(run::Kernel kernel) {
  switch (kernel) {
    case run::Kernel::First:
      return KernelInfo1;
    case run::Kernel::Second:
      return KernelInfo2;
    default: {
      const std::size_t index = run::NumberOf(kernel) - 3;
      if (FurtherKernelInfo.size() <= index) FurtherKernelInfo.resize(index + 1);
      return FurtherKernelInfo[index];
    }
  }
}

std::optional<run::StartError> TMainForm::CreateKernel(KernelRecord& record,
                                                       std::wstring_view kernelFile,
                                                       std::int32_t minutes, DWORD flags) {
  // A new record first: if the start fails, nothing of an earlier run is
  // left in it for Abbruch to terminate.
  record = KernelRecord{};
  // Only the launcher's own folder, by full path as the application name:
  // never a search of the path or the current directory.
  const std::wstring path =
      run::DirectoryOf(ui::Application::Instance().ExeName()) + std::wstring(kernelFile);
  std::wstring commandLine = run::KernelCommandLine(path, minutes);
  PROCESS_INFORMATION created{};
  if (::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       NORMAL_PRIORITY_CLASS | flags, nullptr, nullptr, &record.startup,
                       &created) == FALSE) {
    return StartErrorOf(::GetLastError());
  }
  record.process.reset(created.hProcess);
  record.thread.reset(created.hThread);
  record.processId = created.dwProcessId;
  record.threadId = created.dwThreadId;
  return std::nullopt;
}

std::optional<run::StartError> TMainForm::StartKernel(run::Kernel kernel, std::int32_t minutes) {
  return CreateKernel(RecordOf(kernel), run::KernelFile(kernel), minutes, 0);
}

std::optional<run::StartError> TMainForm::StartKernelOn(run::Kernel kernel, std::wstring_view file,
                                                        const processors::LogicalCpu& cpu,
                                                        std::int32_t minutes) {
  if (!BoundKernelJob) {
    ui::UniqueKernelHandle job(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                          sizeof(limits)) == FALSE) {
      return StartErrorOf(::GetLastError());
    }
    BoundKernelJob = std::move(job);
  }
  KernelRecord& record = RecordOf(kernel);
  // Suspended: it runs no instruction before it is in the job and on its CPU.
  if (auto error = CreateKernel(record, file, minutes, CREATE_SUSPENDED)) {
    return error;
  }
  // The kernel loads on its first thread; bound to one CPU of any group.
  GROUP_AFFINITY affinity{};
  affinity.Group = cpu.group;
  affinity.Mask = KAFFINITY{1} << cpu.number;
  if (::AssignProcessToJobObject(BoundKernelJob.get(), record.process.get()) == FALSE ||
      ::SetThreadGroupAffinity(record.thread.get(), &affinity, nullptr) == FALSE ||
      ::ResumeThread(record.thread.get()) == static_cast<DWORD>(-1)) {
    const DWORD code = ::GetLastError();
    ::TerminateProcess(record.process.get(), kAbortedExitCode);
    record = KernelRecord{};
    return StartErrorOf(code);
  }
  return std::nullopt;
}

void TMainForm::SetKernelStarterOn(bool on) { KernelStarter.SetEnabled(on); }

void TMainForm::TerminateKernel(run::Kernel kernel) {
  KernelRecord& record = RecordOf(kernel);
  if (!record.process) return;
  // Our handle keeps the process object alive, so this can only ever reach
  // the kernel we started, never a later process that got its id.
  ::TerminateProcess(record.process.get(), kAbortedExitCode);
  // TerminateProcess only begins the end: wait for it, so that the next
  // core's kernel never runs beside this one.
  ::WaitForSingleObject(record.process.get(), kKernelEndWaitMs);
  record = KernelRecord{};  // done with it: release the handles
}

std::optional<std::uint32_t> TMainForm::KernelExitCode(run::Kernel kernel) {
  const KernelRecord& record = RecordOf(kernel);
  // Asked of the process object, not of GetExitCodeProcess alone: a process
  // that ended with STILL_ACTIVE (259) as its code would look as if it ran.
  if (!record.process || ::WaitForSingleObject(record.process.get(), 0) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD exitCode = 0;
  if (::GetExitCodeProcess(record.process.get(), &exitCode) == FALSE) return std::nullopt;
  return exitCode;
}

std::optional<std::uint64_t> TMainForm::KernelCpuTimeMs(run::Kernel kernel) {
  const KernelRecord& record = RecordOf(kernel);
  // The kernel computes on its one thread. Its thread's times, not the
  // process's: Wine answers GetProcessTimes for another process with 0.
  if (!record.thread) return std::nullopt;
  return ui::ThreadCpuTimeMs(record.thread.get());
}

void TMainForm::PlayDoneSound() {
  // Asynchronous: returns at once while the chime plays.
  ::PlaySoundW(L"DoneSound", ::GetModuleHandleW(nullptr), SND_RESOURCE | SND_ASYNC);
}

void TMainForm::RunStarted(const run::RunShape& shape) {
  // Closing the window before the run ends aborts it.
  ui::Application::Instance().SetExitCode(static_cast<int>(run::Verdict::Aborted));
  logEntry_ = {LocalNow(), shape.minutes, shape.cpus, shape.mode == run::LoadMode::EveryCpu, {},
               {},         shape.cores};
  record_ = {logEntry_.start, shape.mode, shape.minutes, shape.cpus, shape.cores, {}, {}, 0, 0};
  recordFile_ = RunRecordFile::Create();
  WriteRunRecord();
}

void TMainForm::CoreBegan(std::uint32_t core, const std::vector<std::uint32_t>& cpus,
                          std::uint32_t sinceMs) {
  record_.core = core;
  record_.coreCpus = cpus;
  record_.coreSinceMs = sinceMs;
  record_.seenMs = sinceMs;
  WriteRunRecord();
}

void TMainForm::RunSeen(std::uint32_t elapsedMs) {
  if (elapsedMs < record_.seenMs + kRunRecordEveryMs) return;
  record_.seenMs = elapsedMs;
  WriteRunRecord();
}

void TMainForm::ShowProgress(const run::Progress& progress) {
  switch (progress.state) {
    case run::Progress::State::None:
      Taskbar.Show(ui::TaskbarProgress::None);
      return;
    case run::Progress::State::Normal:
      Taskbar.Show(ui::TaskbarProgress::Normal, progress.doneMs, progress.totalMs);
      return;
    case run::Progress::State::Error:
      Taskbar.Show(ui::TaskbarProgress::Error, progress.doneMs, progress.totalMs);
      return;
  }
}

void TMainForm::WriteRunRecord() {
  // A record that cannot be written changes nothing of the run.
  if (recordFile_) recordFile_->Write(runrecord::Text(record_));
}

void TMainForm::RunEnded(const run::RunEnd& end) {
  // The launcher saw the run end: nothing to report at the next start.
  if (recordFile_) recordFile_->Remove();
  recordFile_.reset();
  ui::Application::Instance().SetExitCode(static_cast<int>(end.verdict));
  if (log_) {
    logEntry_.state = end.state;
    logEntry_.message = end.message;
    // A line that cannot be written changes nothing of the verdict.
    log_->Append(runlog::Line(logEntry_));
  }
  if (options_.close && !closing_) {
    // After a run's time, the chime plays to its end first.
    AutoClose.SetInterval(end.verdict == run::Verdict::Finished ? kDoneSoundMs + kSoundTailMs
                                                                : USER_TIMER_MINIMUM);
    AutoClose.SetEnabled(true);
  }
}

void TMainForm::ShowError(const std::wstring& message) {
  // Unattended, nobody may be there to close a message box: the message
  // goes to the log, and the exit code says how the run ended.
  if (options_.Unattended()) return;
  // Owned by the main window: it stays in front of it (the window stays on
  // top of others) and the window takes no input until the user has read it.
  ::MessageBoxW(Handle(), message.c_str(), texts::kTitle, MB_OK | MB_ICONERROR);
}
