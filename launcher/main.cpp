#include "main.h"

#include <shellapi.h>

#include "texts.h"

namespace {

// Layout at 96 dpi, in pixels.
constexpr int kClientWidth = 307;
constexpr int kClientHeight = 243;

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
  args.name = texts::kLogoHint;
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
      SliderEdit(Handle(), SliderArgs()),
      chk_dual(Handle(), {{8, 144, 145, 17}, texts::kDualCaption, texts::kDualHint, true}, Font()),
      btn_start(Handle(), {{48, 184, 100, 25}, texts::kStartCaption, texts::kStartHint, true},
                Font()),
      btn_stop(Handle(), {{160, 184, 100, 25}, texts::kStopCaption, texts::kStopHint, false},
               Font()),
      pnl_logo(Handle(), LogoPanelArgs()),
      logo(pnl_logo.Handle(), LogoArgs()),
      StatusBar(Handle(), StatusBarArgs(), Font()),
      Timer(*this, 1000) {
  logo.hint = texts::kLogoHint;
  SliderEdit.OnChange = [this] { SliderEditChange(); };
  chk_dual.OnClick = [this] { chk_dualClick(); };
  logo.OnClick = [this] { logoClick(); };
  OnCreate = [this] { FormCreate(); };
}

void TMainForm::FormCreate() { StatusBar.SetPanelText(StatePanel, texts::kReady); }

void TMainForm::SliderEditChange() { StatusBar.SetPanelText(StatePanel, texts::kReady); }

void TMainForm::chk_dualClick() { StatusBar.SetPanelText(StatePanel, texts::kReady); }

void TMainForm::logoClick() {
  StatusBar.SetPanelText(StatePanel, texts::kReady);
  // The address is our own constant; the shell hands it to the default browser.
  ::ShellExecuteW(Handle(), L"open", texts::kWebSiteUrl, nullptr, nullptr, SW_SHOWNORMAL);
}
