// The kernel's load loop against the bare sieve, paired: within one process,
// short blocks of each kind take turns, so that both see the same machine
// (this VM's speed swings by a third between runs a minute apart) and their
// ratio holds still. A third kind, the kernel's pass (the sieve and the
// check of its table) without the event delivery, tells where the loop's
// extra time goes.
// Usage: kernel_loop_rate [seconds block-ms]   (default: 30 s in 100-ms blocks)

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "application.h"
#include "load.h"
#include "main.h"
#include "sieve.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Kind : std::size_t { kTight, kPassOnly, kLoop, kKinds };
constexpr std::array<const char*, kKinds> kNames = {"bare sieve (no check, no events)",
                                                    "kernel pass (sieve + check)",
                                                    "kernel loop (pass + events)"};

// Runs `step` for about `block` and returns how many times it ran. The
// clock is read every 64 steps for every kind alike.
template <typename Step>
std::uint64_t RunBlock(Clock::duration block, Step step) {
  const auto end = Clock::now() + block;
  std::uint64_t steps = 0;
  do {
    for (int i = 0; i < 64; ++i, ++steps) step();
  } while (Clock::now() < end);
  return steps;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // None or two arguments: the form's own check refuses both, so creating
  // it does not start a load of its own.
  const double seconds = argc == 3 ? std::atof(argv[1]) : 30.0;
  const int blockMs = argc == 3 ? std::atoi(argv[2]) : 100;
  auto& app = ui::Application::Instance();
  app.Initialize();
  app.SetTitle(L"Quintarel-Calorix III Kernel");
  load::SieveLoad sieve;
  auto& form = app.CreateForm<TMainForm>(sieve);
  app.ProcessMessages();  // takes the refusal's quit message out of the queue

  const auto block = std::chrono::milliseconds(blockMs);
  std::array<std::uint64_t, kKinds> passes{};
  std::array<Clock::duration, kKinds> time{};
  std::vector<double> roundRatios;  // loop over tight, one per round
  unsigned long long check = 0;
  unsigned long long wrong = 0;  // passes whose check failed: none on a sound machine
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    std::array<double, kKinds> rate{};
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
      const auto start = Clock::now();
      std::uint64_t n = 0;
      switch (kind) {
        case kTight:
          n = RunBlock(block, [&] { check += load::Sieve()[199] ? 1U : 0U; });
          break;
        case kPassOnly:
          n = RunBlock(block, [&] { wrong += form.SievePass() ? 0U : 1U; });
          break;
        default:
          n = RunBlock(block, [&] { wrong += form.LoadStep() ? 0U : 1U; });
          break;
      }
      const auto spent = Clock::now() - start;
      passes[kind] += n;
      time[kind] += spent;
      rate[kind] = static_cast<double>(n) / std::chrono::duration<double>(spent).count();
    }
    roundRatios.push_back(rate[kLoop] / rate[kTight]);
  }

  std::array<double, kKinds> perSecond{};
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    perSecond[kind] =
        static_cast<double>(passes[kind]) / std::chrono::duration<double>(time[kind]).count();
    std::printf("%-32s %11.0f passes/s  %6.1f ns a pass\n", kNames[kind], perSecond[kind],
                1e9 / perSecond[kind]);
  }
  const auto [low, high] = std::minmax_element(roundRatios.begin(), roundRatios.end());
  std::printf(
      "paired ratio loop/bare: %.3f (rounds of %d ms each: median %.3f, %.3f to %.3f,"
      " %zu rounds)\n",
      perSecond[kLoop] / perSecond[kTight], blockMs, Median(roundRatios), *low, *high,
      roundRatios.size());
  std::printf(
      "extra a pass: %.1f ns in the pass itself (the check of its table), %.1f ns in the event"
      " delivery (check %llu, wrong passes %llu)\n",
      1e9 / perSecond[kPassOnly] - 1e9 / perSecond[kTight],
      1e9 / perSecond[kLoop] - 1e9 / perSecond[kPassOnly], check, wrong);

  // The event delivery's fixed part: the clock it reads after every pass to
  // see whether the 40 ms to the next look at the queue have passed.
  constexpr int kReads = 10'000'000;
  ULONGLONG sum = 0;
  const auto start = Clock::now();
  for (int i = 0; i < kReads; ++i) sum += ::GetTickCount64();
  const double perRead =
      std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kReads;
  std::printf("of which GetTickCount64: %.1f ns a call (sum %llu)\n", perRead, sum % 10);
  return 0;
}
