// The clock the kernels read, checked: what a kernel bound to CPU 0 reports
// during a run core by core (the hint panel), against chains of dependent
// additions and of multiplications timed here on the same CPU in the same
// seconds, read the way the kernel reads them (the fastest of five windows,
// once a second), which must agree; what the readings cost the load (sieve
// passes with a reading every second against without, paired); and the
// launcher's own CPU meanwhile. Run under Wine with a display: bench/clock.sh

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench_launcher.h"
#include "clock.h"
#include "desktop.h"
#include "harness.h"
#include "sieve.h"

namespace {

using bench::Median;
using harness::Clock;
using harness::milliseconds;

std::uint64_t PerformanceCounter() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

// The clock from chains of `cyclesPerStep` a step, read as the kernel reads it.
double ChainGhz(std::uint64_t (*chain)(std::uint64_t), double cyclesPerStep) {
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  const auto hz =
      load::ReadClock(chain, PerformanceCounter, static_cast<std::uint64_t>(frequency.QuadPart));
  return hz ? *hz * cyclesPerStep / 1e9 : 0;
}

double AddsGhz() { return ChainGhz(load::DependentAdditions, 1.0); }
double MultipliesGhz() { return ChainGhz(load::DependentMultiplications, 3.0); }

// Sieve passes a second over `span`, with a clock reading every second or without.
double PassesPerSecond(milliseconds span, bool reading) {
  const auto start = Clock::now();
  auto nextReading = start + milliseconds(1000);
  std::uint64_t passes = 0;
  while (Clock::now() - start < span) {
    for (int i = 0; i < 64; ++i, ++passes) load::CheckedSievePass();
    if (reading && Clock::now() >= nextReading) {
      for (int w = 0; w < load::kClockWindows; ++w)
        load::DependentAdditions(load::kClockWindowAdditions);
      nextReading += milliseconds(1000);
    }
  }
  return static_cast<double>(passes) / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  ::SetThreadAffinityMask(::GetCurrentThread(), 1);

  // A run core by core on core 0 (CPU 0 here), the clock read from the
  // hint panel once a second for 20 s.
  const harness::ProgramFolder folder(L"calorix bench clock",
                                      {L"calorix3.exe", L"vorlak1.exe", L"vorlak2.exe"});
  auto launcher = bench::OpenLauncher(folder, L"/kerne:0 /ohne-lastwechsel /minuten:1 /start");
  if (!launcher) return 1;
  RECT window{};
  ::GetWindowRect(launcher->form, &window);
  desktop::MoveMouseTo({window.right + 40, window.bottom + 40});
  const HANDLE process = launcher->process.Handle();
  const std::wregex shown(L"Takt (\\d),(\\d\\d) GHz");
  std::vector<double> reported;
  std::vector<double> adds;
  std::vector<double> multiplies;
  std::this_thread::sleep_for(milliseconds(3000));
  const auto launcherCpuBefore = launcher->process.CpuTime();
  const auto from = Clock::now();
  for (int i = 0; i < 20; ++i) {
    std::wsmatch match;
    const std::wstring text = desktop::StatusPanelText(process, launcher->statusBar, 0);
    if (std::regex_match(text, match, shown)) {
      reported.push_back(std::stoi(match[1].str()) + std::stoi(match[2].str()) / 100.0);
    }
    // Beside the kernel on its CPU: short windows, the fastest of them
    // clear of it, as the kernel's are clear of us.
    adds.push_back(AddsGhz());
    multiplies.push_back(MultipliesGhz());
    std::this_thread::sleep_for(milliseconds(1000));
  }
  const auto launcherCpuAfter = launcher->process.CpuTime();
  const double span = std::chrono::duration<double>(Clock::now() - from).count();
  ::PostMessageW(launcher->stop, BM_CLICK, 0, 0);
  std::this_thread::sleep_for(milliseconds(1000));

  const double kernel = Median(reported);
  const double add = Median(adds);
  const double multiply = Median(multiplies);
  std::printf("Clock of CPU 0, medians of 20 readings a second apart\n");
  std::printf("  additions here:      %.3f GHz\n", add);
  std::printf("  multiplications:     %.3f GHz\n", multiply);
  std::printf("  the kernel reported: %.2f GHz (median of %zu readings, %.2f to %.2f)\n", kernel,
              reported.size(),
              reported.empty() ? 0 : *std::min_element(reported.begin(), reported.end()),
              reported.empty() ? 0 : *std::max_element(reported.begin(), reported.end()));
  std::printf("  kernel against additions: %+.2f %%, additions against multiplications: %+.2f %%\n",
              100 * (kernel / add - 1), 100 * (add / multiply - 1));
  if (launcherCpuBefore && launcherCpuAfter) {
    std::printf("  the launcher's CPU meanwhile: %.3f %% of a CPU\n",
                100.0 * static_cast<double>((*launcherCpuAfter - *launcherCpuBefore).count()) /
                    1000.0 / span);
  }

  // What the readings cost the load: 20 pairs of 3 s with and without,
  // taking turns at which comes first (a host that speeds up or slows down
  // over the minute favours neither), the median of the pairs' ratios.
  std::vector<double> ratios;
  for (int round = 0; round < 20; ++round) {
    const bool readingFirst = round % 2 == 1;
    const double first = PassesPerSecond(milliseconds(3000), readingFirst);
    const double second = PassesPerSecond(milliseconds(3000), !readingFirst);
    ratios.push_back(readingFirst ? first / second : second / first);
  }
  std::printf(
      "Sieve passes with a clock reading every second against without: %.4f "
      "(median of %zu pairs, %.4f to %.4f)\n",
      Median(ratios), ratios.size(), *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()));
  return reported.empty() ? 1 : 0;
}
