/*
 * Answers DPI questions through newer user32 functions looked up at run time, falling back to
 * calls that older systems have.
 */
#include "dpi.h"

#include "dpi_scale.h"
#include "paint.h"
#include "system_dlls.h"

namespace ui {

namespace {

int SystemDpi() {
  const int dpi = ::GetDeviceCaps(ScreenDc().get(), LOGPIXELSX);
  return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace

int DpiOfWindow(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up once, on the first call; a null result is kept too, and later calls then go to
  // SystemDpi.
  static const auto getDpiForWindow =
      SystemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    if (const UINT dpi = getDpiForWindow(hwnd); dpi != 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

int SystemMetricAt(int index, int dpi) {
  using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
  static const auto getSystemMetricsForDpi =
      SystemFunction<GetSystemMetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi");
  // Without the function the metric is scaled: 16 pixels on a 96-dpi system become 16 * 144 / 96 =
  // 24 at 144.
  if (getSystemMetricsForDpi != nullptr) {
    return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
  }
  // The system's metrics are those of its own DPI.
  return ::MulDiv(::GetSystemMetrics(index), dpi, SystemDpi());
}

SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
  using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi =
      SystemFunction<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT frame{0, 0, clientWidth, clientHeight};
  if (adjustForDpi == nullptr ||
      adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi)) == FALSE) {
    ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  }
  // The frame grows outwards from the client area, so left and top can turn negative: -8 to 308
  // makes a width of 316.
  return {frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace ui
