#include "clock.h"

namespace load {

std::optional<double> ClockFromWindows(std::span<const ClockWindow> windows,
                                       std::uint64_t ticksPerSecond) {
  std::optional<double> fastest;
  if (ticksPerSecond == 0) return fastest;
  for (const ClockWindow& window : windows) {
    if (window.ticks == 0) continue;
    const double hz = static_cast<double>(window.additions) * static_cast<double>(ticksPerSecond) /
                      static_cast<double>(window.ticks);
    if (!fastest || hz > *fastest) fastest = hz;
  }
  return fastest;
}

std::uint64_t DependentAdditions(std::uint64_t count) {
  std::uint64_t sum = 0;
  std::uint64_t step = 1;
  std::uint64_t rounds = count / 100;
  if (rounds == 0) return sum;
  // The step is not known to the compiler nor to the core's renamer: a
  // register like any other.
  asm volatile("" : "+r"(step));
  asm volatile(
      "1:\n\t"
      ".rept 100\n\t"
      "add %[step], %[sum]\n\t"
      ".endr\n\t"
      "dec %[rounds]\n\t"
      "jnz 1b"
      : [sum] "+r"(sum), [rounds] "+r"(rounds)
      : [step] "r"(step)
      : "cc");
  return sum;
}

std::uint64_t DependentMultiplications(std::uint64_t count) {
  std::uint64_t product = 3;
  std::uint64_t factor = 1;
  std::uint64_t rounds = count / 100;
  if (rounds == 0) return product;
  asm volatile("" : "+r"(factor));
  asm volatile(
      "1:\n\t"
      ".rept 100\n\t"
      "imul %[factor], %[product]\n\t"
      ".endr\n\t"
      "dec %[rounds]\n\t"
      "jnz 1b"
      : [product] "+r"(product), [rounds] "+r"(rounds)
      : [factor] "r"(factor)
      : "cc");
  return product;
}

}  // namespace load
