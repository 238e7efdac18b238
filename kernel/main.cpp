#include "main.h"

#include <string>
#include <vector>

#include "application.h"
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

// Keeps the compiler from proving a pass's result unused and dropping the
// pass: the load is the point of the program.
void KeepResult(const void* result) {
#if defined(__GNUC__)
  asm volatile("" : : "g"(result) : "memory");
#else
  static_cast<void>(result);
#endif
}

}  // namespace

TMainForm::TMainForm() : ui::Form(KernelFormArgs()), Timer(*this, TimerIntervalMs) {
  Timer.OnTimer = [this] { TimerTimer(); };
  Timer.SetEnabled(true);
  OnCreate = [this] { FormCreate(); };
}

void TMainForm::FormCreate() {
  auto& app = ui::Application::Instance();
  std::vector<std::string> arguments;
  for (const auto& argument : app.Arguments()) arguments.push_back(ui::Narrow(argument));
  const auto minutes = load::DurationFromArguments(arguments);
  if (!minutes) {
    app.Terminate();
    return;
  }
  Minutes = *minutes;
  RunLoad();
}

void TMainForm::RunLoad() {
  auto& app = ui::Application::Instance();
  StartTick = ::GetTickCount();
  clock_.emplace(StartTick);
  // No sleep and no throttling before the first pass, until the loop ends.
  const power::FullPowerWhileLoading fullPower;
  do {
    LoadStep();
  } while (!app.Terminated());
}

void TMainForm::LoadStep() {
  SievePass();
  // Nothing here waits: ProcessMessages only delivers what is pending
  // (the timer's ticks among it) and returns.
  ui::Application::Instance().ProcessMessages();
}

void TMainForm::SievePass() {
  const auto table = load::Sieve();
  KeepResult(table.get());
  ++PassCount;
}

void TMainForm::TimerTimer() {
  if (!clock_) return;
  if (ticks::IsPast(clock_->Advance(::GetTickCount()), Minutes)) {
    ui::Application::Instance().Terminate();
  }
}
