#pragma once

// How the slider's keys and spin buttons move its value. Portable: no
// platform headers, so the rules are unit-tested natively.

#include <cstdint>

namespace slider {

struct Range {
  int minValue = 0;
  int maxValue = 100;
  int smallChange = 1;
  int mediumChange = 10;
  int largeChange = 100;
};

enum class Key { Left, Right, Up, Down, PageUp, PageDown, Home, End };

// The value within the range that is nearest to `value`.
int Clamp(std::int64_t value, const Range& range);

// `value` moved by `steps` steps of SmallChange (negative: down), kept in the range.
int Step(int value, int steps, const Range& range);

// The value after a key press: arrows move by SmallChange, or MediumChange
// with Shift, or LargeChange with Ctrl (Left and Down lower, Right and Up
// raise); Page Up and Page Down move by MediumChange; Home and End jump to
// the ends. Always within the range.
int AfterKey(int value, Key key, bool shift, bool ctrl, const Range& range);

}  // namespace slider
