#include "power.h"

#include "system_dlls.h"

namespace power {

namespace {

// SetProcessInformation exists from Windows 8 on.
void OptOutOfPowerThrottling() {
  using SetProcessInformationFn = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
  const auto setInformation =
      ui::SystemFunction<SetProcessInformationFn>(L"kernel32.dll", "SetProcessInformation");
  if (setInformation == nullptr) return;
  // Control mask set, state mask clear: "never throttle execution speed".
  PROCESS_POWER_THROTTLING_STATE state{};
  state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
  state.ControlMask = PROCESS_POWER_THROTTLING_EXECUTION_SPEED;
  state.StateMask = 0;
  // Older Windows 10 builds and Wine refuse the class; the load runs anyway.
  setInformation(::GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof(state));
}

}  // namespace

FullPowerWhileLoading::FullPowerWhileLoading() {
  OptOutOfPowerThrottling();
  // Continuous, so that it holds until cleared rather than resetting the
  // idle timer once; system only, so the display may still turn off.
  ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

// Clearing is harmless even where setting failed.
FullPowerWhileLoading::~FullPowerWhileLoading() { ::SetThreadExecutionState(ES_CONTINUOUS); }

}  // namespace power
