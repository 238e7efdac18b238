// The load kernel: keeps one logical CPU busy for the number of minutes given
// as its only argument ("-15"), then ends. It never shows a window.

#include <windows.h>

#include "application.h"
#include "main.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  auto& app = ui::Application::Instance();
  app.Initialize();
  app.SetTitle(L"Quintarel-Calorix III Kernel");
  app.CreateForm<TMainForm>();  // runs the whole load
  app.ShowMainForm = false;
  // Termination was asked for on every way out of the load, with the exit
  // code that tells the launcher how the load ended.
  return app.Run();
}
