#pragma once

// A bitmap from the program's resources, shown in a place of a given size:
// as it is where the sizes agree, else scaled smoothly to fit. A picture
// drawn for several display scales shows the drawing for the scale.

#include <functional>

#include "control.h"
#include "handle.h"

namespace ui {

struct PictureArgs {
  Bounds bounds;  // the size a bitmap drawn for this scale has
  const wchar_t* bitmapResource = nullptr;
  std::wstring hint;
  // Accessible name: what a screen reader says for the picture.
  std::wstring name;
  HCURSOR cursor = nullptr;
};

class Picture : public Control {
 public:
  Picture(HWND parent, const PictureArgs& args);

  // Shows another bitmap resource in another place: the drawing for a new
  // display scale.
  void Show(const wchar_t* bitmapResource, const Bounds& bounds);

  std::function<void()> OnClick;

  void OnCommand(WORD code) override;

 private:
  UniqueBitmap bitmap_;
};

}  // namespace ui
