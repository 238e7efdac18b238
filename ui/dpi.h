#pragma once

// The display scale of a window, and the system's measures at a scale.
// Windows 10 1607 and later tell each window's own DPI (per-monitor
// awareness); older versions have one DPI for the whole system, which
// these functions then give.

#include <windows.h>

namespace ui {

// The DPI of the monitor the window is on.
int DpiOfWindow(HWND hwnd);

// A system metric (SM_CXMENUCHECK, SM_CXSMICON, ...) at `dpi`.
int SystemMetricAt(int index, int dpi);

// The outer size of a window of this style whose client area is
// `clientWidth` x `clientHeight`, with its frame at `dpi`.
SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

}  // namespace ui
