#include "layout.h"

#include <algorithm>

#include "dpi_scale.h"

namespace layout {

namespace {

// The window as defined, in pixels at 96 dpi.
constexpr Extent kClient{307, 243};
constexpr int kLogoPanelHeight = 89;
constexpr Bounds kLogo{24, 16, 164, 55};
constexpr Bounds kSlider{6, 96, 297, 36};
constexpr Bounds kDual{8, 144, 145, 17};
constexpr Bounds kMode{160, 144, 140, 17};
constexpr Bounds kStart{48, 184, 100, 25};
constexpr Bounds kStop{160, 184, 100, 25};
constexpr int kStatusBarHeight = 19;
// The report's link keeps this much room to the logo panel's right and
// bottom edges, its bevel included.
constexpr int kReportLinkMargin = 6;
constexpr int kHintPanelWidth = 220;
constexpr int kStatePanelWidth = 50;
constexpr int kFontHeight = -11;
constexpr SliderParts kSliderParts{30, 13, 10, 14, 2};

// Edges are scaled, not sizes, so that what touches at 96 dpi still touches.
Bounds Scaled(const Bounds& box, int dpi) {
  const int left = ui::ScaleForDpi(box.left, dpi);
  const int top = ui::ScaleForDpi(box.top, dpi);
  return {left, top, ui::ScaleForDpi(box.Right(), dpi) - left,
          ui::ScaleForDpi(box.Bottom(), dpi) - top};
}

// A control as large as its scaled place, or as its caption needs.
Bounds Fitted(Bounds box, const Extent& need) {
  box.width = std::max(box.width, need.width);
  box.height = std::max(box.height, need.height);
  return box;
}

}  // namespace

int LogoArtPercent(int dpi) {
  if (dpi <= ui::kBaseDpi) return 100;
  if (dpi <= ui::kBaseDpi * 3 / 2) return 150;
  return 200;
}

MainWindow MainWindowAt(int dpi, const TextNeeds& needs) {
  MainWindow window;
  window.dpi = dpi;
  window.fontHeight = ui::ScaleForDpi(kFontHeight, dpi);
  window.sliderFontHeight = window.fontHeight;
  window.sliderParts = {
      ui::ScaleForDpi(kSliderParts.displayWidth, dpi), ui::ScaleForDpi(kSliderParts.spinWidth, dpi),
      ui::ScaleForDpi(kSliderParts.spinBtnHeight, dpi),
      ui::ScaleForDpi(kSliderParts.sliderWidth, dpi), ui::ScaleForDpi(kSliderParts.gap, dpi)};
  window.logo = Scaled(kLogo, dpi);
  window.logoArtPercent = LogoArtPercent(dpi);
  window.slider = Scaled(kSlider, dpi);
  window.dual = Fitted(Scaled(kDual, dpi), needs.dual);
  // A grown second-CPU box pushes the way-to-load list along, keeping their
  // gap; the list gives up room its entries do not need before it reaches
  // further right.
  const Bounds mode = Scaled(kMode, dpi);
  const int boxGap = mode.left - Scaled(kDual, dpi).Right();
  const int modeLeft = std::max(mode.left, window.dual.Right() + boxGap);
  window.mode =
      Fitted({modeLeft, mode.top, std::max(mode.Right() - modeLeft, needs.mode.width), mode.height},
             needs.mode);
  window.start = Fitted(Scaled(kStart, dpi), needs.start);
  window.stop = Fitted(Scaled(kStop, dpi), needs.stop);
  // A grown Start keeps its distance to Abbruch.
  const int buttonGap = Scaled(kStop, dpi).left - Scaled(kStart, dpi).Right();
  window.stop.left = std::max(window.stop.left, window.start.Right() + buttonGap);

  // The client is as wide as defined, or wider where a control or a status
  // panel would not fit: each keeps its right-hand margin of the slider's.
  const int margin = ui::ScaleForDpi(kClient.width, dpi) - ui::ScaleForDpi(kSlider.Right(), dpi);
  window.hintPanelWidth = std::max(ui::ScaleForDpi(kHintPanelWidth, dpi), needs.hintPanel);
  window.statePanelWidth = ui::ScaleForDpi(kStatePanelWidth, dpi);
  int width = ui::ScaleForDpi(kClient.width, dpi);
  for (const Bounds* box :
       {&window.slider, &window.dual, &window.mode, &window.start, &window.stop}) {
    width = std::max(width, box->Right() + margin);
  }
  width = std::max({width, window.hintPanelWidth + needs.statePanel, needs.widestHint});
  window.client = {width, ui::ScaleForDpi(kClient.height, dpi)};

  window.logoPanel = {0, 0, width, ui::ScaleForDpi(kLogoPanelHeight, dpi)};
  const int linkMargin = ui::ScaleForDpi(kReportLinkMargin, dpi);
  window.reportLink = {window.logoPanel.width - linkMargin - needs.reportLink.width,
                       window.logoPanel.height - linkMargin - needs.reportLink.height,
                       needs.reportLink.width, needs.reportLink.height};
  const int barHeight = ui::ScaleForDpi(kStatusBarHeight, dpi);
  window.statusBar = {0, window.client.height - barHeight, width, barHeight};
  return window;
}

}  // namespace layout
