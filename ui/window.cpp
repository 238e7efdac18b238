#include "window.h"

#include <algorithm>

#include "timer.h"

namespace ui {

Window::~Window() {
  // Messages sent while the window goes away must not reach a half-destroyed object.
  if (Handle() != nullptr && ::IsWindow(Handle()) != FALSE) {
    ::SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
  }
}

void Window::AddTimer(Timer& timer) { timers_.push_back(&timer); }

void Window::RemoveTimer(Timer& timer) { std::erase(timers_, &timer); }

HWND Window::CreateCustom(const wchar_t* className, HWND parent, const std::wstring& text,
                          DWORD style, DWORD exStyle, const Bounds& bounds) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (::GetClassInfoExW(instance, className, &existing) == FALSE) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Redrawn whole when their size changes: bevels run along the edges.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Window::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon (resource id 1), where it has one.
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = className;
    ::RegisterClassExW(&wc);
  }
  // The object is bound in WM_NCCREATE, before any message that needs it.
  return ::CreateWindowExW(exStyle, className, text.c_str(), style, bounds.left, bounds.top,
                           bounds.width, bounds.height, parent, nullptr, instance, this);
}

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    static_cast<Window*>(create->lpCreateParams)->Attach(hwnd);
  }
  auto* self = dynamic_cast<Window*>(Control::FromHandle(hwnd));
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = Handle();
  switch (message) {
    case WM_COMMAND:
      if (Control* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
        child->OnCommand(HIWORD(wParam));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (Control* child = FromHandle(header->hwndFrom)) return child->OnNotify(*header);
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (Control* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
        child->OnScroll(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (Control* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH brush = child->OnControlColor(reinterpret_cast<HDC>(wParam))) {
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      if (background != nullptr) {
        // Static texts and check boxes take on the colour of their parent.
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(background);
      }
      break;
    case WM_SETCURSOR:
      // DefWindowProc asks the parent first (see WM_SETCURSOR), so a child's
      // cursor can be set here without subclassing the child.
      if (LOWORD(lParam) == HTCLIENT) {
        if (Control* child = FromHandle(reinterpret_cast<HWND>(wParam)); child && child->cursor) {
          ::SetCursor(child->cursor);
          return TRUE;
        }
      }
      break;
    case WM_TIMER: {
      const auto it = std::find_if(timers_.begin(), timers_.end(),
                                   [wParam](const Timer* t) { return t->Id() == wParam; });
      if (it != timers_.end()) {
        (*it)->Fire();
        return 0;
      }
      break;
    }
    case WM_ERASEBKGND:
      if (background != nullptr) {
        RECT rect{};
        ::GetClientRect(hwnd, &rect);
        ::FillRect(reinterpret_cast<HDC>(wParam), &rect, background);
        return 1;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace ui
