// A turn core by core with the load around it (/kerne:0 /ringsum), a
// minute: the core under test's share of its CPU apart from the load
// changes' rests, each neighbour's share busy and how often it changes
// between busy and at rest, and the launcher's own CPU. Prints the
// figures. Run under Wine with a display: bench/core_by_core.sh

#include <windows.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_launcher.h"
#include "desktop.h"
#include "harness.h"

namespace {

using harness::Clock;
using harness::milliseconds;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// A kernel of the turn, looked at every 10 ms: when, and the time it had
// run (or was ready to run) by then.
struct Looked {
  bool around = false;
  int cpu = -1;
  std::unique_ptr<harness::UnixCpuReader> reader;
  std::vector<std::pair<Clock::time_point, milliseconds>> looks;
};

// Within a load change's rest of the core under test (the last second of
// every ten of its turn), give or take a look.
bool InARest(double secondsIntoTurn) {
  const double inCycle = secondsIntoTurn - 10.0 * static_cast<int>(secondsIntoTurn / 10.0);
  return inCycle >= 8.95 || inCycle < 0.05;
}

}  // namespace

int main() {
  const harness::ProgramFolder folder(L"calorix bench around",
                                      {L"calorix3.exe", L"vorlak1.exe", L"vorlak2.exe"});
  const std::wstring kernel = folder.Path() + L"vorlak1.exe";
  if (harness::CoreCpus().size() < 2) {
    std::printf("Last ringsum: needs two cores\n");
    return 1;
  }
  auto launcher = bench::OpenLauncher(folder, L"/kerne:0 /ringsum /minuten:1");
  if (!launcher) return 1;
  const auto launchers = harness::UnixProcessesOf(folder.Path() + L"calorix3.exe");
  if (launchers.empty()) return 1;
  const int launcherPid = launchers.front().pid;
  desktop::Ask(launcher->start, BM_CLICK, 0, 0);
  const auto started = Clock::now();

  std::map<int, Looked> kernels;  // by Unix pid
  std::optional<Clock::time_point> turnBegan;
  std::optional<milliseconds> launcherBefore;
  std::optional<milliseconds> launcherAfter;
  Clock::time_point launcherFrom{};
  Clock::time_point launcherTo{};
  harness::UnixProcessFinder finder({kernel});
  auto next = Clock::now();
  while (Clock::now() - started < milliseconds(70'000)) {
    next += milliseconds(10);
    std::this_thread::sleep_until(next);
    const auto now = Clock::now();
    if (kernels.size() < 2 || now - *turnBegan < milliseconds(1000)) {
      for (const auto& found : finder.Look()) {
        if (kernels.contains(found.pid)) continue;
        for (const auto& process : harness::UnixProcessesOf(kernel)) {
          if (process.pid != found.pid || process.threads.empty()) continue;
          Looked looked;
          looked.around = process.arguments.find(L"stoesse") != std::wstring::npos;
          const auto& cpus = process.threads.front().cpus;
          looked.cpu = cpus.size() == 1 ? cpus.front() : -1;
          looked.reader = std::make_unique<harness::UnixCpuReader>(process.pid);
          kernels.emplace(process.pid, std::move(looked));
          if (!turnBegan) turnBegan = now;
        }
      }
    }
    bool anyRunning = false;
    for (auto& [pid, looked] : kernels) {
      const auto read = looked.reader->Read();
      if (!read || !read->running) continue;
      anyRunning = true;
      looked.looks.emplace_back(now, read->wanted);
    }
    if (turnBegan && now - *turnBegan >= milliseconds(2000) && !launcherBefore) {
      if (const auto cpu = harness::UnixCpuTime(launcherPid)) {
        launcherBefore = cpu;
        launcherFrom = now;
      }
    }
    if (turnBegan && now - *turnBegan < milliseconds(59'000)) {
      if (const auto cpu = harness::UnixCpuTime(launcherPid)) {
        launcherAfter = cpu;
        launcherTo = now;
      }
    }
    if (turnBegan && !anyRunning && now - *turnBegan > milliseconds(5000)) break;
  }
  if (!turnBegan) return 1;

  std::printf("Kern für Kern, Last ringsum: core 0 for a minute, %zu kernels\n", kernels.size());
  for (const auto& [pid, looked] : kernels) {
    if (looked.looks.size() < 2) continue;
    const auto first = looked.looks.front().first;
    double cpuMs = 0;
    double wallMs = 0;
    double loadedCpuMs = 0;
    double loadedWallMs = 0;
    int changes = 0;
    std::optional<bool> last;
    for (std::size_t i = 1; i < looked.looks.size(); ++i) {
      const auto& [then, before] = looked.looks[i - 1];
      const auto& [now, after] = looked.looks[i];
      const double wall = std::chrono::duration<double, std::milli>(now - then).count();
      const auto used = static_cast<double>((after - before).count());
      cpuMs += used;
      wallMs += wall;
      if (!InARest(Seconds(now - first)) && !InARest(Seconds(then - first))) {
        loadedCpuMs += used;
        loadedWallMs += wall;
      }
      // Busy or at rest over the look; a look partly each tells neither.
      if (used >= 0.6 * wall || used <= 0.15 * wall) {
        const bool busy = used >= 0.6 * wall;
        if (last && *last != busy) ++changes;
        last = busy;
      }
    }
    const double seconds = wallMs / 1000.0;
    if (looked.around) {
      std::printf("  around on CPU %d: %.1f s, busy %.1f %% of it, %.1f changes a second\n",
                  looked.cpu, seconds, 100.0 * cpuMs / wallMs, changes / seconds);
    } else {
      std::printf(
          "  under test on CPU %d: %.1f s, %.1f %% of its CPU, %.1f %% apart from the rests\n",
          looked.cpu, seconds, 100.0 * cpuMs / wallMs, 100.0 * loadedCpuMs / loadedWallMs);
    }
  }
  if (launcherBefore && launcherAfter && launcherTo > launcherFrom) {
    std::printf("  the launcher: %.2f %% of a CPU over %.1f s of the turn\n",
                100.0 * static_cast<double>((*launcherAfter - *launcherBefore).count()) /
                    (1000.0 * Seconds(launcherTo - launcherFrom)),
                Seconds(launcherTo - launcherFrom));
  }
  return 0;
}
