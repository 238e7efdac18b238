#include "main.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <string>

#include "application.h"
#include "texts.h"

namespace {

// Layout at 96 dpi, in pixels.
constexpr int kClientWidth = 307;
constexpr int kClientHeight = 243;
constexpr UINT kTimerIntervalMs = 1000;

// The kernels' program files, beside the launcher's own.
constexpr wchar_t kKernel1File[] = L"vorlak1.exe";
constexpr wchar_t kKernel2File[] = L"vorlak2.exe";
// Exit code of a kernel killed by Abbruch; nothing reads it.
constexpr UINT kAbortedExitCode = 1;

std::wstring WebSiteUrl() { return std::wstring(L"https://") + texts::kWebSiteDomain + L"/"; }

std::wstring LogoHint() { return std::wstring(texts::kLogoHintPrefix) + texts::kWebSiteDomain; }

ui::FormArgs MainFormArgs() {
  ui::FormArgs args;
  args.caption = texts::kTitle;
  args.clientWidth = kClientWidth;
  args.clientHeight = kClientHeight;
  args.dialogBorder = true;
  args.stayOnTop = true;
  args.screenCenter = true;
  return args;
}

ui::SliderEditArgs SliderArgs() {
  ui::SliderEditArgs args;
  args.bounds = {6, 96, 297, 36};
  args.hint = texts::kSliderHint;
  args.minValue = 1;
  args.maxValue = 60;
  args.value = 1;
  args.smallChange = 1;
  args.mediumChange = 10;
  args.largeChange = 100;
  args.displayWidth = 30;
  args.sliderWidth = 14;
  args.spinBtnHeight = 10;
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
  args.font = {L"MS Sans Serif", -11, true};
  return args;
}

ui::PanelArgs LogoPanelArgs() {
  ui::PanelArgs args;
  args.bounds = {0, 0, kClientWidth, 89};
  args.color = RGB(255, 255, 255);
  args.outer = ui::Bevel::Raised;
  args.inner = ui::Bevel::Lowered;
  args.bevelWidth = 1;
  return args;
}

ui::PictureArgs LogoArgs() {
  ui::PictureArgs args;
  args.left = 24;
  args.top = 16;
  args.bitmapResource = L"LOGO";
  args.hint = LogoHint();
  args.name = args.hint;
  args.cursor = ::LoadCursorW(nullptr, IDC_HAND);
  return args;
}

ui::StatusBarArgs StatusBarArgs() {
  ui::StatusBarArgs args;
  args.panels = {{220, ui::Alignment::Left}, {50, ui::Alignment::Center}};
  args.autoHint = true;
  return args;
}

}  // namespace

TMainForm::TMainForm()
    : ui::Form(MainFormArgs()),
      run::LoadRunHandlers(static_cast<run::RunHost&>(*this)),
      SliderEdit(Handle(), SliderArgs()),
      chk_dual(Handle(), {{8, 144, 145, 17}, texts::kDualCaption, texts::kDualHint, true}, Font()),
      btn_start(Handle(), {{48, 184, 100, 25}, texts::kStartCaption, texts::kStartHint, true},
                Font()),
      btn_stop(Handle(), {{160, 184, 100, 25}, texts::kStopCaption, texts::kStopHint, false},
               Font()),
      pnl_logo(Handle(), LogoPanelArgs()),
      logo(pnl_logo.Handle(), LogoArgs()),
      StatusBar(Handle(), StatusBarArgs(), Font()),
      Timer(*this, kTimerIntervalMs) {
  SliderEdit.OnChange = [this] { SliderEditChange(); };
  chk_dual.OnClick = [this] { chk_dualClick(); };
  logo.OnClick = [this] { logoClick(); };
  btn_start.OnClick = [this] { btn_startClick(); };
  btn_stop.OnClick = [this] { btn_stopClick(); };
  Timer.OnTimer = [this] { TimerTimer(); };
  OnCreate = [this] { FormCreate(); };
}

void TMainForm::FormCreate() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  TimeUp = false;
}

void TMainForm::SliderEditChange() { StatusBar.SetPanelText(StatePanel, texts::kReady); }

void TMainForm::chk_dualClick() { StatusBar.SetPanelText(StatePanel, texts::kReady); }

void TMainForm::logoClick() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  // The address is our own constant; the shell hands it to the default browser.
  ::ShellExecuteW(Handle(), L"open", WebSiteUrl().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

ticks::Tick TMainForm::TickCount() { return ::GetTickCount(); }

std::int32_t TMainForm::Minutes() { return SliderEdit.Value(); }

bool TMainForm::DualChecked() { return chk_dual.Checked(); }

void TMainForm::ShowState(const std::wstring& text) { StatusBar.SetPanelText(StatePanel, text); }

void TMainForm::SetControlsRunning(bool running) {
  const HWND focus = ::GetFocus();
  btn_start.SetEnabled(!running);
  SliderEdit.SetEnabled(!running);
  chk_dual.SetEnabled(!running);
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
  return kernel == run::Kernel::First ? KernelInfo1 : KernelInfo2;
}

void TMainForm::StartKernel(run::Kernel kernel, std::int32_t minutes) {
  KernelRecord& record = RecordOf(kernel);
  // A new record first: if the start fails, nothing of an earlier run is
  // left in it for Abbruch to terminate.
  record = KernelRecord{};
  // Only the launcher's own folder, by full path as the application name:
  // never a search of the path or the current directory.
  const std::wstring path = run::DirectoryOf(ui::Application::Instance().ExeName()) +
                            (kernel == run::Kernel::First ? kKernel1File : kKernel2File);
  std::wstring commandLine = run::KernelCommandLine(path, minutes);
  PROCESS_INFORMATION created{};
  if (::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       NORMAL_PRIORITY_CLASS, nullptr, nullptr, &record.startup,
                       &created) == FALSE) {
    return;
  }
  record.process.reset(created.hProcess);
  record.thread.reset(created.hThread);
  record.processId = created.dwProcessId;
  record.threadId = created.dwThreadId;
}

void TMainForm::TerminateKernel(run::Kernel kernel) {
  KernelRecord& record = RecordOf(kernel);
  if (!record.process) return;
  // Our handle keeps the process object alive, so this can only ever reach
  // the kernel we started, never a later process that got its id.
  ::TerminateProcess(record.process.get(), kAbortedExitCode);
  record = KernelRecord{};  // done with it: release the handles
}

void TMainForm::PlayDoneSound() {
  // Asynchronous: returns at once while the chime plays.
  ::PlaySoundW(L"DoneSound", ::GetModuleHandleW(nullptr), SND_RESOURCE | SND_ASYNC);
}
