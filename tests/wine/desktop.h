#pragma once

// Driving another program's window as a user or a screen reader does: real
// mouse and keyboard input, window texts, status bar panels, screenshots.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"

namespace desktop {

// Real input through the system's input queue.
void MoveMouseTo(POINT screen);
void ClickAt(POINT screen);
void DragFromTo(POINT from, POINT to);
void Wheel(POINT screen, int notches);
// A key press with optional Shift and Ctrl held around it.
void PressKey(WORD virtualKey, bool shift = false, bool ctrl = false);

// The centre of a window on the screen, or a point at an offset from the
// top-left corner of its client area.
POINT CenterOf(HWND hwnd);
POINT ClientPoint(HWND hwnd, int x, int y);
// A window's rectangle in the client coordinates of `ancestor`.
RECT RectIn(HWND hwnd, HWND ancestor);

// Children of `parent` in z-order (the tab order of dialog navigation).
std::vector<HWND> ChildrenOf(HWND parent);
// The first descendant of `parent` with this class (and text, if given).
HWND FindDescendant(HWND parent, const std::wstring& className,
                    const std::optional<std::wstring>& text = std::nullopt);
std::wstring ClassOf(HWND hwnd);

// Sends `message` to a window of another process and returns its answer,
// waiting kAnswerWithin at most: a window that does not answer (its thread
// held, or in a loop) throws NoAnswer, which fails the test with the
// message and the window named, instead of hanging it. A window that is
// gone answers 0, as SendMessage has it.
inline constexpr UINT kAnswerWithinMs = 10'000;
struct NoAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};
LRESULT Ask(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Sends a message whose lParam points at a buffer of `bytes` bytes, placed
// in the memory of the window's process as accessibility tools do (pointers
// of our own mean nothing there); returns the buffer's content afterwards.
std::vector<char> SendWithRemoteBuffer(HANDLE process, HWND hwnd, UINT message, WPARAM wParam,
                                       size_t bytes, LRESULT* result = nullptr);
// The same with the buffer filled with `data` first (a RECT to pass, say).
std::vector<char> SendWithRemoteData(HANDLE process, HWND hwnd, UINT message, WPARAM wParam,
                                     std::vector<char> data, LRESULT* result = nullptr);

template <typename T>
T SendForStruct(HANDLE process, HWND hwnd, UINT message, WPARAM wParam = 0) {
  const auto buffer = SendWithRemoteBuffer(process, hwnd, message, wParam, sizeof(T));
  T value{};
  std::copy(buffer.begin(), buffer.end(), reinterpret_cast<char*>(&value));
  return value;
}

std::wstring StatusPanelText(HANDLE process, HWND statusBar, int panel);

// The height the system gives a closed drop-down list in `font`, seen in a
// list of the test's own.
int DropDownListHeight(const LOGFONTW& font);

// What the screen shows of a rectangle, pixel by pixel.
struct ScreenImage {
  RECT area{};
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // rows from the top
  // The pixel at a screen point.
  [[nodiscard]] COLORREF At(POINT screen) const {
    return pixels[static_cast<size_t>(screen.y - area.top) * static_cast<size_t>(width) +
                  static_cast<size_t>(screen.x - area.left)];
  }
};
ScreenImage CaptureScreen(const RECT& screenArea);
// The pixels of a 32-bit DIB whose rows run from the top, as an image of `area`.
ScreenImage ImageOfBits(const void* bits, const RECT& area);
// What `draw` draws on a memory DC of `width` × `height` pixels that starts
// filled with `background`.
ScreenImage Drawn(int width, int height, COLORREF background, const std::function<void(HDC)>& draw);

// Saves what the screen shows of a window as a 24-bit BMP file.
bool SaveScreenshot(HWND hwnd, const std::wstring& path);

}  // namespace desktop
