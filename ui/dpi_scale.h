#pragma once

// Pixel sizes at a display scale. Windows are defined at 96 dpi (100 %);
// at 120 dpi (125 %), 144 dpi (150 %) or 192 dpi (200 %) every size grows
// by that factor. Portable: no platform headers.

#include <cmath>

namespace ui {

inline constexpr int kBaseDpi = 96;

// `value`, in pixels at 96 dpi, at `dpi`: rounded half away from zero, as
// MulDiv rounds, so that negative font heights scale like positive sizes.
inline int ScaleForDpi(int value, int dpi) {
  if (dpi == kBaseDpi) return value;
  return static_cast<int>(std::lround(static_cast<double>(value) * dpi / kBaseDpi));
}

}  // namespace ui
