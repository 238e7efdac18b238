#pragma once

// A drop-down list: the system's combo box with a list to pick from and no
// edit field (CBS_DROPDOWNLIST), so that the keyboard, screen readers and
// other programs read and set it as they do any Windows list.

#include <functional>
#include <string>
#include <vector>

#include "control.h"

namespace ui {

struct ComboBoxArgs {
  // The closed list's place; its height is the system's, from the font.
  Bounds bounds;
  // The dropped list's width, where its entries need more than the closed
  // field's; the system never makes it narrower than the field.
  int droppedWidth = 0;
  std::vector<std::wstring> items;
  int selected = 0;
  std::wstring hint;
  bool enabled = true;
};

class ComboBox : public Control {
 public:
  ComboBox(HWND parent, const ComboBoxArgs& args, HFONT font);

  [[nodiscard]] int Selected() const;
  // Selects an entry; OnChange does not run, as for any change not made by the user.
  void SetSelected(int index);
  // Gives an entry a new text; the selection stays.
  void SetItemText(int index, const std::wstring& text);
  // The closed list at `bounds`; the dropped one shows every entry below it.
  void SetBounds(const Bounds& bounds) override;
  // The dropped list's width (CB_SETDROPPEDWIDTH), for its longest entry.
  void SetDroppedWidth(int width);

  // Runs whenever the user picks another entry, by mouse or keyboard.
  std::function<void()> OnChange;

  void OnCommand(WORD code) override;
};

}  // namespace ui
