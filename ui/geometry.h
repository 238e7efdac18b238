#pragma once

// A place and size in pixels: of a control within its parent, or of a part
// of a window's layout. Portable: no platform headers.

namespace ui {

struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  [[nodiscard]] int Right() const { return left + width; }
  [[nodiscard]] int Bottom() const { return top + height; }
  bool operator==(const Bounds&) const = default;
};

}  // namespace ui
