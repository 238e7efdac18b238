#pragma once

// The status bar at the bottom of a form: panels of fixed width, each with
// its own alignment. With AutoHint, panel 0 shows the application's hint; a
// hint too wide for panel 0 takes the whole bar for as long as it shows,
// as menu help does, and the other panels come back when it goes. While no
// hint shows, panel 0 shows the bar's own text, if it has one. A panel may
// have a tooltip of its own.

#include <string>
#include <vector>

#include "control.h"
#include "handle.h"

namespace ui {

enum class Alignment { Left, Center, Right };

struct StatusPanel {
  int width = 50;
  Alignment alignment = Alignment::Left;
};

struct StatusBarArgs {
  int height = 19;  // the bar lies along the bottom of its parent, as wide as it
  std::vector<StatusPanel> panels;
  bool autoHint = false;
  // The room a panel's text keeps on each side, borders included.
  int textMargin = 0;
};

class StatusBar : public Control {
 public:
  StatusBar(HWND parent, const StatusBarArgs& args, HFONT font);
  ~StatusBar() override;

  void SetPanelText(size_t panel, const std::wstring& text);
  // What panel 0 shows while no hint shows; empty: nothing. With
  // `untilHint`, it goes once a hint has shown (the pointer moved).
  void SetIdleText(const std::wstring& text, bool untilHint = false);
  // The tooltip of a panel, shown while the pointer rests on it; empty: none.
  void SetPanelTip(size_t panel, const std::wstring& text);
  // New height, panel widths (the last panel still reaches to the end) and
  // text margin; the bar lies again along the bottom of its parent, as wide
  // as it.
  void SetGeometry(int height, const std::vector<int>& panelWidths, int textMargin);

 private:
  void Place();
  // Panel 0 shows `text`, across the whole bar when it needs more room.
  void ShowHint(const std::wstring& text);
  [[nodiscard]] int TextWidth(const std::wstring& text) const;

  // Places each panel's tooltip over its panel.
  void PlaceTips();

  StatusBarArgs args_;
  std::wstring hint_;
  std::wstring idle_;
  bool idleUntilHint_ = false;
  // The tooltip control, made with the first tip; the tips by panel.
  UniqueWindow tips_;
  std::vector<std::wstring> tipTexts_;
  // Panel 0 spans the bar for a wide hint.
  bool hintSpans_ = false;
};

}  // namespace ui
