#pragma once

// Where everything of the main window goes at a display scale. The window is
// defined in pixels at 96 dpi (100 %); at another DPI every place, size and
// font height is scaled from that definition, and a control whose caption
// would not fit in the scaled font grows until it does. At 96 dpi the layout
// is the definition itself. Portable: no platform headers.

#include "geometry.h"

namespace layout {

using ui::Bounds;

struct Extent {
  int width = 0;
  int height = 0;
  bool operator==(const Extent&) const = default;
};

// What the window's texts need at a DPI, in pixels, measured in the fonts
// of that DPI: each control's caption together with what the control draws
// around it (the check box's box, a button's edges, the list's button), and
// the widest text of each status panel with the panel's borders. Zero
// needs nothing.
struct TextNeeds {
  Extent dual;
  Extent start;
  Extent stop;
  int hintPanel = 0;
  int statePanel = 0;
  Extent mode;
  // The widest hint of all, with the panel's borders. A hint wider than the
  // hint panel takes the whole status bar while it shows (the way-to-load
  // list's hints are long), so the window must be at least this wide.
  int widestHint = 0;
  // The link to the last run's report, its underline included.
  Extent reportLink{};
};

// The slider's parts: the read-out's width, the spin buttons' width and the
// height of each, the thumb's width, and the gap between the parts.
struct SliderParts {
  int displayWidth = 0;
  int spinWidth = 0;
  int spinBtnHeight = 0;
  int sliderWidth = 0;
  int gap = 0;
  bool operator==(const SliderParts&) const = default;
};

struct MainWindow {
  int dpi = 0;
  Extent client;
  Bounds logoPanel;
  Bounds logo;
  // The link to the last run's report: in the logo panel's lower right
  // corner, in the panel's coordinates.
  Bounds reportLink;
  Bounds slider;
  Bounds dual;
  Bounds mode;  // the way-to-load list, closed
  Bounds start;
  Bounds stop;
  Bounds statusBar;
  int hintPanelWidth = 0;   // status panel 0
  int statePanelWidth = 0;  // status panel 1 as defined; it reaches to the end of the bar
  int fontHeight = 0;       // of the form; negative: character height, as in LOGFONT
  int sliderFontHeight = 0;
  SliderParts sliderParts;
  int logoArtPercent = 100;  // the drawing of the logo to show, see LogoArtPercent
};

// The window at `dpi` for texts that need `needs`.
MainWindow MainWindowAt(int dpi, const TextNeeds& needs = {});

// The logo is drawn for 100, 150 and 200 %. At those scales the drawing is
// shown as it is; between them the next larger one is scaled down, and
// below 100 % or above 200 % the nearest one is scaled.
int LogoArtPercent(int dpi);

// The box of a check box, and the gaps a caption keeps inside its control,
// in pixels at 96 dpi: the check box's caption starts this far right of its
// box, and a button's caption keeps this much room on each side.
inline constexpr int kCheckBoxSize = 13;
inline constexpr int kCheckBoxTextGap = 4;
inline constexpr int kButtonTextMargin = 6;
// The room a drop-down list keeps on each side of its entry's text, its
// frame included; its drop-down button comes on top.
inline constexpr int kListTextMargin = 4;
// The room a status panel's text keeps on each side, borders included.
inline constexpr int kPanelTextMargin = 5;

}  // namespace layout
