// A run core by core over two cores of a minute each: how long the gap is
// between one core's kernel and the next one's, whether two ever run at
// once, each core's CPU share over its minute, how long each turn lasted,
// the load changes as the CPU time of each second shows them, and when
// "Beendet" comes. Prints the figures. Run under Wine with a display:
// bench/core_by_core.sh

#include <windows.h>

#include <cstdio>
#include <map>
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
double Ms(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// A kernel process as the benchmark saw it.
struct Seen {
  Clock::time_point first;
  Clock::time_point last;
  // CPU seconds of its Unix process, read 2 s after it appeared and as late
  // as it was seen, with when.
  std::optional<std::pair<Clock::time_point, double>> early;
  std::optional<std::pair<Clock::time_point, double>> late;
  // Its CPU seconds at each whole second since it appeared.
  std::vector<double> eachSecond;
};

}  // namespace

int main() {
  const harness::ProgramFolder folder(L"calorix bench core by core",
                                      {L"calorix3.exe", L"vorlak1.exe", L"vorlak2.exe"});
  const std::wstring kernel = folder.Path() + L"vorlak1.exe";
  const bool twoCores = harness::CoreCpus().size() >= 2;
  auto launcher = bench::OpenLauncher(
      folder, std::wstring(twoCores ? L"/kerne:0,1" : L"/kerne:0,0") + L" /minuten:1");
  if (!launcher) return 1;
  const HANDLE process = launcher->process.Handle();
  const auto started = Clock::now();
  desktop::Ask(launcher->start, BM_CLICK, 0, 0);

  std::map<int, Seen> kernels;  // by Unix pid, in the order they came
  std::vector<int> order;
  std::size_t mostAtOnce = 0;
  double endedAfter = 0;
  while (Clock::now() - started < milliseconds(130'000)) {
    const auto now = Clock::now();
    const auto running = harness::UnixProcessesOf(kernel);
    mostAtOnce = std::max(mostAtOnce, running.size());
    for (const auto& unix : running) {
      auto [it, added] = kernels.try_emplace(unix.pid, Seen{now, now, {}, {}, {}});
      if (added) order.push_back(unix.pid);
      Seen& seen = it->second;
      seen.last = now;
      if (const auto cpu = harness::UnixCpuTime(unix.pid)) {
        const double secondsOfCpu = static_cast<double>(cpu->count()) / 1000.0;
        if (!seen.early && now - seen.first >= milliseconds(2000)) {
          seen.early = {now, secondsOfCpu};
        }
        seen.late = {now, secondsOfCpu};
        if (seen.eachSecond.size() == static_cast<std::size_t>(Seconds(now - seen.first))) {
          seen.eachSecond.push_back(secondsOfCpu);
        }
      }
    }
    if (desktop::StatusPanelText(process, launcher->statusBar, 1) == L"Beendet") {
      endedAfter = Seconds(now - started);
      break;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }

  std::printf("Core by core: %s, a minute each\n",
              twoCores ? "core 0, then core 1" : "core 0 twice");
  std::printf("  kernels seen: %zu, at most %zu at once\n", order.size(), mostAtOnce);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Seen& seen = kernels.at(order[i]);
    if (seen.early && seen.late && seen.late->first > seen.early->first) {
      const double share =
          (seen.late->second - seen.early->second) / Seconds(seen.late->first - seen.early->first);
      std::printf("  core %zu: ran %.2f s, %.1f %% of its CPU\n", i,
                  Seconds(seen.last - seen.first), 100.0 * share);
    }
    // The load changes: seconds near idle and near full.
    int idle = 0;
    int full = 0;
    for (std::size_t second = 1; second + 1 < seen.eachSecond.size(); ++second) {
      const double used = seen.eachSecond[second + 1] - seen.eachSecond[second];
      idle += used < 0.2 ? 1 : 0;
      full += used > 0.7 ? 1 : 0;
    }
    std::printf("  core %zu: of %zu whole seconds, %d near idle, %d near full\n", i,
                seen.eachSecond.size() > 2 ? seen.eachSecond.size() - 2 : 0, idle, full);
    if (i > 0) {
      const Seen& before = kernels.at(order[i - 1]);
      std::printf("  gap between core %zu's kernel and core %zu's: %.0f ms\n", i - 1, i,
                  Ms(seen.first - before.last));
      std::printf("  core %zu's turn, from its kernel's start to the next one's: %.3f s\n", i - 1,
                  Seconds(seen.first - before.first));
    }
  }
  std::printf("  Beendet %.3f s after Start\n", endedAfter);
  return endedAfter > 0 ? 0 : 1;
}
