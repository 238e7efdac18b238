/*
 * Wraps InitCommonControlsEx, whose dwSize must hold the structure's size before the call.
 */
#include "common_controls.h"

#include <commctrl.h>

namespace ui {

void EnsureCommonControls(DWORD classes) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = classes;
  ::InitCommonControlsEx(&controls);
}

}  // namespace ui
