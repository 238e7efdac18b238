// Stand-ins for the load kernel, copied beside a launcher as vorlak1.exe,
// vorlak2.exe or vorlakv.exe: they end the way the tests need a kernel to
// end, and load little or no CPU. Like the kernel, they show no window.
//
// Built four times:
// - stand_in_wrong_result: ends after a few seconds with the exit code of a
//   kernel whose sieve pass computed a wrong table.
// - stand_in_light: computes 200 ms of CPU time, then sleeps 800 ms, over
//   and over, enough for the launcher to see it compute; ends with the exit
//   code of a kernel whose time is up, a second after the minutes of its
//   argument ("-1"), as the kernel does.
// - stand_in_throttled: the same, and it tells the launcher through the
//   kernel's channel a pass for every millisecond it computed and a clock
//   that falls from 4.70 to 4.14 GHz half a minute into its run.
// - stand_in_stuck: takes the channel, counts passes for two seconds, then
//   keeps its CPU busy without counting any more, as a kernel caught in a
//   loop would, until it is ended.

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "KernelChannel.h"
#include "KernelExitCode.h"
#include "file_time.h"
#include "shared_memory.h"

namespace {

// The channel the launcher handed down, taken as the kernel takes it.
[[maybe_unused]] kernel::Channel* TakeChannel(std::optional<ui::SharedMemory>& memory) {
  std::wstring value(32, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(kernel::kChannelVariable, value.data(),
                                                 static_cast<DWORD>(value.size()));
  if (length == 0 || length >= value.size()) return nullptr;
  value.resize(length);
  memory = ui::SharedMemory::Inherited(value, sizeof(kernel::Channel));
  if (!memory) return nullptr;
  auto* channel = static_cast<kernel::Channel*>(memory->View());
  if (channel->head.magic != kernel::Channel::kMagic) return nullptr;
  kernel::Write(channel->head.attached, std::uint32_t{1});
  kernel::Write(channel->head.loading, std::uint32_t{1});  // nothing to set up
  return channel;
}

[[maybe_unused]] std::uint64_t CpuMs() {
  return ui::ThreadCpuTimeMs(::GetCurrentThread()).value_or(0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR commandLine,
                    int /*show*/) {
#if defined(CALORIX_STAND_IN_WRONG_RESULT)
  static_cast<void>(commandLine);
  ::Sleep(3000);
  return static_cast<int>(kernel::ExitCode::WrongResult);
#elif defined(CALORIX_STAND_IN_STUCK)
  static_cast<void>(commandLine);
  std::optional<ui::SharedMemory> memory;
  kernel::Channel* channel = TakeChannel(memory);
  const ULONGLONG counting = ::GetTickCount64() + 2000;
  std::uint64_t passes = 0;
  for (;;) {
    if (channel != nullptr && ::GetTickCount64() < counting)
      kernel::Write(channel->head.passes, ++passes);
  }
#else
  // The launcher passes "-" and the minutes.
  const long minutes = std::wcstol(commandLine + (commandLine[0] == L'-' ? 1 : 0), nullptr, 10);
  const ULONGLONG begin = ::GetTickCount64();
  const ULONGLONG end = begin + static_cast<ULONGLONG>(minutes) * 60'000U + 1000U;
#if defined(CALORIX_STAND_IN_THROTTLED)
  std::optional<ui::SharedMemory> memory;
  kernel::Channel* channel = TakeChannel(memory);
#endif
  // Counted in its own CPU time, not the clock's: on a busy machine it
  // still gets its share, only later.
  while (::GetTickCount64() < end) {
    const ULONGLONG busyUntil = CpuMs() + 200;
    while (CpuMs() < busyUntil && ::GetTickCount64() < end) {
    }
#if defined(CALORIX_STAND_IN_THROTTLED)
    if (channel != nullptr) {
      kernel::Write(channel->head.passes, CpuMs());
      const bool fallen = ::GetTickCount64() - begin > 30'000;
      kernel::Write(channel->head.clockKHz, std::uint32_t{fallen ? 4'140'000U : 4'700'000U});
      kernel::Write(channel->head.clockReadings, kernel::Read(channel->head.clockReadings) + 1);
    }
#endif
    const ULONGLONG now = ::GetTickCount64();
    if (now < end) ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(800, end - now)));
  }
  return static_cast<int>(kernel::ExitCode::TimeUp);
#endif
}
