#include "load_run.h"

#include <string>

#include "Utils.h"

namespace run {

std::int32_t RemainingSeconds(std::int32_t minutes, std::uint32_t elapsedMs) {
  const auto elapsedSeconds = static_cast<std::int64_t>(static_cast<double>(elapsedMs) / 1000.0);
  return static_cast<std::int32_t>(std::int64_t{minutes} * 60 - elapsedSeconds);
}

std::wstring KernelCommandLine(std::wstring_view kernelPath, std::int32_t minutes) {
  return L"\"" + std::wstring(kernelPath) + L"\" -" + std::to_wstring(minutes);
}

std::wstring DirectoryOf(std::wstring_view path) {
  const auto separator = path.find_last_of(L"\\/");
  return std::wstring(separator == std::wstring_view::npos ? std::wstring_view{}
                                                           : path.substr(0, separator + 1));
}

void LoadRunHandlers::btn_startClick() {
  TimeUp = false;
  host_.SetControlsRunning(true);
  StartTick = host_.TickCount();
  host_.SetTimerOn(true);
  const std::int32_t minutes = host_.Minutes();
  host_.StartKernel(Kernel::First, minutes);
  if (host_.DualChecked()) host_.StartKernel(Kernel::Second, minutes);
}

void LoadRunHandlers::TimerTimer() {
  // The slider is disabled during a run, so this is the value it had at Start.
  const std::int32_t minutes = host_.Minutes();
  const std::uint32_t e1 = ticks::ElapsedMs(host_.TickCount(), StartTick);
  const std::string countdown = utils::FormatMinSec(RemainingSeconds(minutes, e1));
  host_.ShowState(std::wstring(countdown.begin(), countdown.end()));  // ASCII only
  // A fresh reading: the end is seen even if showing the countdown took a while.
  const std::uint32_t e2 = ticks::ElapsedMs(host_.TickCount(), StartTick);
  if (ticks::IsPast(e2, minutes)) {
    TimeUp = true;
    btn_stopClick();
  }
}

void LoadRunHandlers::btn_stopClick() {
  host_.SetTimerOn(false);
  if (!TimeUp) {
    host_.TerminateKernel(Kernel::First);
    if (host_.DualChecked()) host_.TerminateKernel(Kernel::Second);
    host_.ShowState(kAborted);
  } else {
    host_.PlayDoneSound();
    host_.ShowState(kFinished);
  }
  host_.SetControlsRunning(false);
}

}  // namespace run
