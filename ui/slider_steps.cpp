/*
 * Works out new slider values in 64 bits and narrows them to int in Clamp, so a step near the
 * limits of int cannot wrap around.
 */
#include "slider_steps.h"

#include <algorithm>

namespace slider {

int Clamp(std::int64_t value, const Range& range) {
  // A range given upside down still has one end that wins: the minimum.
  const std::int64_t high = std::max(range.minValue, range.maxValue);
  // The minimum is applied last: for a range from 100 down to 0, high is 100 and the result is 100
  // for any value.
  return static_cast<int>(std::max<std::int64_t>(range.minValue, std::min(value, high)));
}

int Step(int value, int steps, const Range& range) {
  return Clamp(std::int64_t{value} + std::int64_t{steps} * range.smallChange, range);
}

int AfterKey(int value, Key key, bool shift, bool ctrl, const Range& range) {
  // Ctrl wins when Shift is held too.
  const int arrowStep = ctrl ? range.largeChange : shift ? range.mediumChange : range.smallChange;
  std::int64_t next = value;
  switch (key) {
    case Key::Left:
    case Key::Down:
      next -= arrowStep;
      break;
    case Key::Right:
    case Key::Up:
      next += arrowStep;
      break;
    case Key::PageUp:
      next += range.mediumChange;
      break;
    case Key::PageDown:
      next -= range.mediumChange;
      break;
    case Key::Home:
      next = range.minValue;
      break;
    case Key::End:
      next = range.maxValue;
      break;
  }
  return Clamp(next, range);
}

}  // namespace slider
