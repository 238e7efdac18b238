#pragma once

// The clock of the core a kernel runs on, measured by the kernel itself,
// with no driver: a chain of dependent additions of two registers runs at
// exactly one addition a cycle on every x86-64 core, so the additions it
// does in a time measured with the system's performance counter give the
// core's effective clock. (A chain that adds a constant would not do: the
// renamer of recent cores folds such additions and runs them many at a
// time.) A window that the system interrupted counts its time but not its
// additions; of several short windows the fastest is the one interrupted
// least. Portable; the chains are x86-64 code.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace load {

// Additions in one window, and windows in one reading: about 0.25 ms each
// at 4 GHz, a reading a second costs the load about 0.1 % of its CPU.
inline constexpr std::uint64_t kClockWindowAdditions = 1'000'000;
inline constexpr int kClockWindows = 5;

// A window: how many additions in how many ticks of the performance counter.
struct ClockWindow {
  std::uint64_t additions = 0;
  std::uint64_t ticks = 0;
};

// The clock in Hz from windows timed by a counter of `ticksPerSecond`: that
// of the fastest window. Nothing without a window that took any time.
std::optional<double> ClockFromWindows(std::span<const ClockWindow> windows,
                                       std::uint64_t ticksPerSecond);

// A reading: kClockWindows windows of `chain` (kClockWindowAdditions steps
// of a cycle each), each timed by `counter` (the ticks of a counter of
// `ticksPerSecond`); the clock in Hz of the fastest.
template <typename Counter>
std::optional<double> ReadClock(std::uint64_t (*chain)(std::uint64_t), Counter counter,
                                std::uint64_t ticksPerSecond) {
  std::array<ClockWindow, kClockWindows> windows{};
  for (ClockWindow& window : windows) {
    const std::uint64_t begin = counter();
    chain(kClockWindowAdditions);
    window = {kClockWindowAdditions, counter() - begin};
  }
  return ClockFromWindows(windows, ticksPerSecond);
}

// Runs a chain of `count` dependent register-to-register additions (a
// multiple of 100) and returns its end, which depends on every one.
std::uint64_t DependentAdditions(std::uint64_t count);
// The same with multiplications (three cycles each on current cores): the
// benchmark's check of the additions.
std::uint64_t DependentMultiplications(std::uint64_t count);

}  // namespace load
