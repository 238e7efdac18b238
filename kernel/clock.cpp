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

namespace {

enum class Step { Add, Multiply };

// `value`, changed by `operand` in a chain of `count` steps (whole
// hundreds): each step waits for the one before it. The operand is not
// known to the compiler nor to the core's renamer: a register like any other.
template <Step step>
std::uint64_t Chain(std::uint64_t count, std::uint64_t value, std::uint64_t operand) {
  std::uint64_t rounds = count / 100;
  if (rounds == 0) return value;
  asm volatile("" : "+r"(operand));
  if constexpr (step == Step::Add) {
    asm volatile("1:\n\t.rept 100\n\tadd %[operand], %[value]\n\t.endr\n\tdec %[rounds]\n\tjnz 1b"
                 : [value] "+r"(value), [rounds] "+r"(rounds)
                 : [operand] "r"(operand)
                 : "cc");
  } else {
    asm volatile("1:\n\t.rept 100\n\timul %[operand], %[value]\n\t.endr\n\tdec %[rounds]\n\tjnz 1b"
                 : [value] "+r"(value), [rounds] "+r"(rounds)
                 : [operand] "r"(operand)
                 : "cc");
  }
  return value;
}

}  // namespace

std::uint64_t DependentAdditions(std::uint64_t count) { return Chain<Step::Add>(count, 0, 1); }

std::uint64_t DependentMultiplications(std::uint64_t count) {
  return Chain<Step::Multiply>(count, 3, 1);
}

}  // namespace load
