/*
 * Links a child window and its C++ object both ways: hwnd_ leads to the window, GWLP_USERDATA back
 * to the object. Create makes the window, and Attach sets both links. FromHandle then finds the
 * object for a bare handle.
 */
#include "control.h"

namespace ui {

Control* Control::FromHandle(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  // GWLP_USERDATA belongs to the application for every window class, the
  // system's controls included; windows that are not ours leave it at zero.
  return reinterpret_cast<Control*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool Control::Enabled() const { return hwnd_ != nullptr && ::IsWindowEnabled(hwnd_) != FALSE; }

void Control::SetEnabled(bool enabled) {
  if (hwnd_ != nullptr) ::EnableWindow(hwnd_, enabled ? TRUE : FALSE);
}

void Control::SetBounds(const Bounds& bounds) {
  ::SetWindowPos(hwnd_, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND Control::Create(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                     DWORD exStyle, const Bounds& bounds, HFONT font) {
  HWND hwnd = ::CreateWindowExW(exStyle, className, text.c_str(), style | WS_CHILD | WS_VISIBLE,
                                bounds.left, bounds.top, bounds.width, bounds.height, parent,
                                nullptr, ::GetModuleHandleW(nullptr), nullptr);
  // Runs after a failed creation too: hwnd_ is then null, Enabled gives false and SetEnabled does
  // nothing.
  Attach(hwnd);
  if (hwnd != nullptr && font != nullptr) {
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return hwnd;
}

void Control::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  // Stored as a Control pointer, the type FromHandle casts back to, whatever the derived class.
  if (hwnd != nullptr) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

}  // namespace ui
