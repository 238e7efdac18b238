#include "form.h"

#include "application.h"

namespace ui {

namespace {
constexpr wchar_t kFormClass[] = L"ui.Form";
}  // namespace

UniqueFont CreateFontFrom(const FontArgs& args) {
  LOGFONTW lf{};
  lf.lfHeight = args.height;
  lf.lfWeight = args.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(lf.lfFaceName, args.name.c_str(), LF_FACESIZE);
  return UniqueFont(::CreateFontIndirectW(&lf));
}

Form::Form(const FormArgs& args) : args_(args), font_(CreateFontFrom(args.font)) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  // Tab and arrow navigation descend into container controls.
  DWORD exStyle = WS_EX_CONTROLPARENT;
  if (args.dialogBorder) {
    exStyle |= WS_EX_DLGMODALFRAME;
  } else {
    style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  }
  if (args.stayOnTop) exStyle |= WS_EX_TOPMOST;

  RECT frame{0, 0, args.clientWidth, args.clientHeight};
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  background = ::GetSysColorBrush(args.colorIndex);  // system-owned, never deleted
  CreateCustom(kFormClass, nullptr, args.caption, style, exStyle,
               {CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top});
}

Form::~Form() {
  if (Handle() != nullptr && ::IsWindow(Handle()) != FALSE) {
    const HWND hwnd = Handle();
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd);
  }
}

void Form::DoCreate() {
  if (OnCreate) OnCreate();
}

void Form::SetCaption(const std::wstring& caption) { ::SetWindowTextW(Handle(), caption.c_str()); }

void Form::Show() {
  const HWND hwnd = Handle();
  if (!shown_ && args_.screenCenter) {
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    ::SetWindowPos(hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  shown_ = true;
  ::ShowWindow(hwnd, SW_SHOW);
  ::UpdateWindow(hwnd);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      // Like a dialog: the focus leaves with the form and comes back to the
      // same control, or to the first in tab order, instead of to the form.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(Handle(), focus) != FALSE) focus_ = focus;
      } else {
        HWND target = focus_;
        if (target == nullptr || ::IsWindow(target) == FALSE ||
            ::IsWindowEnabled(target) == FALSE) {
          target = ::GetNextDlgTabItem(Handle(), nullptr, FALSE);
        }
        if (target != nullptr) ::SetFocus(target);
      }
      return 0;
    case WM_DESTROY:
      if (Application::Instance().IsMainForm(*this)) ::PostQuitMessage(0);
      return 0;
    default:
      return Window::HandleMessage(message, wParam, lParam);
  }
}

}  // namespace ui
