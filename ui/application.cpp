#include "application.h"

#include <shellapi.h>

#include "handle.h"
#include "system_dlls.h"

namespace ui {

namespace {

// How often ProcessMessages asks the system for messages. Asking costs a
// kernel transition on Windows and a round trip to the window server under
// Wine, which would dominate a loop that calls ProcessMessages after every
// few microseconds of work. Timer and input messages are never older than
// this when they are delivered.
constexpr ULONGLONG kMessagePollIntervalMs = 40;

bool IsOwnWindow(HWND hwnd) {
  DWORD process = 0;
  return hwnd != nullptr && ::GetWindowThreadProcessId(hwnd, &process) != 0 &&
         process == ::GetCurrentProcessId();
}

// The innermost visible window under a screen point, disabled ones included
// (WindowFromPoint passes over disabled windows, but a disabled control
// still shows its hint).
HWND DeepestWindowAt(POINT screen) {
  HWND hwnd = ::WindowFromPoint(screen);
  if (!IsOwnWindow(hwnd)) return nullptr;
  for (;;) {
    POINT client = screen;
    ::ScreenToClient(hwnd, &client);
    HWND child = ::ChildWindowFromPointEx(hwnd, client, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (child == nullptr || child == hwnd) return hwnd;
    hwnd = child;
  }
}

// The hint of a window: its own, or that of the nearest enclosing control
// with one (the parts of a composite control show the control's hint).
std::wstring HintOf(HWND hwnd) {
  for (; hwnd != nullptr; hwnd = ::GetAncestor(hwnd, GA_PARENT)) {
    if (const Control* control = Control::FromHandle(hwnd); control && !control->hint.empty()) {
      return control->hint;
    }
    if ((::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) == 0) break;
  }
  return {};
}

}  // namespace

Application& Application::Instance() {
  static Application application;
  return application;
}

void Application::Initialize() {
  // First of all, before anything loads a DLL that is not a KnownDLL.
  RestrictDllSearchToSystem32();
}

int Application::Run() {
  if (mainForm_ && ShowMainForm) mainForm_->Show();
  MSG msg{};
  while (!terminated_ && ::GetMessageW(&msg, nullptr, 0, 0) > 0) HandleMessage(msg);
  terminated_ = true;
  mainForm_.reset();
  return exitCode_;
}

void Application::ProcessMessages() {
  const ULONGLONG now = ::GetTickCount64();
  if (now - lastPoll_ < kMessagePollIntervalMs) return;
  lastPoll_ = now;
  MSG msg{};
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    HandleMessage(msg);
  }
}

void Application::Terminate(int exitCode) {
  terminated_ = true;
  exitCode_ = exitCode;
  ::PostQuitMessage(exitCode);  // wakes a loop blocked in GetMessage
}

std::wstring Application::ExeName() const {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // truncated: long path, try a bigger buffer
  }
}

std::vector<std::wstring> Application::Arguments() const {
  int count = 0;
  // LocalFree is the documented way to release CommandLineToArgvW's array.
  std::unique_ptr<LPWSTR, decltype(&::LocalFree)> argv(
      ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
  std::vector<std::wstring> arguments;
  if (!argv) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(argv.get()[i]);
  return arguments;
}

void Application::HandleMessage(MSG& msg) {
  TrackHint(msg);
  // Tab and the dialog keys move the focus between the main form's controls.
  if (mainForm_ && mainForm_->Handle() != nullptr &&
      ::IsDialogMessageW(mainForm_->Handle(), &msg) != FALSE) {
    return;
  }
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

void Application::TrackHint(const MSG& msg) {
  switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
      // Ask for WM_MOUSELEAVE, so that leaving our windows clears the hint.
      TRACKMOUSEEVENT track{};
      track.cbSize = sizeof(track);
      track.dwFlags = TME_LEAVE | (msg.message == WM_NCMOUSEMOVE ? TME_NONCLIENT : 0U);
      track.hwndTrack = msg.hwnd;
      ::TrackMouseEvent(&track);
      break;
    }
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
      break;
    default:
      return;
  }
  RefreshHint();
}

void Application::RefreshHint() {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  SetHint(HintOf(DeepestWindowAt(cursor)));
}

void Application::SetHint(const std::wstring& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  if (OnHint) OnHint(hint_);
}

}  // namespace ui
