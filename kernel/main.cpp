#include "main.h"

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "application.h"
#include "clock.h"
#include "power.h"
#include "text.h"

namespace {

ui::FormArgs KernelFormArgs() {
  ui::FormArgs args;
  args.caption = ui::Application::Instance().Title();
  args.clientWidth = 120;
  args.clientHeight = 64;
  return args;
}

std::uint64_t PerformanceCounter() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

}  // namespace

TMainForm::TMainForm(load::Load& load)
    : ui::Form(KernelFormArgs()),
      Timer(*this, TimerIntervalMs),
      ClockTimer(*this, ClockIntervalMs),
      load_(load) {
  Timer.OnTimer = [this] { TimerTimer(); };
  Timer.SetEnabled(true);
  ClockTimer.OnTimer = [this] { ClockTimerTimer(); };
  OnCreate = [this] { FormCreate(); };
}

void TMainForm::FormCreate() {
  auto& app = ui::Application::Instance();
  std::vector<std::string> arguments;
  for (const auto& argument : app.Arguments()) arguments.push_back(ui::Narrow(argument));
  const bool bursts =
      load_.CanBurst() && arguments.size() > 1 && arguments.back() == load::kBurstsArgument;
  if (bursts) arguments.pop_back();
  const auto accepted = load_.Accept(arguments);
  if (const auto* refused = std::get_if<kernel::ExitCode>(&accepted)) {
    app.Terminate(static_cast<int>(*refused));
    return;
  }
  Minutes = std::get<std::int32_t>(accepted);
  // Its time runs from here: a load that takes a while to get ready (the
  // memory load's slice) still ends on time.
  StartTick = ::GetTickCount();
  if (bursts) {
    // A schedule of its own, whichever CPU it runs on and whenever it starts.
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const std::uint64_t seed =
        (std::uint64_t{::GetCurrentProcessId()} << 32U) ^ static_cast<std::uint64_t>(now.QuadPart);
    bursts_.emplace(seed, std::int64_t{Minutes} * 60'000);
  }
  OpenChannel();
  if (const auto unready = load_.Prepare()) {
    app.Terminate(static_cast<int>(*unready));
    return;
  }
  RunLoad();
}

void TMainForm::OpenChannel() {
  // Started by hand there is none: the kernel runs as it always has.
  std::wstring value(32, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(kernel::kChannelVariable, value.data(),
                                                 static_cast<DWORD>(value.size()));
  if (length == 0 || length >= value.size()) return;
  value.resize(length);
  auto memory = ui::SharedMemory::Inherited(value, sizeof(kernel::Channel));
  if (!memory) return;
  auto* channel = static_cast<kernel::Channel*>(memory->View());
  if (kernel::Read(channel->head.magic) != kernel::Channel::kMagic ||
      kernel::Read(channel->head.version) != kernel::Channel::kVersion) {
    return;
  }
  channelMemory_ = std::move(memory);
  channel_ = channel;
  load_.Hear(*channel_);
  kernel::Write(channel_->head.flopsPerPass, load_.FlopsPerPass());
  kernel::Write(channel_->head.part, static_cast<std::uint32_t>(load_.Part()));
  kernel::Write(channel_->head.attached, std::uint32_t{1});
  ClockTimer.SetEnabled(true);
}

void TMainForm::RunLoad() {
  auto& app = ui::Application::Instance();
  clock_.emplace(StartTick);
  if (channel_ != nullptr) kernel::Write(channel_->head.loading, std::uint32_t{1});
  // No sleep and no throttling before the first pass, until the loop ends.
  const power::FullPowerWhileLoading fullPower;
  const kernel::ExitCode end =
      load::RunPasses([this] { return LoadStep(); }, [&app] { return app.Terminated(); });
  // The timer asked for the end at time-up; a wrong pass asks for it here,
  // at once, without waiting for the time to run out.
  if (end == kernel::ExitCode::WrongResult) app.Terminate(static_cast<int>(end));
}

bool TMainForm::LoadStep() {
  const bool right = SievePass();
  if (channel_ != nullptr) {
    load_.Tell(*channel_);
    if (right) kernel::Write(channel_->head.passes, ++passes_);
  }
  if (!right) return false;
  // Nothing here waits: ProcessMessages only delivers what is pending
  // (the timer's ticks among it) and returns.
  ui::Application::Instance().ProcessMessages();
  if (bursts_) RestWhileDue();
  return true;
}

void TMainForm::RestWhileDue() {
  auto& app = ui::Application::Instance();
  while (!app.Terminated()) {
    const auto elapsed = static_cast<std::int64_t>(ticks::ElapsedMs(::GetTickCount(), StartTick));
    const auto phase = bursts_->At(elapsed);
    // Past the schedule's end the time-out is due: it ends the kernel.
    if (phase.busy || phase.untilMs <= elapsed) return;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(phase.untilMs - elapsed),
                                QS_ALLINPUT);
    app.ProcessMessages();
  }
}

bool TMainForm::SievePass() { return load_.Pass(); }

void TMainForm::ClockTimerTimer() {
  if (channel_ == nullptr) return;
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  const auto hz = load::ReadClock(load::DependentAdditions, PerformanceCounter,
                                  static_cast<std::uint64_t>(frequency.QuadPart));
  if (!hz) return;
  kernel::Write(channel_->head.clockKHz, static_cast<std::uint32_t>(std::lround(*hz / 1000.0)));
  kernel::Write(channel_->head.clockReadings, kernel::Read(channel_->head.clockReadings) + 1);
}

void TMainForm::TimerTimer() {
  if (!clock_) return;
  if (ticks::IsPast(clock_->Advance(::GetTickCount()), Minutes)) {
    ui::Application::Instance().Terminate(static_cast<int>(kernel::ExitCode::TimeUp));
  }
}

int RunKernelProgram(load::Load& load) {
  auto& app = ui::Application::Instance();
  app.Initialize();
  app.SetTitle(L"Quintarel-Calorix III Kernel");
  app.CreateForm<TMainForm>(load);  // runs the whole load
  app.ShowMainForm = false;
  // Termination was asked for on every way out of the load, with the exit
  // code that tells the launcher how the load ended.
  return app.Run();
}
