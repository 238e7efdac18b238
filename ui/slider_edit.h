#pragma once

// TSliderEdit: a whole-number slider with a digital read-out of its value and
// spin buttons beside it. The parts are the system's own controls (a static
// read-out, an up-down control, a trackbar), so screen readers and UI
// automation can read and move them; the slider takes the keyboard focus.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "form.h"
#include "handle.h"
#include "paint.h"
#include "slider_steps.h"
#include "window.h"

namespace ui {

enum class RulerDirection { Horizontal, Vertical };
enum class TickStyle { None, Marks };

struct SliderEditArgs {
  Bounds bounds;
  std::wstring hint;
  int minValue = 0;
  int maxValue = 100;
  int value = 0;
  int smallChange = 1;
  int mediumChange = 10;
  int largeChange = 100;
  // Sizes in pixels.
  int displayWidth = 30;   // width of the read-out
  int sliderWidth = 14;    // width of the slider's thumb
  int spinBtnHeight = 10;  // height of each spin button
  int spinWidth = 13;      // width of the spin buttons
  int gap = 2;             // between the read-out, the spin buttons and the slider
  RulerDirection rulerDirection = RulerDirection::Horizontal;
  TickStyle tickStyle = TickStyle::None;
  Bevel bevelStyle = Bevel::None;
  int bevelWidth = 0;
  int borderWidth = 0;
  bool focusRect = false;  // the system's dotted focus rectangle on the slider
  COLORREF background = ::GetSysColor(COLOR_BTNFACE);
  COLORREF numBackground = RGB(0, 0, 0);
  COLORREF numFrame = ::GetSysColor(COLOR_WINDOWFRAME);
  COLORREF ruler = ::GetSysColor(COLOR_BTNFACE);
  COLORREF sliderBorder = RGB(192, 192, 192);
  COLORREF sliderTop = ::GetSysColor(COLOR_BTNFACE);
  COLORREF sliderMark = RGB(0, 128, 0);
  COLORREF tickMarks = ::GetSysColor(COLOR_BTNTEXT);
  COLORREF numColor = RGB(0, 255, 0);
  FontArgs font{L"MS Sans Serif", -11, true};
};

class TSliderEdit : public Window {
 public:
  TSliderEdit(HWND parent, const SliderEditArgs& args);
  ~TSliderEdit() override;

  [[nodiscard]] int Value() const { return value_; }
  // Keeps the value within MinValue..MaxValue; OnChange runs if it changed.
  void SetValue(int value);

  // Runs once for every change of Value, whatever changed it.
  std::function<void()> OnChange;

  void SetEnabled(bool enabled) override;

  // Takes the place, the part sizes and the font of `args` (at another
  // display scale, say); its other settings stay as they are.
  void SetLayout(const SliderEditArgs& args);

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateParts();
  void PlaceParts();
  void ShowValue();
  // Value to trackbar position and back.
  [[nodiscard]] int Mirrored(int valueOrPosition) const;
  LRESULT DrawSliderPart(NMCUSTOMDRAW& draw) const;
  static LRESULT CALLBACK SliderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);

  SliderEditArgs args_;
  slider::Range range_;
  int value_;
  UniqueFont font_;
  UniqueBrush backgroundBrush_;
  UniqueBrush numBrush_;
  // The parts are children of this window and destroyed with it.
  HWND readOut_ = nullptr;
  HWND spin_ = nullptr;
  HWND slider_ = nullptr;
};

}  // namespace ui
