/*
 * Draws flat rectangles, one-pixel frames and bevels, all through FillSolid, which borrows the
 * DC's background colour for one fill and then puts the previous one back.
 */
#include "paint.h"

namespace ui {

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  const COLORREF previous = ::SetBkColor(dc, color);
  // ExtTextOut with ETO_OPAQUE fills a rectangle without creating a brush.
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  ::SetBkColor(dc, previous);
}

// RECT's right and bottom lie just outside the area, so the last row and column are at - 1.
void FrameSolid(HDC dc, const RECT& rect, COLORREF color) {
  FillSolid(dc, {rect.left, rect.top, rect.right, rect.top + 1}, color);
  FillSolid(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
  FillSolid(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, color);
  FillSolid(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

void DrawBevel(HDC dc, RECT& rect, Bevel bevel, int width) {
  if (bevel == Bevel::None) return;
  const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
  const COLORREF topLeft = bevel == Bevel::Raised ? light : dark;
  const COLORREF bottomRight = bevel == Bevel::Raised ? dark : light;
  for (int i = 0; i < width; ++i) {
    // The light strips stop one pixel short, so the top right and bottom left corners take the
    // bottomRight colour. A second round draws its ring inside the first.
    FillSolid(dc, {rect.left, rect.top, rect.right - 1, rect.top + 1}, topLeft);
    FillSolid(dc, {rect.left, rect.top, rect.left + 1, rect.bottom - 1}, topLeft);
    FillSolid(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
    FillSolid(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
    ::InflateRect(&rect, -1, -1);
  }
}

}  // namespace ui
