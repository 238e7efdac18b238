#pragma once

// Base of every control of the layer: a child window with a hint text, an
// Enabled switch and the notifications its parent reflects back to it.

#include <windows.h>

#include <string>

#include "geometry.h"

namespace ui {

class Control {
 public:
  Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  [[nodiscard]] HWND Handle() const { return hwnd_; }

  // The Control object behind a window of the layer, or nullptr.
  static Control* FromHandle(HWND hwnd);

  [[nodiscard]] bool Enabled() const;
  virtual void SetEnabled(bool enabled);
  // Moves and sizes the control within its parent.
  virtual void SetBounds(const Bounds& bounds);

  // Shown in the status bar while the mouse pointer rests on the control.
  std::wstring hint;
  // Cursor over the control; nullptr keeps the window class's cursor.
  HCURSOR cursor = nullptr;

  // Notifications the parent window reflects back to the control that sent them.
  virtual void OnCommand(WORD /*code*/) {}
  virtual LRESULT OnNotify(const NMHDR& /*header*/) { return 0; }
  virtual void OnScroll(WORD /*code*/) {}
  // Brush for WM_CTLCOLOR*; nullptr leaves the colours to the system.
  virtual HBRUSH OnControlColor(HDC /*dc*/) { return nullptr; }

 protected:
  // Creates the child window and binds it to this object. Child windows
  // are destroyed with their parent, so the control does not own its handle.
  HWND Create(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
              DWORD exStyle, const Bounds& bounds, HFONT font);
  // Binds an existing window (one created by a window class of our own).
  void Attach(HWND hwnd);

 private:
  HWND hwnd_ = nullptr;  // we don't own it: the parent window destroys it
};

}  // namespace ui
