#include "form.h"

#include <vector>

#include "application.h"
#include "dpi.h"
#include "dpi_scale.h"

namespace ui {

namespace {
constexpr wchar_t kFormClass[] = L"ui.Form";
// WM_GETDPISCALEDSIZE, from Windows 10 1703 on; the headers name it only
// for builds that require that version.
constexpr UINT kGetDpiScaledSize = 0x02E4;

// The windows inside `parent`, at every depth.
std::vector<HWND> DescendantsOf(HWND parent) {
  std::vector<HWND> found;
  ::EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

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

UniqueFont CreateFontAt(FontArgs args, int dpi) {
  args.height = ScaleForDpi(args.height, dpi);
  return CreateFontFrom(args);
}

Form::Form(const FormArgs& args) : args_(args) {
  style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  // Tab and arrow navigation descend into container controls.
  exStyle_ = WS_EX_CONTROLPARENT;
  if (args.dialogBorder) {
    exStyle_ |= WS_EX_DLGMODALFRAME;
  } else {
    style_ |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  }
  if (args.stayOnTop) exStyle_ |= WS_EX_TOPMOST;

  background = ::GetSysColorBrush(args.colorIndex);  // system-owned, never deleted
  // Created first and sized afterwards: its DPI is that of the monitor it
  // is created on.
  CreateCustom(kFormClass, nullptr, args.caption, style_, exStyle_,
               {CW_USEDEFAULT, CW_USEDEFAULT, args.clientWidth, args.clientHeight});
  dpi_ = DpiOfWindow(Handle());
  // Registered by name: the shell sends it under the same number. Let it
  // through also where the program runs with more rights than the shell.
  taskbarButtonCreated_ = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
  ::ChangeWindowMessageFilterEx(Handle(), taskbarButtonCreated_, MSGFLT_ALLOW, nullptr);
  font_ = CreateFontAt(args.font, dpi_);
  SetClientSize(ScaleForDpi(args.clientWidth, dpi_), ScaleForDpi(args.clientHeight, dpi_));
  LoadIcons();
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

void Form::SetClientSize(int width, int height) {
  const HWND hwnd = Handle();
  const SIZE size = WindowSizeForClient(width, height, style_, exStyle_, dpi_);
  ::SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Where the frame the system draws is not the one asked about (it was
  // not yet scaled, say), the client area is set right by the difference.
  RECT client{};
  ::GetClientRect(hwnd, &client);
  if (client.right != width || client.bottom != height) {
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    ::SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left + width - client.right,
                   window.bottom - window.top + height - client.bottom,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Form::LoadIcons() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const auto load = [&](int metric) {
    const int size = SystemMetricAt(metric, dpi_);
    return UniqueIcon(static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
  };
  UniqueIcon small = load(SM_CXSMICON);
  UniqueIcon big = load(SM_CXICON);
  if (!small || !big) return;  // a program without an icon
  ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
  ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
  // The window does not own its icons: the old ones go only now.
  smallIcon_ = std::move(small);
  bigIcon_ = std::move(big);
}

void Form::ChangeDpi(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Every control drawn in the form's font gets it at the new size.
  UniqueFont old = std::exchange(font_, CreateFontAt(args_.font, dpi_));
  for (HWND child : DescendantsOf(Handle())) {
    if (reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0)) == old.get()) {
      ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
  }
  LoadIcons();
  if (OnDpiChanged) OnDpiChanged();
  // Every part anew, the owner-drawn ones and the frame included.
  ::RedrawWindow(Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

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
  if (message == taskbarButtonCreated_ && message != 0) {
    if (OnTaskbarButtonCreated) OnTaskbarButtonCreated();
    return 0;
  }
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
    case kGetDpiScaledSize:
      // wParam is the new DPI; the answer is the window's size there.
      if (ClientSizeAt) {
        const int dpi = static_cast<int>(wParam);
        const SIZE client = ClientSizeAt(dpi);
        *reinterpret_cast<SIZE*>(lParam) =
            WindowSizeForClient(client.cx, client.cy, style_, exStyle_, dpi);
        return TRUE;
      }
      break;
    case WM_DPICHANGED:
      // The new DPI is in wParam (the same across and down), the place the
      // system suggests at lParam.
      ChangeDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_POWERBROADCAST:
      // Windows sends PBT_APMSUSPEND before the system sleeps or hibernates,
      // and on waking PBT_APMRESUMEAUTOMATIC, then PBT_APMRESUMESUSPEND as
      // well if a user woke it.
      if (wParam == PBT_APMSUSPEND && OnSuspend) OnSuspend();
      if ((wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) && OnResume) {
        OnResume();
      }
      return TRUE;
    case WM_DESTROY:
      if (OnDestroy) OnDestroy();
      if (Application::Instance().IsMainForm(*this)) ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return Window::HandleMessage(message, wParam, lParam);
}

}  // namespace ui
