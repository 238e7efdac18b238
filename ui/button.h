#pragma once

// A push button and a check box: the system's own controls, so screen
// readers name and press them like any other.

#include <functional>
#include <string>

#include "control.h"

namespace ui {

struct ButtonArgs {
  Bounds bounds;
  std::wstring caption;
  std::wstring hint;
  bool enabled = true;
};

class Button : public Control {
 public:
  Button(HWND parent, const ButtonArgs& args, HFONT font);

  std::function<void()> OnClick;

  void OnCommand(WORD code) override;
};

class CheckBox : public Control {
 public:
  CheckBox(HWND parent, const ButtonArgs& args, HFONT font);

  [[nodiscard]] bool Checked() const;
  // Ticks or clears the box; OnClick does not run, as for any change not
  // made by the user.
  void SetChecked(bool checked);

  // Runs whenever the box is ticked or cleared, by mouse or keyboard.
  std::function<void()> OnClick;

  void OnCommand(WORD code) override;
};

}  // namespace ui
