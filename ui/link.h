#pragma once

// A link in the text: the system's own link control, so a screen reader names
// it and the keyboard reaches it (Tab, then Enter or Space) like any link.

#include <functional>
#include <string>

#include "control.h"

namespace ui {

struct LinkArgs {
  Bounds bounds;
  std::wstring caption;  // plain text: all of it is the link
  std::wstring hint;
  bool visible = true;
};

class Link : public Control {
 public:
  Link(HWND parent, const LinkArgs& args, HFONT font);

  void SetVisible(bool visible);

  // Runs on a click or on Enter while the link has the focus.
  std::function<void()> OnClick;

  LRESULT OnNotify(const NMHDR& header) override;
};

}  // namespace ui
