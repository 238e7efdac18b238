#pragma once

// A plain container with an optional outer and inner bevel.

#include "handle.h"
#include "paint.h"
#include "window.h"

namespace ui {

struct PanelArgs {
  Bounds bounds;
  COLORREF color = ::GetSysColor(COLOR_BTNFACE);
  Bevel outer = Bevel::Raised;
  Bevel inner = Bevel::None;
  int bevelWidth = 1;
};

class Panel : public Window {
 public:
  Panel(HWND parent, const PanelArgs& args);
  ~Panel() override;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  PanelArgs args_;
  UniqueBrush brush_;
};

}  // namespace ui
