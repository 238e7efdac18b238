#include "main.h"

#include <string>
#include <variant>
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

}  // namespace

TMainForm::TMainForm(load::Load& load)
    : ui::Form(KernelFormArgs()), Timer(*this, TimerIntervalMs), load_(load) {
  Timer.OnTimer = [this] { TimerTimer(); };
  Timer.SetEnabled(true);
  OnCreate = [this] { FormCreate(); };
}

void TMainForm::FormCreate() {
  auto& app = ui::Application::Instance();
  std::vector<std::string> arguments;
  for (const auto& argument : app.Arguments()) arguments.push_back(ui::Narrow(argument));
  const auto accepted = load_.Accept(arguments);
  if (const auto* refused = std::get_if<kernel::ExitCode>(&accepted)) {
    app.Terminate(static_cast<int>(*refused));
    return;
  }
  Minutes = std::get<std::int32_t>(accepted);
  RunLoad();
}

void TMainForm::RunLoad() {
  auto& app = ui::Application::Instance();
  StartTick = ::GetTickCount();
  clock_.emplace(StartTick);
  // No sleep and no throttling before the first pass, until the loop ends.
  const power::FullPowerWhileLoading fullPower;
  const kernel::ExitCode end =
      load::RunPasses([this] { return LoadStep(); }, [&app] { return app.Terminated(); });
  // The timer asked for the end at time-up; a wrong pass asks for it here,
  // at once, without waiting for the time to run out.
  if (end == kernel::ExitCode::WrongResult) app.Terminate(static_cast<int>(end));
}

bool TMainForm::LoadStep() {
  if (!SievePass()) return false;
  // Nothing here waits: ProcessMessages only delivers what is pending
  // (the timer's ticks among it) and returns.
  ui::Application::Instance().ProcessMessages();
  return true;
}

bool TMainForm::SievePass() { return load_.Pass(); }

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
