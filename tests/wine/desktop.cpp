/*
 * Works another program's window from a test. The input helpers queue mouse and keyboard events
 * and then sleep briefly, so the window has had time to react when they return. Window messages go
 * through Ask, which limits the wait, and structures travel in a buffer inside the target process:
 * allocate, write, ask, read back, free. The image helpers copy pixels through a memory DC into a
 * ScreenImage that owns them, or into a BMP file.
 */
#include "desktop.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <thread>

namespace desktop {

namespace {

using harness::milliseconds;

// Input needs a moment to travel through the window server to the window.
void Settle() { std::this_thread::sleep_for(milliseconds(60)); }

// Absolute mouse input runs from 0 to 65535 across the primary screen whatever its size, so pixels
// are scaled: on a screen 1024 wide, x = 0 gives 0 and x = 1023 gives 65535. Every event carries a
// move too, so a button or wheel event happens at `screen` itself.
void SendMouse(POINT screen, DWORD flags, int wheel = 0) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = MulDiv(screen.x, 65535, width - 1);
  input.mi.dy = MulDiv(screen.y, 65535, height - 1);
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  // A negative turn keeps its bits in the unsigned field, which the system reads as signed for the
  // wheel.
  input.mi.mouseData = static_cast<DWORD>(wheel);
  ::SendInput(1, &input, sizeof(input));
}

void SendKey(WORD virtualKey, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  // The scan code goes along for programs that read it from the key message and not the virtual
  // key.
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  // Arrows, Home, End and the page keys live on the extended part of the keyboard.
  if (virtualKey >= VK_PRIOR && virtualKey <= VK_DOWN) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  ::SendInput(1, &input, sizeof(input));
}

}  // namespace

void MoveMouseTo(POINT screen) {
  SendMouse(screen, 0);
  Settle();
}

void ClickAt(POINT screen) {
  SendMouse(screen, 0);
  SendMouse(screen, MOUSEEVENTF_LEFTDOWN);
  SendMouse(screen, MOUSEEVENTF_LEFTUP);
  Settle();
}

// The pointer travels in small timed steps with the button held, because a window may begin a drag
// only after it has seen the pointer move away from the press.
void DragFromTo(POINT from, POINT to) {
  SendMouse(from, 0);
  SendMouse(from, MOUSEEVENTF_LEFTDOWN);
  Settle();
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    // From x = 100 to x = 180 the steps are 110, 120 and so on up to 180. Multiplying before
    // dividing makes the last step land on `to` exactly.
    SendMouse({from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps}, 0);
    std::this_thread::sleep_for(milliseconds(15));
  }
  SendMouse(to, MOUSEEVENTF_LEFTUP);
  Settle();
}

void Wheel(POINT screen, int notches) {
  // One notch is WHEEL_DELTA (120), so -2 notches send -240, a turn towards the user.
  SendMouse(screen, MOUSEEVENTF_WHEEL, notches * WHEEL_DELTA);
  Settle();
}

// The modifiers go down before the key and come up after it in reverse order. Without the releases
// they would stay held for all later input.
void PressKey(WORD virtualKey, bool shift, bool ctrl) {
  if (shift) SendKey(VK_SHIFT, false);
  if (ctrl) SendKey(VK_CONTROL, false);
  SendKey(virtualKey, false);
  SendKey(virtualKey, true);
  if (ctrl) SendKey(VK_CONTROL, true);
  if (shift) SendKey(VK_SHIFT, true);
  Settle();
}

POINT CenterOf(HWND hwnd) {
  RECT rect{};
  ::GetWindowRect(hwnd, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

POINT ClientPoint(HWND hwnd, int x, int y) {
  POINT point{x, y};
  ::ClientToScreen(hwnd, &point);
  return point;
}

RECT RectIn(HWND hwnd, HWND ancestor) {
  RECT rect{};
  ::GetWindowRect(hwnd, &rect);
  ::MapWindowPoints(HWND_DESKTOP, ancestor, reinterpret_cast<POINT*>(&rect), 2);
  // The mapping took the RECT as two consecutive points, its top-left and bottom-right corners,
  // which is why it was told 2.
  return rect;
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

std::wstring ClassOf(HWND hwnd) {
  // Class names have at most 256 characters. If the window is gone the buffer stays zeroed and the
  // result is empty.
  wchar_t name[256] = {};
  ::GetClassNameW(hwnd, name, 256);
  return name;
}

// Searches depth first: a child is compared before its own descendants, and those before the
// child's next sibling. The class is compared without regard to case, the text exactly. The result
// is null when nothing matches.
HWND FindDescendant(HWND parent, const std::wstring& className,
                    const std::optional<std::wstring>& text) {
  for (HWND child : ChildrenOf(parent)) {
    if (::lstrcmpiW(ClassOf(child).c_str(), className.c_str()) == 0 &&
        (!text || harness::WindowText(child) == *text)) {
      return child;
    }
    if (HWND found = FindDescendant(child, className, text)) return found;
  }
  return nullptr;
}

LRESULT Ask(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR answer = 0;
  // Taken before the call, so that a failure with another error code can still be told from a
  // timeout by the time it took.
  const ULONGLONG asked = ::GetTickCount64();
  if (::SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, kAnswerWithinMs, &answer) !=
      0) {
    return static_cast<LRESULT>(answer);
  }
  // Read at once, before another call can overwrite it.
  const DWORD error = ::GetLastError();
  // A window that is gone, or going with its process, answers at once that
  // it cannot: nothing, as SendMessage says it (0). Only one that kept us
  // waiting did not answer.
  if (error != ERROR_TIMEOUT && ::GetTickCount64() - asked < kAnswerWithinMs) return 0;
  char text[160];
  std::snprintf(text, sizeof(text), "window %p (%ls) did not answer message 0x%04X within %u ms",
                static_cast<void*>(hwnd), ClassOf(hwnd).c_str(), message, kAnswerWithinMs);
  throw NoAnswer(text);
}

std::vector<char> SendWithRemoteBuffer(HANDLE process, HWND hwnd, UINT message, WPARAM wParam,
                                       size_t bytes, LRESULT* result) {
  // The vector starts zeroed, so bytes the window does not write come back as 0.
  return SendWithRemoteData(process, hwnd, message, wParam, std::vector<char>(bytes), result);
}

std::vector<char> SendWithRemoteData(HANDLE process, HWND hwnd, UINT message, WPARAM wParam,
                                     std::vector<char> data, LRESULT* result) {
  std::vector<char> buffer = std::move(data);
  const size_t bytes = buffer.size();
  void* remote = ::VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
  // Without remote memory no message is sent: the caller gets its own data back and `*result`
  // keeps its value.
  if (remote == nullptr) return buffer;
  ::WriteProcessMemory(process, remote, buffer.data(), bytes, nullptr);
  // Where the window does not answer, the buffer stays: it may still write
  // there once it does.
  const LRESULT answer = Ask(hwnd, message, wParam, reinterpret_cast<LPARAM>(remote));
  // Ask throws when the window does not answer, so from here on the window has finished with the
  // buffer and it can be read and freed.
  if (result != nullptr) *result = answer;
  ::ReadProcessMemory(process, remote, buffer.data(), bytes, nullptr);
  ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return buffer;
}

std::wstring StatusPanelText(HANDLE process, HWND statusBar, int panel) {
  // Room for far more than a panel shows: the text may change (and grow)
  // between asking for its length and asking for the text.
  const size_t length = LOWORD(Ask(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel)));
  // A length of 40 gives room for 256 characters, one of 300 gives 301, the last one for the
  // terminator.
  const size_t room = std::max<size_t>(length, 255) + 1;
  const auto buffer = SendWithRemoteBuffer(process, statusBar, SB_GETTEXTW,
                                           static_cast<WPARAM>(panel), room * sizeof(wchar_t));
  std::wstring text(room, L'\0');
  std::copy_n(buffer.begin(), room * sizeof(wchar_t), reinterpret_cast<char*>(text.data()));
  // Cuts at the terminator, or at room - 1 characters if there is none.
  text.resize(::wcsnlen(text.c_str(), room - 1));
  // The alignment tabs in front are part of the bar's text.
  while (!text.empty() && text.front() == L'\t') text.erase(0, 1);
  return text;
}

// `bits` must hold width × height × 4 bytes. Rows of 32-bit pixels need no padding, so one running
// index covers them all.
ScreenImage ImageOfBits(const void* bits, const RECT& area) {
  ScreenImage image;
  image.area = area;
  image.width = area.right - area.left;
  image.height = area.bottom - area.top;
  const auto* pixels = static_cast<const std::uint8_t*>(bits);
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  image.pixels.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // A DIB stores blue, green, red and an unused byte: 10, 20, 30, 0 becomes RGB(30, 20, 10).
    // Dropping the fourth byte lets pixels be compared with plain COLORREF values.
    image.pixels.push_back(RGB(pixels[4 * i + 2], pixels[4 * i + 1], pixels[4 * i]));
  }
  return image;
}

namespace {

// A memory DC with a 32-bit DIB of `width` × `height` selected into it,
// rows from the top (a negative height), compatible with the screen.
class MemoryCanvas {
 public:
  MemoryCanvas(int width, int height)
      : screen_(::GetDC(nullptr)), memory_(::CreateCompatibleDC(screen_)) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = ::CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    previous_ = ::SelectObject(memory_, bitmap_);
  }
  // A copy would release the same GDI handles a second time.
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
  ~MemoryCanvas() {
    ::SelectObject(memory_, previous_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(memory_);
    ::ReleaseDC(nullptr, screen_);
  }

  [[nodiscard]] HDC Screen() const { return screen_; }
  [[nodiscard]] HDC Dc() const { return memory_; }
  // What the canvas holds, as an image of `area`.
  [[nodiscard]] ScreenImage Image(const RECT& area) const {
    ::GdiFlush();
    // GDI may hold drawing calls back in a batch; the flush has put them into the bitmap. The
    // pixels are copied, so the image outlives the canvas.
    return ImageOfBits(bits_, area);
  }

 private:
  // Must stay declared before memory_: members are initialised in this order, and memory_ is made
  // from screen_.
  HDC screen_;
  HDC memory_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  // Belongs to bitmap_ and goes with it.
  void* bits_ = nullptr;
};

}  // namespace

ScreenImage Drawn(int width, int height, COLORREF background,
                  const std::function<void(HDC)>& draw) {
  const MemoryCanvas canvas(width, height);
  const RECT all{0, 0, width, height};
  const HBRUSH brush = ::CreateSolidBrush(background);
  ::FillRect(canvas.Dc(), &all, brush);
  ::DeleteObject(brush);
  // Drawing comes after the fill, so whatever `draw` leaves untouched shows the background.
  draw(canvas.Dc());
  return canvas.Image(all);
}

ScreenImage CaptureScreen(const RECT& screenArea) {
  const int width = screenArea.right - screenArea.left;
  const int height = screenArea.bottom - screenArea.top;
  const MemoryCanvas canvas(width, height);
  ::BitBlt(canvas.Dc(), 0, 0, width, height, canvas.Screen(), screenArea.left, screenArea.top,
           SRCCOPY);
  // The image keeps its place on the screen: with an area starting at (100, 50), At({103, 52})
  // reads column 3 of row 2.
  return canvas.Image(screenArea);
}

// Copies from the screen and not from the window, so anything lying over the window is in the
// picture. Returns false if the file could not be opened or written.
bool SaveScreenshot(HWND hwnd, const std::wstring& path) {
  RECT rect{};
  ::GetWindowRect(hwnd, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const HDC screen = ::GetDC(nullptr);
  const HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // A positive height means rows from the bottom up, the usual order in a BMP file, so the bits
  // can be written as they are.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ::SelectObject(memory, previous);

  // Rows are padded to a multiple of 4 bytes: 101 pixels take 303 bytes, stored as 304.
  const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) & ~3U);
  const DWORD imageSize = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + imageSize;
  info.bmiHeader.biSizeImage = imageSize;
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof(file));
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
  // The bits live in the bitmap's memory, so they are written before it is deleted.
  out.write(static_cast<const char*>(bits), imageSize);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return out.good();
}

int DropDownListHeight(const LOGFONTW& font) {
  // A child window needs a parent; this one is not shown, and destroying it destroys the list too.
  // That happens before the font is deleted, as the list uses the font without owning it.
  const HWND owner = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
  const HWND list = ::CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 140,
                                      200, owner, nullptr, nullptr, nullptr);
  const HFONT made = ::CreateFontIndirectW(&font);
  // A new font sets the height of the list's field.
  ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
  RECT rect{};
  ::GetWindowRect(list, &rect);
  ::DestroyWindow(owner);
  ::DeleteObject(made);
  // The 200 given at creation includes the room for the opened list, while the window rectangle
  // covers just the closed field.
  return rect.bottom - rect.top;
}

}  // namespace desktop
