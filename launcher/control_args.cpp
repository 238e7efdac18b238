#include "control_args.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "dpi.h"
#include "dpi_scale.h"
#include "load_run.h"
#include "paint.h"
#include "texts.h"

namespace controls {

std::wstring WebSiteUrl() { return std::wstring(L"https://") + texts::kWebSiteDomain + L"/"; }

std::wstring LogoHint() { return std::wstring(texts::kLogoHintPrefix) + texts::kWebSiteDomain; }

namespace {

using run::LoadMode;

constexpr Way kWays[] = {
    {LoadMode::OneOrTwo, run::SieveLoad{}},
    {LoadMode::EveryCpu, run::SieveLoad{}},
    {LoadMode::CoreByCore, run::SieveLoad{}},
    {LoadMode::OneOrTwo, run::VectorLoad{}},
    {LoadMode::EveryCpu, run::VectorLoad{}},
    {LoadMode::CoreByCore, run::VectorLoad{}},
    {LoadMode::OneOrTwo, run::FftLoad{}},
    {LoadMode::EveryCpu, run::FftLoad{}},
    {LoadMode::CoreByCore, run::FftLoad{}},
    {LoadMode::OneOrTwo, run::MixLoad{}},
    {LoadMode::EveryCpu, run::MixLoad{}},
    {LoadMode::CoreByCore, run::MixLoad{}},
    {LoadMode::EveryCpu, run::MemoryLoad{}},
    {LoadMode::EveryCpu, run::MemoryLoad{{}, {}, false, true}},
    {LoadMode::CoreByCore, run::SieveLoad{}, true},
    {LoadMode::CoreByCore, run::VectorLoad{}, true},
    {LoadMode::CoreByCore, run::FftLoad{}, true},
    {LoadMode::CoreByCore, run::MixLoad{}, true},
};

// The memory load under load, its own entry.
bool UnderLoad(const run::Load& load) {
  const auto* memory = std::get_if<run::MemoryLoad>(&load);
  return memory != nullptr && memory->underLoad;
}

}  // namespace

int WayCount() { return static_cast<int>(std::size(kWays)); }

Way WayAt(int index) { return kWays[static_cast<std::size_t>(index)]; }

int IndexOf(const Way& way) {
  std::optional<int> sameLoad;
  for (int index = 0; index < WayCount(); ++index) {
    const Way& listed = kWays[static_cast<std::size_t>(index)];
    if (!run::SameLoad(listed.load, way.load) || UnderLoad(listed.load) != UnderLoad(way.load)) {
      continue;
    }
    if (listed.mode == way.mode && listed.around == way.around) return index;
    if (!sameLoad) sameLoad = index;
  }
  return sameLoad.value_or(0);
}

std::wstring WayEntry(const Way& way, bool dual, const run::LoadsHere& loads) {
  if (std::holds_alternative<run::MemoryLoad>(way.load)) {
    return UnderLoad(way.load) ? texts::kMemoryUnderLoadEntry : texts::kMemoryEntry;
  }
  std::wstring entry;
  switch (way.mode) {
    case LoadMode::OneOrTwo:
      entry = dual ? texts::kTwoCpusEntry : texts::kOneCpuEntry;
      break;
    case LoadMode::EveryCpu:
      entry = texts::kAllCpusEntry;
      break;
    case LoadMode::CoreByCore:
      entry = texts::kCoreByCoreEntry;
      break;
  }
  // "AVX-512", "FFT (AVX-512)": the load's name as the log writes it.
  if (const std::wstring load = run::ListName(loads.Of(way.load)); !load.empty()) {
    entry += texts::kVectorEntrySeparator + load;
  }
  if (way.around) entry += texts::kAroundEntrySuffix;
  return entry;
}

std::wstring WayHint(const Way& way, bool dual, const processors::Machine& machine,
                     bool loadChanges, std::uint64_t memoryBytes) {
  const bool vector = std::holds_alternative<run::VectorLoad>(way.load);
  const bool fft = std::holds_alternative<run::FftLoad>(way.load);
  const bool mix = std::holds_alternative<run::MixLoad>(way.load);
  if (UnderLoad(way.load)) return texts::kMemoryUnderLoadHint;
  if (std::holds_alternative<run::MemoryLoad>(way.load)) {
    return run::MemoryHint(memoryBytes, processors::EveryLogicalCpu(machine).size());
  }
  if (way.around) return texts::kAroundHint;
  const auto cpus = std::to_wstring(processors::EveryLogicalCpu(machine).size());
  const auto cores = std::to_wstring(processors::PhysicalCores(machine).size());
  switch (way.mode) {
    case LoadMode::OneOrTwo:
      if (vector) return dual ? texts::kTwoCpusVectorHint : texts::kOneCpuVectorHint;
      if (fft) return dual ? texts::kTwoCpusFftHint : texts::kOneCpuFftHint;
      if (mix) return dual ? texts::kTwoCpusMixHint : texts::kOneCpuMixHint;
      return dual ? texts::kTwoCpusHint : texts::kOneCpuHint;
    case LoadMode::EveryCpu:
      if (vector) return texts::kAllCpusVectorHintPrefix + cpus + texts::kAllCpusVectorHintSuffix;
      if (fft) return texts::kAllCpusFftHintPrefix + cpus + texts::kAllCpusFftHintSuffix;
      if (mix) return texts::kAllCpusMixHintPrefix + cpus + texts::kAllCpusMixHintSuffix;
      return texts::kAllCpusHintPrefix + cpus + texts::kAllCpusHintSuffix;
    case LoadMode::CoreByCore:
      if (fft) {
        return texts::kCoreByCoreFftHintPrefix + cores +
               (loadChanges ? texts::kFftLoadChangesHintSuffix : texts::kCoreByCoreFftHintSuffix);
      }
      if (mix) {
        return texts::kCoreByCoreMixHintPrefix + cores +
               (loadChanges ? texts::kMixLoadChangesHintSuffix : texts::kCoreByCoreMixHintSuffix);
      }
      if (vector) {
        return texts::kCoreByCoreVectorHintPrefix + cores +
               (loadChanges ? texts::kVectorLoadChangesHintSuffix
                            : texts::kCoreByCoreVectorHintSuffix);
      }
      return texts::kCoreByCoreHintPrefix + cores +
             (loadChanges ? texts::kLoadChangesHintSuffix : texts::kCoreByCoreHintSuffix);
  }
  return {};
}

ui::ComboBoxArgs ModeArgs(const layout::MainWindow& layout, const run::LoadsHere& loads) {
  ui::ComboBoxArgs args;
  args.bounds = layout.mode;
  args.droppedWidth = DroppedModeWidth(layout.dpi, loads);
  for (int index = 0; index < WayCount(); ++index) {
    args.items.push_back(WayEntry(WayAt(index), false, loads));
  }
  args.selected = IndexOf({});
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

ui::LinkArgs ReportLinkArgs(const layout::MainWindow& layout) {
  return {layout.reportLink, texts::kReportCaption, texts::kReportHint, false};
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

namespace {

// Texts measured in the form's font at a DPI.
class TextMeasure {
 public:
  explicit TextMeasure(int dpi)
      : font_(ui::CreateFontAt(MainFormArgs().font, dpi)), selected_(screen_.get(), font_.get()) {}

  SIZE Extent(std::wstring_view text) const {
    SIZE size{};
    ::GetTextExtentPoint32W(screen_.get(), text.data(), static_cast<int>(text.size()), &size);
    return size;
  }
  template <typename Texts>
  int Widest(const Texts& texts) const {
    LONG width = 0;
    for (const auto& text : texts) width = std::max(width, Extent(text).cx);
    return static_cast<int>(width);
  }
  int Widest(std::initializer_list<std::wstring_view> texts) const {
    return Widest<std::initializer_list<std::wstring_view>>(texts);
  }

 private:
  const ui::ScreenDc screen_;
  const ui::UniqueFont font_;
  const ui::SelectedObject selected_;
};

// Every entry the list can show, with the box ticked or not.
std::vector<std::wstring> EveryWayEntry(const run::LoadsHere& loads) {
  std::vector<std::wstring> entries;
  for (int index = 0; index < WayCount(); ++index) {
    for (const bool dual : {false, true}) entries.push_back(WayEntry(WayAt(index), dual, loads));
  }
  return entries;
}

// Every hint of the list, with the box ticked or not.
std::vector<std::wstring> EveryWayHint(const processors::Machine& machine, bool loadChanges) {
  std::vector<std::wstring> hints;
  for (int index = 0; index < WayCount(); ++index) {
    for (const bool dual : {false, true}) {
      // The memory free changes; its hint is measured with four digits of GB.
      hints.push_back(WayHint(WayAt(index), dual, machine, loadChanges, 8888ULL << 30));
    }
  }
  return hints;
}

// Room for a list entry's text: the list's button and the room the system
// keeps around the text.
int ListEntryRoom(int dpi) {
  return ui::SystemMetricAt(SM_CXVSCROLL, dpi) + 2 * ui::ScaleForDpi(layout::kListTextMargin, dpi);
}

}  // namespace

int DroppedModeWidth(int dpi, const run::LoadsHere& loads) {
  return TextMeasure(dpi).Widest(EveryWayEntry(loads)) + ListEntryRoom(dpi);
}

layout::TextNeeds MeasureTexts(int dpi, const processors::Machine& machine, bool loadChanges) {
  const TextMeasure measure(dpi);
  const auto extent = [&](std::wstring_view text) { return measure.Extent(text); };
  const auto widest = [&](std::initializer_list<std::wstring_view> texts) {
    return measure.Widest(texts);
  };
  layout::TextNeeds needs;
  // The check box's caption starts a gap to the right of its box.
  const int box = std::max(ui::SystemMetricAt(SM_CXMENUCHECK, dpi),
                           ui::ScaleForDpi(layout::kCheckBoxSize, dpi));
  const SIZE dual = extent(texts::kDualCaption);
  needs.dual = {box + ui::ScaleForDpi(layout::kCheckBoxTextGap, dpi) + dual.cx,
                std::max<int>(box, dual.cy)};
  // The list's widest entry with the sieve, with its drop-down button and
  // the room the system keeps around the text; its height is the system's.
  // The entries with the vector load are longer: the dropped list is made
  // as wide as they need (DroppedModeWidth), while the closed one keeps the
  // window's size.
  needs.mode.width = measure.Widest({texts::kOneCpuEntry, texts::kTwoCpusEntry,
                                     texts::kAllCpusEntry, texts::kCoreByCoreEntry}) +
                     ListEntryRoom(dpi);
  const int buttonMargins = 2 * ui::ScaleForDpi(layout::kButtonTextMargin, dpi);
  for (auto [need, caption] : {std::pair{&needs.start, texts::kStartCaption},
                               std::pair{&needs.stop, texts::kStopCaption}}) {
    const SIZE size = extent(caption);
    *need = {size.cx + buttonMargins, size.cy + buttonMargins / 2};
  }
  const int panelMargins = 2 * ui::ScaleForDpi(layout::kPanelTextMargin, dpi);
  const std::wstring allCpusHint = WayHint({LoadMode::EveryCpu}, false, machine, loadChanges);
  needs.hintPanel =
      panelMargins + widest({texts::kSliderHint, texts::kDualHint, allCpusHint, texts::kStartHint,
                             texts::kStopHint, LogoHint(), texts::kReportHint});
  // The link's underline and its focus frame take a pixel on each side.
  const SIZE link = extent(texts::kReportCaption);
  needs.reportLink = {link.cx + 2, link.cy + 2};
  needs.widestHint =
      std::max(needs.hintPanel, panelMargins + measure.Widest(EveryWayHint(machine, loadChanges)));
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
