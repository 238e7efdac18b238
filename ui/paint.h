#pragma once

// Small painting helpers shared by the controls.

#include <windows.h>

namespace ui {

enum class Bevel { None, Raised, Lowered };

// Draws a bevel `width` pixels wide just inside `rect` and shrinks `rect` by
// it: raised is light at the top and left, lowered is dark there.
void DrawBevel(HDC dc, RECT& rect, Bevel bevel, int width);

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FrameSolid(HDC dc, const RECT& rect, COLORREF color);

// The screen's DC, for measuring, for the scope of the object.
class ScreenDc {
 public:
  ScreenDc() : dc_(::GetDC(nullptr)) {}
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  ~ScreenDc() { ::ReleaseDC(nullptr, dc_); }
  [[nodiscard]] HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A memory DC, to draw into a bitmap, for the scope of the object.
class MemoryDc {
 public:
  MemoryDc() : dc_(::CreateCompatibleDC(nullptr)) {}
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  ~MemoryDc() { ::DeleteDC(dc_); }
  [[nodiscard]] HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A GDI object selected into a DC for the scope of the object.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() { ::SelectObject(dc_, previous_); }

 private:
  HDC dc_;
  HGDIOBJ previous_;  // we don't own it: it goes back into the DC
};

}  // namespace ui
