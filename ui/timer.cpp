#include "timer.h"

#include "window.h"

namespace ui {

Timer::Timer(Window& owner, UINT intervalMs) : owner_(owner), interval_(intervalMs) {
  owner_.AddTimer(*this);
}

Timer::~Timer() {
  SetEnabled(false);
  owner_.RemoveTimer(*this);
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Apply();
}

void Timer::SetInterval(UINT intervalMs) {
  interval_ = intervalMs;
  Apply();
}

void Timer::Fire() {
  if (enabled_ && OnTimer) OnTimer();
}

void Timer::FireSoon() {
  // A posted message: handled before WM_PAINT and timer ticks, after the
  // messages already waiting. Fire() drops it once the timer is off.
  if (owner_.Handle() != nullptr) ::PostMessageW(owner_.Handle(), WM_TIMER, Id(), 0);
}

void Timer::Apply() {
  const HWND hwnd = owner_.Handle();
  if (hwnd == nullptr) return;
  // KillTimer also removes WM_TIMER messages of this timer still in the queue.
  ::KillTimer(hwnd, Id());
  if (enabled_ && interval_ > 0) ::SetTimer(hwnd, Id(), interval_, nullptr);
}

}  // namespace ui
