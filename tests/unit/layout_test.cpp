#include "layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace ui {

// What a failing check shows.
std::ostream& operator<<(std::ostream& out, const Bounds& b) {
  return out << "{" << b.left << ", " << b.top << ", " << b.width << " x " << b.height << "}";
}

}  // namespace ui

namespace layout {

std::ostream& operator<<(std::ostream& out, const Extent& e) {
  return out << e.width << " x " << e.height;
}
std::ostream& operator<<(std::ostream& out, const SliderParts& p) {
  return out << "{read-out " << p.displayWidth << ", spin " << p.spinWidth << " x "
             << p.spinBtnHeight << ", thumb " << p.sliderWidth << ", gap " << p.gap << "}";
}

}  // namespace layout

namespace {

using Box = ui::Bounds;
using layout::Extent;
using layout::MainWindowAt;

// Every box of the window with its name, for tables.
std::vector<std::pair<const char*, Box>> BoxesOf(const layout::MainWindow& w) {
  return {{"logo panel", w.logoPanel}, {"logo", w.logo},   {"slider", w.slider},
          {"check box", w.dual},       {"Start", w.start}, {"Abbruch", w.stop},
          {"status bar", w.statusBar}};
}

TEST(MainWindowLayout, At96DpiIsTheDefinitionItself) {
  // Texts that fit, as they do at 96 dpi: the check box holds its caption
  // with nothing to spare.
  const layout::TextNeeds fitting{{145, 17}, {40, 20}, {55, 20}, 160, 70, {140, 17}};
  for (const auto& w : {MainWindowAt(96), MainWindowAt(96, fitting)}) {
    EXPECT_EQ(w.client, (Extent{307, 243}));
    const std::vector<std::pair<const char*, Box>> expected = {
        {"logo panel", {0, 0, 307, 89}},  {"logo", {24, 16, 164, 55}},
        {"slider", {6, 96, 297, 36}},     {"check box", {8, 144, 145, 17}},
        {"Start", {48, 184, 100, 25}},    {"Abbruch", {160, 184, 100, 25}},
        {"status bar", {0, 224, 307, 19}}};
    EXPECT_EQ(BoxesOf(w), expected);
    EXPECT_EQ(w.hintPanelWidth, 220);
    EXPECT_EQ(w.statePanelWidth, 50);
    EXPECT_EQ(w.fontHeight, -11);
    EXPECT_EQ(w.sliderFontHeight, -11);
    EXPECT_EQ(w.sliderParts, (layout::SliderParts{30, 13, 10, 14, 2}));
    EXPECT_EQ(w.logoArtPercent, 100);
  }
}

TEST(MainWindowLayout, ScalesEveryPlaceSizeAndFontFromTheDefinition) {
  struct Case {
    int dpi;
    Extent client;
    Box slider;
    Box dual;
    Box stop;
    int barHeight;
    int hintPanel;
    int font;
    layout::SliderParts parts;
  };
  // Edges are scaled and rounded half away from zero: at 150 % the slider's
  // right edge, 303, becomes 454.5 and so 455.
  const Case cases[] = {
      {120,
       {384, 304},
       {8, 120, 371, 45},
       {10, 180, 181, 21},
       {200, 230, 125, 31},
       24,
       275,
       -14,
       {38, 16, 13, 18, 3}},
      {144,
       {461, 365},
       {9, 144, 446, 54},
       {12, 216, 218, 26},
       {240, 276, 150, 38},
       29,
       330,
       -17,
       {45, 20, 15, 21, 3}},
      {192,
       {614, 486},
       {12, 192, 594, 72},
       {16, 288, 290, 34},
       {320, 368, 200, 50},
       38,
       440,
       -22,
       {60, 26, 20, 28, 4}},
      {72,
       {230, 182},
       {5, 72, 222, 27},
       {6, 108, 109, 13},
       {120, 138, 75, 19},
       14,
       165,
       -8,
       {23, 10, 8, 11, 2}},
  };
  for (const auto& c : cases) {
    const auto w = MainWindowAt(c.dpi);
    EXPECT_EQ(w.client, c.client) << c.dpi;
    EXPECT_EQ(w.slider, c.slider) << c.dpi;
    EXPECT_EQ(w.dual, c.dual) << c.dpi;
    EXPECT_EQ(w.stop, c.stop) << c.dpi;
    EXPECT_EQ(w.statusBar, (Box{0, c.client.height - c.barHeight, c.client.width, c.barHeight}))
        << c.dpi;
    EXPECT_EQ(w.hintPanelWidth, c.hintPanel) << c.dpi;
    EXPECT_EQ(w.fontHeight, c.font) << c.dpi;
    EXPECT_EQ(w.sliderParts, c.parts) << c.dpi;
  }
}

TEST(MainWindowLayout, KeepsItsShapeAtEveryScale) {
  for (int dpi = 72; dpi <= 480; dpi += 6) {
    const auto w = MainWindowAt(dpi);
    // The logo panel and the status bar span the client, at its top and bottom.
    EXPECT_EQ(w.logoPanel.width, w.client.width) << dpi;
    EXPECT_EQ(w.statusBar.width, w.client.width) << dpi;
    EXPECT_EQ(w.statusBar.Bottom(), w.client.height) << dpi;
    // Everything lies inside the client, in the order defined.
    for (const auto& [name, box] : BoxesOf(w)) {
      EXPECT_GE(box.left, 0) << name << " at " << dpi;
      EXPECT_LE(box.Right(), w.client.width) << name << " at " << dpi;
      EXPECT_LE(box.Bottom(), w.client.height) << name << " at " << dpi;
    }
    EXPECT_LE(w.logo.Bottom(), w.logoPanel.Bottom()) << dpi;
    EXPECT_LT(w.logoPanel.Bottom(), w.slider.top) << dpi;
    EXPECT_LT(w.slider.Bottom(), w.dual.top) << dpi;
    EXPECT_LT(w.dual.Bottom(), w.start.top) << dpi;
    EXPECT_LT(w.start.Right(), w.stop.left) << dpi;
    EXPECT_LT(w.stop.Bottom(), w.statusBar.top) << dpi;
    // Sizes grow with the scale, within a pixel of it.
    EXPECT_NEAR(w.client.width, 307.0 * dpi / 96, 0.5) << dpi;
    EXPECT_NEAR(w.slider.width, 297.0 * dpi / 96, 1.0) << dpi;
    EXPECT_NEAR(-w.fontHeight, 11.0 * dpi / 96, 0.5) << dpi;
  }
}

TEST(MainWindowLayout, AControlGrowsToFitItsCaptionAndNeverShrinks) {
  // At 150 % the check box's caption in the scaled font needs more than 145 x 1.5.
  const auto grown = MainWindowAt(144, {{232, 30}, {}, {}, 0, 0, {}});
  EXPECT_EQ(grown.dual, (Box{12, 216, 232, 30}));
  EXPECT_EQ(grown.client, (Extent{461, 365})) << "room enough without growing the window";

  // Needs below the scaled sizes change nothing.
  const auto small = MainWindowAt(144, {{100, 10}, {50, 10}, {50, 10}, 100, 50, {100, 10}});
  const auto plain = MainWindowAt(144);
  EXPECT_EQ(BoxesOf(small), BoxesOf(plain));
  EXPECT_EQ(small.hintPanelWidth, plain.hintPanelWidth);

  // A wider Start pushes Abbruch along, keeping their gap.
  const auto wideStart = MainWindowAt(96, {{}, {130, 25}, {}, 0, 0, {}});
  EXPECT_EQ(wideStart.start, (Box{48, 184, 130, 25}));
  EXPECT_EQ(wideStart.stop, (Box{190, 184, 100, 25}));
}

TEST(MainWindowLayout, TheWindowWidensWhereAControlOrAStatusTextWouldNotFit) {
  // A caption too wide for the window: the way-to-load list beside it moves
  // along, and the window holds both, keeping the slider's margin.
  const auto wideBox = MainWindowAt(96, {{320, 17}, {}, {}, 0, 0, {110, 17}});
  EXPECT_EQ(wideBox.mode, (Box{8 + 320 + 7, 144, 110, 17}));
  EXPECT_EQ(wideBox.client.width, 8 + 320 + 7 + 110 + 4);
  EXPECT_EQ(wideBox.logoPanel.width, wideBox.client.width);
  EXPECT_EQ(wideBox.statusBar.width, wideBox.client.width);

  // A longer hint widens the hint panel; a longer state then needs a wider window.
  const auto wideHint = MainWindowAt(96, {{}, {}, {}, 250, 80, {}});
  EXPECT_EQ(wideHint.hintPanelWidth, 250);
  EXPECT_EQ(wideHint.client.width, 330);
  const auto wideState = MainWindowAt(96, {{}, {}, {}, 0, 120, {}});
  EXPECT_EQ(wideState.hintPanelWidth, 220);
  EXPECT_EQ(wideState.client.width, 340);
  EXPECT_EQ(wideState.client.height, 243);

  // A hint wider than the hint panel takes the whole bar: it widens neither
  // the panel nor, as long as the bar holds it, the window.
  const auto spanningHint = MainWindowAt(96, {{}, {}, {}, 200, 80, {}, 300});
  EXPECT_EQ(spanningHint.hintPanelWidth, 220);
  EXPECT_EQ(spanningHint.client.width, 307);
  const auto tooWideForTheBar = MainWindowAt(96, {{}, {}, {}, 200, 80, {}, 330});
  EXPECT_EQ(tooWideForTheBar.hintPanelWidth, 220);
  EXPECT_EQ(tooWideForTheBar.client.width, 330);
}

TEST(MainWindowLayout, TheWayToLoadListSitsBesideTheSecondCpuBoxAtEveryScale) {
  // Under Abbruch's column, on the second-CPU box's row, scaled by its edges.
  const std::pair<int, Box> defined[] = {{96, {160, 144, 140, 17}},
                                         {120, {200, 180, 175, 21}},
                                         {144, {240, 216, 210, 26}},
                                         {192, {320, 288, 280, 34}}};
  for (const auto& [dpi, box] : defined) {
    const auto w = MainWindowAt(dpi);
    EXPECT_EQ(w.mode, box) << dpi;
  }
  for (int dpi = 72; dpi <= 480; dpi += 6) {
    const auto w = MainWindowAt(dpi);
    EXPECT_EQ(w.mode.top, w.dual.top) << dpi;
    EXPECT_LT(w.dual.Right(), w.mode.left) << dpi;
    EXPECT_LE(w.mode.Right(), w.client.width) << dpi;
    EXPECT_LT(w.slider.Bottom(), w.mode.top) << dpi;
    EXPECT_LT(w.mode.Bottom(), w.stop.top) << dpi;
    EXPECT_EQ(w.mode.left, w.stop.left) << "under Abbruch at " << dpi;
  }
}

TEST(MainWindowLayout, AGrownSecondCpuBoxPushesTheWayToLoadListWhichGivesUpSpareRoomFirst) {
  struct Case {
    std::string what;
    layout::TextNeeds needs;
    Box mode;
    int clientWidth;
  };
  // At 144 dpi the boxes are 12..230 and 240..450, 10 apart; the slider's
  // right margin is 6.
  const Case cases[] = {
      {"both fit as scaled", {{200, 26}, {}, {}, 0, 0, {150, 26}}, {240, 216, 210, 26}, 461},
      {"a wider second-CPU box: the other keeps its right edge",
       {{232, 26}, {}, {}, 0, 0, {150, 26}},
       {254, 216, 196, 26},
       461},
      {"no room left for its caption: it reaches further and the window widens",
       {{232, 26}, {}, {}, 0, 0, {230, 26}},
       {254, 216, 230, 26},
       254 + 230 + 6},
      {"its own caption too wide", {{}, {}, {}, 0, 0, {260, 30}}, {240, 216, 260, 30}, 506},
  };
  for (const auto& c : cases) {
    const auto w = MainWindowAt(144, c.needs);
    EXPECT_EQ(w.mode, c.mode) << c.what;
    EXPECT_EQ(w.client.width, c.clientWidth) << c.what;
    EXPECT_EQ(w.logoPanel.width, w.client.width) << c.what;
    EXPECT_EQ(w.statusBar.width, w.client.width) << c.what;
  }
}

TEST(LogoArtPercent, TheDrawingForTheScaleOrTheNextLargerOne) {
  const std::pair<int, int> cases[] = {{72, 100},  {96, 100},  {97, 150},  {120, 150}, {144, 150},
                                       {145, 200}, {168, 200}, {192, 200}, {240, 200}, {288, 200}};
  for (const auto& [dpi, percent] : cases) EXPECT_EQ(layout::LogoArtPercent(dpi), percent) << dpi;
}

}  // namespace
