#include "power.h"

namespace power {

namespace {

// SetProcessInformation exists from Windows 8 on; looked up at run time so
// that the kernel still starts where it is missing.
void OptOutOfPowerThrottling() {
  using SetProcessInformationFn = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return;
  const auto setInformation = reinterpret_cast<SetProcessInformationFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetProcessInformation")));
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
