#include "control_args.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "dpi.h"
#include "dpi_scale.h"
#include "load_run.h"
#include "paint.h"
#include "texts.h"

namespace controls {

std::wstring WebSiteUrl() { return std::wstring(L"https://") + texts::kWebSiteDomain + L"/"; }

std::wstring LogoHint() { return std::wstring(texts::kLogoHintPrefix) + texts::kWebSiteDomain; }

std::wstring AllCpusHint(const processors::Machine& machine) {
  const auto count = processors::EveryLogicalCpu(machine).size();
  return texts::kAllCpusHintPrefix + std::to_wstring(count) + texts::kAllCpusHintSuffix;
}

std::wstring CoreByCoreHint(const processors::Machine& machine) {
  const auto count = processors::PhysicalCores(machine).size();
  return texts::kCoreByCoreHintPrefix + std::to_wstring(count) + texts::kCoreByCoreHintSuffix;
}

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

}  // namespace controls
