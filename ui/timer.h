#pragma once

// A window timer: while enabled, OnTimer runs every Interval milliseconds
// from the owner window's message loop.

#include <windows.h>

#include <functional>

namespace ui {

class Window;

class Timer {
 public:
  explicit Timer(Window& owner, UINT intervalMs = 1000);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  [[nodiscard]] bool Enabled() const { return enabled_; }
  // Switching on (re)starts the interval from now.
  void SetEnabled(bool enabled);
  [[nodiscard]] UINT Interval() const { return interval_; }
  void SetInterval(UINT intervalMs);

  std::function<void()> OnTimer;

  // For the owner window: the timer id of its WM_TIMER, and the tick itself.
  [[nodiscard]] UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
  void Fire();
  // While enabled: OnTimer runs once more as soon as the owner's message
  // loop gets to it, ahead of painting and of the interval.
  void FireSoon();

 private:
  void Apply();

  Window& owner_;
  UINT interval_;
  bool enabled_ = false;
};

}  // namespace ui
