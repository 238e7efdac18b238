#pragma once

// A window of a class of our own: forms and containers. Its window procedure
// forwards to the object and reflects child notifications back to the child
// control that sent them, so each control handles its own events.

#include <windows.h>

#include <vector>

#include "control.h"

namespace ui {

class Timer;

class Window : public Control {
 public:
  ~Window() override;

  // Timers deliver their ticks through their owner window.
  void AddTimer(Timer& timer);
  void RemoveTimer(Timer& timer);

 protected:
  // Registers the class on first use and creates the window bound to this object.
  HWND CreateCustom(const wchar_t* className, HWND parent, const std::wstring& text, DWORD style,
                    DWORD exStyle, const Bounds& bounds);

  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Background of the client area; nullptr for none. Not owned.
  HBRUSH background = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  std::vector<Timer*> timers_;  // we don't own them
};

}  // namespace ui
