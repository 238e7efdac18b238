/*
 * Checks how the keyboard moves a slider's value: a key picks a step or an end of the range, and
 * the result is clamped to the range. Step and Clamp are also called directly.
 */
#include "slider_steps.h"

#include <gtest/gtest.h>

namespace {

using slider::Key;

// Runs from 1 to 60 in steps of 1, of 10 with Shift or a page key, and of 100 with Ctrl, which
// reaches either end from anywhere. Ctrl wins over Shift: 30 goes to 60, not 40.
constexpr slider::Range kDuration{1, 60, 1, 10, 100};

TEST(SliderSteps, KeysMoveByTheirStepAndNeverLeaveTheRange) {
  struct Case {
    int value;
    Key key;
    bool shift;
    bool ctrl;
    int expected;
  };
  const Case cases[] = {
      {5, Key::Right, false, false, 6},    {5, Key::Up, false, false, 6},
      {5, Key::Left, false, false, 4},     {5, Key::Down, false, false, 4},
      {5, Key::Right, true, false, 15},    {15, Key::Down, true, false, 5},
      {5, Key::Left, true, false, 1},      {55, Key::Up, true, false, 60},
      {5, Key::PageUp, false, false, 15},  {15, Key::PageDown, false, false, 5},
      {5, Key::PageDown, false, false, 1}, {59, Key::PageUp, false, false, 60},
      {1, Key::Right, false, true, 60},    {60, Key::Left, false, true, 1},
      {30, Key::Up, true, true, 60},       {30, Key::Home, false, false, 1},
      {30, Key::End, false, false, 60},    {1, Key::Left, false, false, 1},
      {60, Key::Right, false, false, 60},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slider::AfterKey(c.value, c.key, c.shift, c.ctrl, kDuration), c.expected)
        << c.value << " key " << static_cast<int>(c.key) << " shift " << c.shift << " ctrl "
        << c.ctrl;
  }
}

TEST(SliderSteps, StepsAndClampingSurviveExtremeValues) {
  // INT32_MAX - 5 plus a step of 1'000'000'000 does not fit in 32 bits; the value must stop at the
  // limit instead of wrapping round.
  const slider::Range wide{INT32_MIN, INT32_MAX, 1, 1000, 1'000'000'000};
  EXPECT_EQ(slider::AfterKey(INT32_MAX - 5, Key::Right, false, true, wide), INT32_MAX);
  EXPECT_EQ(slider::AfterKey(INT32_MIN + 5, Key::Left, false, true, wide), INT32_MIN);
  EXPECT_EQ(slider::Step(60, 3, kDuration), 60);
  EXPECT_EQ(slider::Step(2, -3, kDuration), 1);
  EXPECT_EQ(slider::Clamp(-7, kDuration), 1);
  EXPECT_EQ(slider::Clamp(1000, kDuration), 60);
}

}  // namespace
