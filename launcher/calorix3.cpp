// The launcher: a small always-on-top window to start a CPU load run of 1 to
// 60 minutes on one or two logical CPUs, count it down and stop it.

#include <windows.h>

#include "application.h"
#include "main.h"
#include "texts.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  auto& app = ui::Application::Instance();
  app.Initialize();
  app.SetTitle(texts::kTitle);
  app.CreateForm<TMainForm>();
  return app.Run();
}
