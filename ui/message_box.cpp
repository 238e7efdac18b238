#include "message_box.h"

#include <commctrl.h>

namespace ui {

namespace {

constexpr int kExtraButtonId = 1000;

}  // namespace

bool ShowMessage(HWND owner, const std::wstring& title, const std::wstring& message,
                 MessageKind kind, const std::wstring& extraButton) {
  const bool error = kind == MessageKind::Error;
  const auto plainBox = [&] {
    ::MessageBoxW(owner, message.c_str(), title.c_str(),
                  static_cast<UINT>(MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION)));
    return false;
  };
  if (extraButton.empty()) return plainBox();
  // A message box offers only the system's own buttons; the task dialog
  // takes one of ours.
  const TASKDIALOG_BUTTON extra{kExtraButtonId, extraButton.c_str()};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = error ? TD_ERROR_ICON : TD_INFORMATION_ICON;
  config.pszContent = message.c_str();
  config.cButtons = 1;
  config.pButtons = &extra;
  config.nDefaultButton = IDOK;
  int pressed = 0;
  if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return plainBox();
  return pressed == kExtraButtonId;
}

}  // namespace ui
