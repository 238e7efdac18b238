/*
 * Joins a static, an up-down control and a trackbar into one number input whose state is value_.
 * Thumb and spin button input arrives in HandleMessage as messages to the parent, while keys and
 * the wheel are caught in SliderProc, a subclass of the trackbar. These paths all end in SetValue,
 * which clamps, has ShowValue write the number to the three parts and then runs OnChange. The
 * read-out and the trackbar's channel and thumb are painted here too, on request from those
 * controls.
 */
#include "slider_edit.h"

#include <commctrl.h>

#include <optional>
#include <string>

#include "common_controls.h"

namespace ui {

namespace {

constexpr wchar_t kSliderEditClass[] = L"ui.SliderEdit";
constexpr UINT_PTR kSliderSubclassId = 1;
constexpr COLORREF kDisabledDigits = RGB(128, 128, 128);

// Nothing for a key the slider has no rule for, such as Tab; SliderProc then passes it on to the
// trackbar.
std::optional<slider::Key> KeyOf(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_LEFT:
      return slider::Key::Left;
    case VK_RIGHT:
      return slider::Key::Right;
    case VK_UP:
      return slider::Key::Up;
    case VK_DOWN:
      return slider::Key::Down;
    case VK_PRIOR:
      return slider::Key::PageUp;
    case VK_NEXT:
      return slider::Key::PageDown;
    case VK_HOME:
      return slider::Key::Home;
    case VK_END:
      return slider::Key::End;
    default:
      return std::nullopt;
  }
}

// The high bit of GetKeyState means the key is held, as of the message now being handled.
bool KeyDown(int virtualKey) { return (::GetKeyState(virtualKey) & 0x8000) != 0; }

}  // namespace

// value_ is clamped with range_, so range_ has to stay declared before it in the class. ShowValue
// is called directly at the end because SetValue would see no change and return; OnChange
// therefore does not run for the starting value.
TSliderEdit::TSliderEdit(HWND parent, const SliderEditArgs& args)
    : args_(args),
      range_{args.minValue, args.maxValue, args.smallChange, args.mediumChange, args.largeChange},
      value_(slider::Clamp(args.value, range_)),
      font_(CreateFontFrom(args.font)),
      backgroundBrush_(::CreateSolidBrush(args.background)),
      numBrush_(::CreateSolidBrush(args.numBackground)) {
  background = backgroundBrush_.get();
  hint = args.hint;
  CreateCustom(kSliderEditClass, parent, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
               WS_EX_CONTROLPARENT, args.bounds);
  CreateParts();
  ShowValue();
}

TSliderEdit::~TSliderEdit() {
  // The subclass carries a pointer to this object, so it must go before the members do. The slider
  // may already be gone, destroyed along with its parent window.
  if (slider_ != nullptr && ::IsWindow(slider_) != FALSE) {
    ::RemoveWindowSubclass(slider_, &TSliderEdit::SliderProc, kSliderSubclassId);
  }
  // backgroundBrush_ is deleted before the base class is destroyed, so the borrowed handle is
  // dropped first.
  background = nullptr;
}

// Creates the parts without a size, has PlaceParts lay them out, then gives them the range and
// step sizes. The subclass goes on last, once the slider is set up. The line and page sizes given
// to the trackbar serve its own mouse handling; SliderProc works out the key steps itself.
void TSliderEdit::CreateParts() {
  EnsureCommonControls(ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS);
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Owner-drawn, so the parent paints the digits in WM_DRAWITEM; ShowValue still sets the window
  // text.
  readOut_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, 0, 0, 0,
                               Handle(), nullptr, instance, nullptr);
  spin_ = ::CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Handle(),
                            nullptr, instance, nullptr);
  const bool vertical = args_.rulerDirection == RulerDirection::Vertical;
  // TBS_FIXEDLENGTH is what lets TBM_SETTHUMBLENGTH in PlaceParts set the thumb's size. The slider
  // is the one part with WS_TABSTOP, so Tab stops once in the whole control.
  DWORD sliderStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_FIXEDLENGTH;
  sliderStyle |= vertical ? TBS_VERT : TBS_HORZ;
  sliderStyle |= args_.tickStyle == TickStyle::None ? TBS_NOTICKS : TBS_AUTOTICKS;
  slider_ = ::CreateWindowExW(0, TRACKBAR_CLASSW, L"", sliderStyle, 0, 0, 0, 0, Handle(), nullptr,
                              instance, nullptr);
  PlaceParts();

  ::SendMessageW(spin_, UDM_SETRANGE32, static_cast<WPARAM>(range_.minValue), range_.maxValue);
  // Every step of the spin buttons is one SmallChange, however long they are held.
  UDACCEL accel{0, 1};
  ::SendMessageW(spin_, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
  ::SendMessageW(slider_, TBM_SETRANGEMIN, FALSE, range_.minValue);
  ::SendMessageW(slider_, TBM_SETRANGEMAX, FALSE, range_.maxValue);
  ::SendMessageW(slider_, TBM_SETLINESIZE, 0, range_.smallChange);
  ::SendMessageW(slider_, TBM_SETPAGESIZE, 0, range_.mediumChange);
  // Hides the focus rectangle from the start; SliderProc keeps later messages from bringing it
  // back.
  if (!args_.focusRect) {
    ::SendMessageW(slider_, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  }
  ::SetWindowSubclass(slider_, &TSliderEdit::SliderProc, kSliderSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
}

void TSliderEdit::PlaceParts() {
  // bevelWidth takes room only where a bevel is drawn; borderWidth does so in either case.
  const int inset = (args_.bevelStyle == Bevel::None ? 0 : args_.bevelWidth) + args_.borderWidth;
  const int width = args_.bounds.width - 2 * inset;
  const int height = args_.bounds.height - 2 * inset;
  // The up-down control stacks two buttons, and the read-out is made equally tall.
  const int partHeight = 2 * args_.spinBtnHeight;
  const bool vertical = args_.rulerDirection == RulerDirection::Vertical;

  // Read-out and spin buttons side by side; the slider fills the rest, to
  // their right (horizontal) or below them (vertical).
  const int partTop = vertical ? inset : inset + (height - partHeight) / 2;
  // With the default sizes and no inset, the slider starts at 30 + 13 + 2 * 2 = 47. In the
  // vertical layout it starts at 2 * 10 + 2 = 22 from the top.
  RECT slider{inset + args_.displayWidth + args_.spinWidth + 2 * args_.gap, inset, inset + width,
              inset + height};
  if (vertical) slider = {inset, inset + partHeight + args_.gap, inset + width, inset + height};
  constexpr UINT kMove = SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(readOut_, nullptr, inset, partTop, args_.displayWidth, partHeight, kMove);
  ::SetWindowPos(spin_, nullptr, inset + args_.displayWidth + args_.gap, partTop, args_.spinWidth,
                 partHeight, kMove);
  ::SetWindowPos(slider_, nullptr, slider.left, slider.top, slider.right - slider.left,
                 slider.bottom - slider.top, kMove);
  ::SendMessageW(readOut_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // The thumb's extent across the ruler; the system derives its width from it.
  ::SendMessageW(slider_, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(2 * args_.sliderWidth), 0);
}

// Copies sizes, place and font field by field, so the range, colours and direction in args_ stay
// as they were built. PlaceParts reads args_, so it has to run after the copies.
void TSliderEdit::SetLayout(const SliderEditArgs& args) {
  args_.bounds = args.bounds;
  args_.displayWidth = args.displayWidth;
  args_.spinWidth = args.spinWidth;
  args_.spinBtnHeight = args.spinBtnHeight;
  args_.sliderWidth = args.sliderWidth;
  args_.gap = args.gap;
  args_.font = args.font;
  // The read-out lets go of the old font before it is deleted.
  UniqueFont old = std::exchange(font_, CreateFontFrom(args_.font));
  SetBounds(args_.bounds);
  PlaceParts();
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TSliderEdit::SetValue(int value) {
  const int clamped = slider::Clamp(value, range_);
  // Stops here when nothing changes, which keeps OnChange to real changes: at 100 in a range of 0
  // to 100, a request for 150 is clamped to 100 and ends here.
  if (clamped == value_) return;
  value_ = clamped;
  ShowValue();
  // Runs last, so a handler that reads Value or calls SetValue again finds the value and the parts
  // in step.
  if (OnChange) OnChange();
}

void TSliderEdit::SetEnabled(bool enabled) {
  Window::SetEnabled(enabled);
  // A disabled parent already takes no input; the parts are switched too so
  // that they look it.
  for (HWND part : {readOut_, spin_, slider_}) ::EnableWindow(part, enabled ? TRUE : FALSE);
  ::InvalidateRect(readOut_, nullptr, TRUE);
}

int TSliderEdit::Mirrored(int valueOrPosition) const {
  // A vertical ruler has its maximum at the top, where a trackbar has its
  // minimum; the mapping is its own inverse.
  const bool vertical = args_.rulerDirection == RulerDirection::Vertical;
  // For a range of 10 to 50, value 20 becomes position 50 + 10 - 20 = 40, and position 40 becomes
  // value 20 again.
  return vertical ? range_.maxValue + range_.minValue - valueOrPosition : valueOrPosition;
}

void TSliderEdit::ShowValue() {
  ::SetWindowTextW(readOut_, std::to_wstring(value_).c_str());
  ::SendMessageW(slider_, TBM_SETPOS, TRUE, Mirrored(value_));
  ::SendMessageW(spin_, UDM_SETPOS32, 0, value_);
}

LRESULT TSliderEdit::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      // lParam names the control that scrolled; scroll messages from anything else go to the base
      // class.
      if (reinterpret_cast<HWND>(lParam) == slider_) {
        // Mouse on the ruler or the thumb: the trackbar has moved already.
        SetValue(Mirrored(static_cast<int>(::SendMessageW(slider_, TBM_GETPOS, 0, 0))));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->hwndFrom == spin_ && header->code == UDN_DELTAPOS) {
        // iDelta counts steps, not units, as the acceleration set in CreateParts is 1: with a
        // smallChange of 5, one click up takes 20 to 25.
        SetValue(slider::Step(value_, reinterpret_cast<NMUPDOWN*>(lParam)->iDelta, range_));
        return TRUE;  // the up-down control keeps the position ShowValue gives it
      }
      if (header->hwndFrom == slider_ && header->code == NM_CUSTOMDRAW) {
        // The result tells the trackbar which parts to leave undrawn, so it must be returned
        // unchanged.
        return DrawSliderPart(*reinterpret_cast<NMCUSTOMDRAW*>(lParam));
      }
      break;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.hwndItem != readOut_) break;
      RECT rect = item.rcItem;
      FrameSolid(item.hDC, rect, args_.numFrame);
      ::InflateRect(&rect, -1, -1);
      // The rectangle was shrunk by one pixel, so the fill leaves the frame standing.
      FillSolid(item.hDC, rect, args_.numBackground);
      // Deselects the font again on leaving the case, so the DC does not keep hold of font_.
      const SelectedObject font(item.hDC, font_.get());
      ::SetBkMode(item.hDC, TRANSPARENT);
      ::SetTextColor(item.hDC, Enabled() ? args_.numColor : kDisabledDigits);
      // Drawn from value_ rather than from the static's window text.
      const std::wstring text = std::to_wstring(value_);
      ::DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      const HDC dc = ::BeginPaint(Handle(), &paint);
      RECT rect{};
      ::GetClientRect(Handle(), &rect);
      // Just the bevel is drawn here; the child windows paint themselves, and WS_CLIPCHILDREN
      // keeps this drawing off them.
      DrawBevel(dc, rect, args_.bevelStyle, args_.bevelWidth);
      ::EndPaint(Handle(), &paint);
      return 0;
    }
    default:
      break;
  }
  return Window::HandleMessage(message, wParam, lParam);
}

// The trackbar asks in stages: the answer to CDDS_PREPAINT requests a call for each part, and
// CDDS_ITEMPREPAINT then names the part. CDRF_SKIPDEFAULT means it has been drawn here.
LRESULT TSliderEdit::DrawSliderPart(NMCUSTOMDRAW& draw) const {
  if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  RECT rect = draw.rc;
  switch (draw.dwItemSpec) {
    case TBCD_CHANNEL:
      ::DrawEdge(draw.hdc, &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      // BF_ADJUST has shrunk rect to the inside of the edge, so the fill does not cover it.
      FillSolid(draw.hdc, rect, args_.ruler);
      return CDRF_SKIPDEFAULT;
    // Works from the outside in: border, raised edge, face, mark. Each step shrinks rect for the
    // next.
    case TBCD_THUMB: {
      FrameSolid(draw.hdc, rect, args_.sliderBorder);
      ::InflateRect(&rect, -1, -1);
      ::DrawEdge(draw.hdc, &rect, EDGE_RAISED, BF_RECT | BF_ADJUST);
      FillSolid(draw.hdc, rect, args_.sliderTop);
      // The mark: a line across the thumb's middle, along the ruler's normal.
      const bool vertical = args_.rulerDirection == RulerDirection::Vertical;
      const COLORREF mark = Enabled() ? args_.sliderMark : ::GetSysColor(COLOR_GRAYTEXT);
      if (vertical) {
        const LONG middle = (rect.top + rect.bottom) / 2;
        FillSolid(draw.hdc, {rect.left + 1, middle - 1, rect.right - 1, middle + 1}, mark);
      } else {
        // The mark is two pixels thick: with left 10 and right 18 the middle is 14, and columns 13
        // and 14 are filled.
        const LONG middle = (rect.left + rect.right) / 2;
        FillSolid(draw.hdc, {middle - 1, rect.top + 1, middle + 1, rect.bottom - 1}, mark);
      }
      return CDRF_SKIPDEFAULT;
    }
    default:
      // Tick marks are left to the trackbar.
      return CDRF_DODEFAULT;
  }
}

// Sees the trackbar's messages before the trackbar does. self is the object pointer that
// CreateParts registered with the subclass.
LRESULT CALLBACK TSliderEdit::SliderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR /*id*/, DWORD_PTR self) {
  auto* edit = reinterpret_cast<TSliderEdit*>(self);
  switch (message) {
    case WM_KEYDOWN:
      // The trackbar's own keys differ (Page Up lowers it, Down raises it,
      // there are no Shift and Ctrl steps), so the slider handles them all.
      if (const auto key = KeyOf(wParam)) {
        edit->SetValue(slider::AfterKey(edit->value_, *key, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL),
                                        edit->range_));
        // The key ends here; passed on, it would move the trackbar a second time by its own rules.
        return 0;
      }
      break;
    case WM_MOUSEWHEEL: {
      // Wheel away from the user raises the value, one SmallChange a notch.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      // The delta is signed: 240 gives two steps up, -120 one step down.
      if (notches != 0) edit->SetValue(slider::Step(edit->value_, notches, edit->range_));
      return 0;
    }
    case WM_UPDATEUISTATE:
      // UIS_SET can only hide the rectangle, so it passes through unchanged.
      if (!edit->args_.focusRect && LOWORD(wParam) != UIS_SET) {
        // Keyboard use asks every control to show its focus rectangle; this one stays without.
        const auto flags = static_cast<WORD>(HIWORD(wParam) & ~unsigned{UISF_HIDEFOCUS});
        // Other flags still get through: UISF_HIDEFOCUS together with UISF_HIDEACCEL goes on as
        // UISF_HIDEACCEL alone, while UISF_HIDEFOCUS by itself leaves nothing to pass on.
        if (flags == 0) return 0;
        wParam = MAKEWPARAM(LOWORD(wParam), flags);
      }
      break;
    default:
      break;
  }
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace ui
