// Creates a hidden window, as the kernel does before its first pass, and
// ends: the every-CPU benchmark starts it to tell what that costs on this
// system, beside a kernel's start.

#include <windows.h>

int main() {
  const HWND window = ::CreateWindowExW(0, L"STATIC", L"bare", WS_OVERLAPPED, 0, 0, 120, 64,
                                        nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return 1;
  ::DestroyWindow(window);
  return 0;
}
