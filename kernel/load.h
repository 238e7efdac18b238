#pragma once

// The window-free part of the kernel's shell, whatever load it runs: the
// duration check, what the shell asks of a load, the load loop and the
// time-out clock. The loads themselves have a file each (sieve.h,
// vector.h). Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "KernelChannel.h"
#include "KernelExitCode.h"
#include "Ticks.h"

namespace load {

// The run's duration in minutes from the kernel's arguments (without the
// program name): exactly one argument, every "-" in it removed, the rest a
// whole number greater than 0. Anything else gives nothing: the kernel ends.
std::optional<std::int32_t> DurationFromArguments(std::span<const std::string> arguments);

// A load as the kernel's shell runs it: the arguments it takes, and one
// checked pass of its work.
class Load {
 public:
  virtual ~Load() = default;
  // The minutes the kernel's arguments (without the program name) ask
  // for, or the exit code that refuses them.
  virtual std::variant<std::int32_t, kernel::ExitCode> Accept(
      std::span<const std::string> arguments) = 0;
  // Takes what the launcher wrote into the channel before the kernel ran;
  // called before Prepare, and only where there is a channel.
  virtual void Hear(const kernel::Channel& /*channel*/) {}
  // Gets ready for the first pass, once the arguments are accepted; the
  // exit code that ends the kernel where it cannot.
  virtual std::optional<kernel::ExitCode> Prepare() { return std::nullopt; }
  // One pass of the work, checked: false when it computed a wrong result.
  virtual bool Pass() = 0;
  // Tells the launcher what the load has to say beyond its passes, in its
  // part of the channel, after each pass and after a wrong one.
  virtual void Tell(kernel::Channel& /*channel*/) const {}
  // Which part of the channel it tells in.
  [[nodiscard]] virtual kernel::ChannelPart Part() const { return kernel::ChannelPart::None; }
  // Floating-point operations a pass makes, where they are its work.
  [[nodiscard]] virtual std::uint64_t FlopsPerPass() const { return 0; }
  // Whether it may run in bursts (bursts.h) where its arguments ask.
  [[nodiscard]] virtual bool CanBurst() const { return true; }
};

// The load loop: runs `step` (a checked pass of the load and whatever else a
// round of the loop does; false when its pass was wrong) until `over` says the run's time
// is up, or until a pass goes wrong, which ends the loop at once.
template <typename Step, typename Over>
kernel::ExitCode RunPasses(Step step, Over over) {
  do {
    if (!step()) return kernel::ExitCode::WrongResult;
  } while (!over());
  return kernel::ExitCode::TimeUp;
}

// Time since the start of a run, from tick readings taken while it goes on.
// Each step between readings is taken modulo 2^32, so the counter's wrap
// costs nothing; the sum is 64 bits wide, so a run longer than the 49.7 days
// a single 32-bit difference can span still lasts its full time instead of
// starting over. Readings must come less than 2^32 ms apart; the kernel
// takes one every 3 s.
class RunClock {
 public:
  explicit RunClock(ticks::Tick start) : last_(start) {}

  std::int64_t Advance(ticks::Tick now) {
    elapsed_ += ticks::ElapsedMs(now, last_);
    last_ = now;
    return elapsed_;
  }

 private:
  ticks::Tick last_;
  std::int64_t elapsed_ = 0;
};

}  // namespace load
