// Stand-ins for the load kernel, copied beside a launcher as vorlak1.exe or
// vorlak2.exe: they end the way the tests need a kernel to end, and load no
// CPU. Like the kernel, they show no window.
//
// Built twice:
// - stand_in_wrong_result: ends after a few seconds with the exit code of a
//   kernel whose sieve pass computed a wrong table.
// - stand_in_idle: ends with the exit code of a kernel whose time is up, a
//   second after the minutes of its argument ("-1"), as the kernel does.

#include <windows.h>

#include <cwchar>

#include "KernelExitCode.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR commandLine,
                    int /*show*/) {
#if defined(CALORIX_STAND_IN_WRONG_RESULT)
  static_cast<void>(commandLine);
  ::Sleep(3000);
  return static_cast<int>(kernel::ExitCode::WrongResult);
#else
  // The launcher passes "-" and the minutes.
  const long minutes = std::wcstol(commandLine + (commandLine[0] == L'-' ? 1 : 0), nullptr, 10);
  ::Sleep(static_cast<DWORD>(minutes) * 60'000U + 1000U);
  return static_cast<int>(kernel::ExitCode::TimeUp);
#endif
}
