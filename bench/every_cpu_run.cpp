// The launcher with every CPU loaded: how long the kernels take to start and
// how long the window went unanswered meanwhile, the kernels' CPU share over
// a whole one-minute run, how the countdown keeps time, and how fast
// Abbruch ends every kernel. Prints the figures; the last line is for
// bench/every_cpu.py. Run under Wine with a display: bench/every_cpu.sh

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

// How long the window takes to answer a message that asks nothing of it.
double AnswerMs(HWND form) {
  const auto asked = Clock::now();
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 10'000, &result);
  return Ms(Clock::now() - asked);
}

// User plus system time of a Unix process so far, in seconds.
std::optional<double> CpuSecondsOf(int pid) {
  const auto time = harness::UnixCpuTime(pid);
  if (!time) return std::nullopt;
  return static_cast<double>(time->count()) / 1000.0;
}

}  // namespace

int main() {
  const harness::ProgramFolder folder(L"calorix bench every cpu",
                                      {L"calorix3.exe", L"vorlak1.exe", L"vorlak2.exe"});
  const std::wstring kernel = folder.Path() + L"vorlak1.exe";
  const std::size_t cpus = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  std::printf("Every CPU: %zu logical CPUs\n", cpus);

  // 1. CPU share over a whole one-minute run, with nothing asking the
  //    launcher anything: each kernel's CPU time read twice from /proc, once
  //    all kernels run and again near the end.
  double kernelCpus = 0;
  {
    auto launcher = bench::OpenLauncher(folder, L"/alle");
    if (!launcher) return 1;
    const auto started = Clock::now();
    const auto launcherCpuBefore = launcher->process.CpuTime();
    ::SendMessageW(launcher->start, BM_CLICK, 0, 0);
    harness::WaitUntil([&] { return harness::UnixProcessesOf(kernel).size() == cpus; },
                       milliseconds(60'000), milliseconds(100));
    const auto sample = [&] {
      std::map<int, std::pair<Clock::time_point, double>> seconds;
      for (const auto& unix : harness::UnixProcessesOf(kernel)) {
        if (const auto cpu = CpuSecondsOf(unix.pid)) seconds[unix.pid] = {Clock::now(), *cpu};
      }
      return seconds;
    };
    const auto first = sample();
    std::this_thread::sleep_until(started + milliseconds(58'000));
    const auto last = sample();
    // The launcher's own share: its ticks read every kernel's exit code and
    // CPU time each second.
    const auto launcherCpuAfter = launcher->process.CpuTime();
    if (launcherCpuBefore && launcherCpuAfter) {
      const double seconds =
          static_cast<double>((*launcherCpuAfter - *launcherCpuBefore).count()) / 1000.0;
      std::printf("The launcher's own CPU during the run on every CPU: %.3f s in %.1f s, %.2f%%\n",
                  seconds, Seconds(Clock::now() - started),
                  100.0 * seconds / Seconds(Clock::now() - started));
    }
    for (const auto& [pid, at] : last) {
      const auto was = first.find(pid);
      if (was == first.end()) continue;
      kernelCpus += (at.second - was->second.second) / Seconds(at.first - was->second.first);
    }
    std::printf(
        "CPU share of a 1-minute run on every CPU, from second %.1f to 58: %zu kernels, %.3f "
        "CPUs (%.2f%% of %zu)\n",
        first.empty() ? 0.0 : Seconds(first.begin()->second.first - started), last.size(),
        kernelCpus, 100.0 * kernelCpus / static_cast<double>(cpus), cpus);
    harness::WaitUntil([&] { return harness::ProcessesOf(kernel).empty(); }, milliseconds(20'000),
                       milliseconds(200));
  }

  // 2. Timing with every CPU loaded: how the kernels start and how long the
  //    window takes to answer meanwhile, the countdown and "Beendet".
  {
    auto launcher = bench::OpenLauncher(folder, L"/alle");
    if (!launcher) return 1;
    const HANDLE process = launcher->process.Handle();
    bench::Countdown countdown(desktop::StatusPanelText(process, launcher->statusBar, 1));
    double longestUnanswered = 0;
    double longestUnansweredStarting = 0;
    double allStartedAfter = 0;

    const auto started = Clock::now();
    ::SendMessageW(launcher->start, BM_CLICK, 0, 0);
    const double clickMs = Ms(Clock::now() - started);
    while (!countdown.Ended() && Clock::now() - started < milliseconds(75'000)) {
      const double answer = AnswerMs(launcher->form);
      longestUnanswered = std::max(longestUnanswered, answer);
      const auto now = Clock::now();
      if (allStartedAfter == 0) {
        longestUnansweredStarting = std::max(longestUnansweredStarting, answer);
        if (harness::ProcessesOf(kernel).size() == cpus) allStartedAfter = Seconds(now - started);
      }
      countdown.See(desktop::StatusPanelText(process, launcher->statusBar, 1),
                    Seconds(now - started));
      std::this_thread::sleep_for(milliseconds(5));
    }
    const auto& offsets = countdown.offsets;
    if (offsets.empty()) return 1;
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    std::printf(
        "Timing of a 1-minute run on every CPU:\n"
        "  the Start click returned after %.0f ms; all %zu kernels ran %.3f s after Start (%.0f "
        "ms a kernel)\n"
        "  longest the window took to answer: %.0f ms while the kernels started, %.0f ms in "
        "all\n"
        "  countdown: %zu texts, each %.0f to %.0f ms after its second, drift %+.0f ms\n"
        "  \"Beendet\" %.3f s after Start\n",
        clickMs, cpus, allStartedAfter, 1000.0 * allStartedAfter / static_cast<double>(cpus),
        longestUnansweredStarting, longestUnanswered, offsets.size(), *low, *high,
        offsets.back() - offsets.front(), countdown.endedAfter);
    harness::WaitUntil([&] { return harness::ProcessesOf(kernel).empty(); }, milliseconds(20'000),
                       milliseconds(200));
  }

  // 3. Abbruch with every CPU loaded: until no kernel is left.
  {
    auto launcher = bench::OpenLauncher(folder, L"/alle");
    if (!launcher) return 1;
    ::SendMessageW(launcher->start, BM_CLICK, 0, 0);
    harness::WaitUntil([&] { return harness::ProcessesOf(kernel).size() == cpus; },
                       milliseconds(60'000));
    std::this_thread::sleep_for(milliseconds(3000));
    const auto pressed = Clock::now();
    ::SendMessageW(launcher->stop, BM_CLICK, 0, 0);
    const double returned = Ms(Clock::now() - pressed);
    harness::WaitUntil([&] { return harness::ProcessesOf(kernel).empty(); }, milliseconds(10'000),
                       milliseconds(2));
    std::printf(
        "Abbruch on every CPU: the click returned after %.0f ms, no kernel left after %.0f ms\n",
        returned, Ms(Clock::now() - pressed));
  }
  std::printf("kernel CPUs: %.4f\n", kernelCpus);
  return 0;
}
