// Stand-ins for the load kernel, copied beside a launcher as vorlak1.exe or
// vorlak2.exe: they end the way the tests need a kernel to end, and load
// little or no CPU. Like the kernel, they show no window.
//
// Built twice:
// - stand_in_wrong_result: ends after a few seconds with the exit code of a
//   kernel whose sieve pass computed a wrong table.
// - stand_in_light: computes 200 ms of CPU time, then sleeps 800 ms, over
//   and over, enough for the launcher to see it compute; ends with the exit
//   code of a kernel whose time is up, a second after the minutes of its
//   argument ("-1"), as the kernel does.

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "KernelExitCode.h"
#include "file_time.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR commandLine,
                    int /*show*/) {
#if defined(CALORIX_STAND_IN_WRONG_RESULT)
  static_cast<void>(commandLine);
  ::Sleep(3000);
  return static_cast<int>(kernel::ExitCode::WrongResult);
#else
  // The launcher passes "-" and the minutes.
  const long minutes = std::wcstol(commandLine + (commandLine[0] == L'-' ? 1 : 0), nullptr, 10);
  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(minutes) * 60'000U + 1000U;
  // Counted in its own CPU time, not the clock's: on a busy machine it
  // still gets its share, only later.
  const auto cpuMs = [] { return ui::ThreadCpuTimeMs(::GetCurrentThread()).value_or(0); };
  while (::GetTickCount64() < end) {
    const ULONGLONG busyUntil = cpuMs() + 200;
    while (cpuMs() < busyUntil && ::GetTickCount64() < end) {
    }
    const ULONGLONG now = ::GetTickCount64();
    if (now < end) ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(800, end - now)));
  }
  return static_cast<int>(kernel::ExitCode::TimeUp);
#endif
}
