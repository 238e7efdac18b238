/*
 * Shows a child window filled with its own brush and paints up to two nested bevels over it.
 */
#include "panel.h"

namespace ui {

namespace {
constexpr wchar_t kPanelClass[] = L"ui.Panel";
}  // namespace

Panel::Panel(HWND parent, const PanelArgs& args)
    : args_(args), brush_(::CreateSolidBrush(args.color)) {
  // A borrowed handle: brush_ stays the owner.
  background = brush_.get();
  // Tab and arrow navigation descend into the panel's own controls.
  CreateCustom(kPanelClass, parent, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
               WS_EX_CONTROLPARENT, args.bounds);
}

// Members die before the base class does, so the base must not be left with the handle of a
// deleted brush.
Panel::~Panel() { background = nullptr; }

LRESULT Panel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    const HDC dc = ::BeginPaint(Handle(), &paint);
    RECT rect{};
    ::GetClientRect(Handle(), &rect);
    // DrawBevel shrinks rect, which puts the inner bevel directly inside the outer one.
    DrawBevel(dc, rect, args_.outer, args_.bevelWidth);
    DrawBevel(dc, rect, args_.inner, args_.bevelWidth);
    ::EndPaint(Handle(), &paint);
    return 0;
  }
  return Window::HandleMessage(message, wParam, lParam);
}

}  // namespace ui
