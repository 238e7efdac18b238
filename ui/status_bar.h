#pragma once

// The status bar at the bottom of a form: panels of fixed width, each with
// its own alignment. With AutoHint, panel 0 shows the application's hint.

#include <string>
#include <vector>

#include "control.h"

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
};

class StatusBar : public Control {
 public:
  StatusBar(HWND parent, const StatusBarArgs& args, HFONT font);
  ~StatusBar() override;

  void SetPanelText(size_t panel, const std::wstring& text);
  // New height and panel widths (the last panel still reaches to the end);
  // the bar lies again along the bottom of its parent, as wide as it.
  void SetGeometry(int height, const std::vector<int>& panelWidths);

 private:
  void Place();

  StatusBarArgs args_;
};

}  // namespace ui
