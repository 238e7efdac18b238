#pragma once

// A bitmap from the program's resources; the control takes the bitmap's size.

#include <functional>

#include "control.h"
#include "handle.h"

namespace ui {

struct PictureArgs {
  int left = 0;
  int top = 0;
  const wchar_t* bitmapResource = nullptr;
  std::wstring hint;
  // Accessible name: what a screen reader says for the picture.
  std::wstring name;
  HCURSOR cursor = nullptr;
};

class Picture : public Control {
 public:
  Picture(HWND parent, const PictureArgs& args);

  std::function<void()> OnClick;

  void OnCommand(WORD code) override;

 private:
  UniqueBitmap bitmap_;
};

}  // namespace ui
