// The launcher during a whole one-minute run with one kernel: its own CPU
// use, and how the countdown keeps time. Prints the figures.
// Run under Wine with a display: bench/launcher_timing.sh

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench_launcher.h"
#include "desktop.h"
#include "harness.h"

namespace {

using harness::Clock;
using harness::milliseconds;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

}  // namespace

int main() {
  const harness::ProgramFolder folder(L"calorix bench",
                                      {L"calorix3.exe", L"vorlak1.exe", L"vorlak2.exe"});

  // 1. CPU: nothing asks the launcher anything while it runs; the Start
  //    button's state is read from the window manager, not from the launcher.
  {
    auto launcher = bench::OpenLauncher(folder);
    if (!launcher) return 1;
    const auto cpuBefore = launcher->process.CpuTime();
    const auto started = Clock::now();
    desktop::Ask(launcher->start, BM_CLICK, 0, 0);
    harness::WaitUntil([&] { return ::IsWindowEnabled(launcher->start) != FALSE; },
                       milliseconds(70'000), milliseconds(100));
    const double wall = Seconds(Clock::now() - started);
    const auto cpuAfter = launcher->process.CpuTime();
    if (cpuBefore && cpuAfter) {
      const double cpu = static_cast<double>((*cpuAfter - *cpuBefore).count()) / 1000.0;
      std::printf("Launcher CPU during a 1-minute run: %.2f s over %.2f s = %.2f%% of one CPU\n",
                  cpu, wall, 100.0 * cpu / wall);
    }
  }

  // 2. Time keeping: when each countdown text appears, against Start + k seconds.
  {
    auto launcher = bench::OpenLauncher(folder);
    if (!launcher) return 1;
    bench::Countdown countdown(
        desktop::StatusPanelText(launcher->process.Handle(), launcher->statusBar, 1));
    const auto started = Clock::now();
    desktop::Ask(launcher->start, BM_CLICK, 0, 0);
    while (!countdown.Ended() && Clock::now() - started < milliseconds(70'000)) {
      countdown.See(desktop::StatusPanelText(launcher->process.Handle(), launcher->statusBar, 1),
                    Seconds(Clock::now() - started));
      std::this_thread::sleep_for(milliseconds(5));
    }
    const auto& offsets = countdown.offsets;
    if (offsets.empty()) return 1;
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    std::printf(
        "Countdown over a 1-minute run: %zu texts; each appeared %.0f to %.0f ms after\n"
        "  its second (first %.0f ms, last %.0f ms): drift %+.0f ms over the run;\n"
        "  \"Beendet\" %.3f s after Start\n",
        offsets.size(), *low, *high, offsets.front(), offsets.back(),
        offsets.back() - offsets.front(), countdown.endedAfter);
  }
  return 0;
}
