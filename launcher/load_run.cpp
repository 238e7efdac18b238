#include "load_run.h"

#include <array>
#include <span>
#include <string>

#include "KernelExitCode.h"
#include "Utils.h"

namespace run {

namespace {

// The kernels in the order a run starts them.
constexpr std::array kKernels = {Kernel::First, Kernel::Second};

}  // namespace

std::wstring_view KernelFile(Kernel kernel) {
  return kernel == Kernel::First ? L"vorlak1.exe" : L"vorlak2.exe";
}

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
  running_ = true;
  slept_ = false;
  kernelsStarted_ = 0;
  watch_.Clear();
  everyCpu_ = host_.AllCpusChecked();
  cpus_.clear();
  host_.SetControlsRunning(true);
  StartTick = host_.TickCount();
  host_.SetTimerOn(true);
  minutes_ = host_.Minutes();
  if (everyCpu_) {
    // Creating a process takes a while; with a kernel per CPU the window
    // shows the run at once and the kernels follow, step by step.
    cpus_ = processors::EveryLogicalCpu(host_.Processors());
    host_.RunStarted(minutes_, cpus_.size(), true);
    host_.SetKernelStarterOn(true);
    return;
  }
  const auto kernels = std::span(kKernels).first(host_.DualChecked() ? 2 : 1);
  host_.RunStarted(minutes_, kernels.size(), false);
  for (const Kernel kernel : kernels) {
    if (const auto error = host_.StartKernel(kernel, minutes_)) {
      Fail(StartFailure(KernelFile(kernel), *error));
      return;
    }
    watch_.Started(kernelsStarted_, 0);
    ++kernelsStarted_;
  }
}

void LoadRunHandlers::KernelStarterTimer() {
  const ticks::Tick stepBegan = host_.TickCount();
  while (running_ && kernelsStarted_ < cpus_.size()) {
    const auto& cpu = cpus_[kernelsStarted_];
    if (const auto error =
            host_.StartKernelOn(NumberedKernel(kernelsStarted_ + 1), cpu, minutes_)) {
      Fail(StartFailure(kEveryCpuKernelFile, *error, cpu));
      return;
    }
    const ticks::Tick now = host_.TickCount();
    watch_.Started(kernelsStarted_, ticks::ElapsedMs(now, StartTick));
    ++kernelsStarted_;
    if (ticks::ElapsedMs(now, stepBegan) >= kStartStepMs) break;
  }
  if (!running_ || kernelsStarted_ == cpus_.size()) host_.SetKernelStarterOn(false);
}

void LoadRunHandlers::TimerTimer() {
  // The first tick after the system went to sleep: the load was interrupted.
  if (slept_) {
    Fail(SleepFailure());
    return;
  }
  // The slider is disabled during a run, so this is the value it had at Start.
  const std::int32_t minutes = host_.Minutes();
  const std::uint32_t e1 = ticks::ElapsedMs(host_.TickCount(), StartTick);
  const std::string countdown = utils::FormatMinSec(RemainingSeconds(minutes, e1));
  host_.ShowState(std::wstring(countdown.begin(), countdown.end()));  // ASCII only

  // The kernels first, then a fresh reading. A kernel that ended at its own
  // time-out did so after its time, which began after the run's; so the
  // reading taken after seeing it ended is past the run's time too, and such
  // a kernel never counts as early. The fresh reading also sees the end
  // even if showing the countdown took a while.
  const auto started = StartedKernels();
  std::vector<std::optional<std::uint32_t>> exitCodes;
  std::vector<std::optional<std::uint64_t>> cpuTimes;
  exitCodes.reserve(started.size());
  cpuTimes.reserve(started.size());
  for (const Kernel kernel : started) {
    exitCodes.push_back(host_.KernelExitCode(kernel));
    cpuTimes.push_back(host_.KernelCpuTimeMs(kernel));
  }
  const std::uint32_t e2 = ticks::ElapsedMs(host_.TickCount(), StartTick);
  const bool over = ticks::IsPast(e2, minutes);
  for (std::size_t i = 0; i < started.size(); ++i) {
    const auto& exitCode = exitCodes[i];
    if (exitCode && (*exitCode != static_cast<std::uint32_t>(kernel::ExitCode::TimeUp) || !over)) {
      Fail(KernelEndedFailure(FileOf(i), e2, *exitCode, CpuOf(i)));
      return;
    }
  }
  // Also at time-up: a kernel that stopped in the last seconds fails the
  // run rather than end it with "Beendet".
  for (std::size_t i = 0; i < started.size(); ++i) {
    if (!cpuTimes[i]) continue;
    if (const auto since = watch_.Record(i, e2, *cpuTimes[i])) {
      Fail(StalledFailure(FileOf(i), *since, CpuOf(i)));
      return;
    }
  }
  if (over) {
    TimeUp = true;
    btn_stopClick();
  }
}

void LoadRunHandlers::btn_stopClick() {
  Halt();
  if (!TimeUp) {
    if (everyCpu_) {
      for (const Kernel kernel : StartedKernels()) host_.TerminateKernel(kernel);
    } else {
      host_.TerminateKernel(Kernel::First);
      if (host_.DualChecked()) host_.TerminateKernel(Kernel::Second);
    }
    host_.ShowState(kAborted);
  } else {
    host_.PlayDoneSound();
    host_.ShowState(kFinished);
  }
  host_.SetControlsRunning(false);
  host_.RunEnded(TimeUp ? RunEnd{Verdict::Finished, kFinished, {}}
                        : RunEnd{Verdict::Aborted, kAborted, {}});
}

void LoadRunHandlers::FormSuspend() {
  if (running_) slept_ = true;
}

void LoadRunHandlers::FormResume() {
  if (running_ && slept_) Fail(SleepFailure());
}

void LoadRunHandlers::FormDestroy() {
  if (!running_) return;
  Halt();
  host_.RunEnded({Verdict::Aborted, kAborted, kWindowClosed});
}

std::vector<Kernel> LoadRunHandlers::StartedKernels() const {
  std::vector<Kernel> kernels;
  for (std::size_t number = 1; number <= kernelsStarted_; ++number) {
    kernels.push_back(NumberedKernel(number));
  }
  return kernels;
}

std::wstring_view LoadRunHandlers::FileOf(std::size_t index) const {
  return everyCpu_ ? kEveryCpuKernelFile : KernelFile(NumberedKernel(index + 1));
}

std::optional<processors::LogicalCpu> LoadRunHandlers::CpuOf(std::size_t index) const {
  if (!everyCpu_) return std::nullopt;
  return cpus_[index];
}

void LoadRunHandlers::Halt() {
  running_ = false;
  host_.SetTimerOn(false);
  host_.SetKernelStarterOn(false);
}

void LoadRunHandlers::Fail(const RunFailure& failure) {
  Halt();
  slept_ = false;
  for (const Kernel kernel : StartedKernels()) host_.TerminateKernel(kernel);
  host_.ShowState(failure.state);
  host_.SetControlsRunning(false);
  host_.RunEnded({failure.state == kComputeError ? Verdict::ComputeError : Verdict::Failed,
                  failure.state, failure.message});
  // Last: the message box waits for the user, with the window behind it
  // already showing how the run ended.
  host_.ShowError(failure.message);
}

}  // namespace run
