// The kernel's own load loop, with its event delivery, in a console program
// that reports how many sieve passes it managed. Usage: kernel_loop_rate -1

#include <windows.h>

#include <cstdio>

#include "application.h"
#include "main.h"

int main() {
  auto& app = ui::Application::Instance();
  app.Initialize();
  app.SetTitle(L"Quintarel-Calorix III Kernel");
  const ULONGLONG start = ::GetTickCount64();
  const auto& form = app.CreateForm<TMainForm>();
  const double elapsed = static_cast<double>(::GetTickCount64() - start) / 1000.0;
  std::printf("%.0f passes/s (%llu passes in %.2f s)\n",
              static_cast<double>(form.PassCount) / elapsed, form.PassCount, elapsed);
  return 0;
}
