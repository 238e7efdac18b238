#pragma once

// The application mix (vorlaka.exe): parts that compute as applications do
// (carry chains, AES, CRC32C, SHA-256, decompression, gathers and permutes,
// an integer transform), one after another in random order for a random
// 0.5 to 20 ms each, every result checked; each part's first round from
// the next of its fixed starts, against the table's answer. Portable: no
// platform headers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "MixWays.h"
#include "VectorSet.h"
#include "load.h"
#include "mix_part.h"
#include "mix_rotation.h"

namespace load {

// What the arguments ask for: the minutes and the widest set.
struct MixRun {
  std::int32_t minutes;
  vectorset::Set set;
};
// "-5" or "-5 avx2": the minutes, then the set (sse2, avx2, avx512) where
// given, else the widest this CPU runs; Refused for anything else,
// SetNotSupported for a set this CPU or Windows cannot run.
std::variant<MixRun, kernel::ExitCode> MixArguments(std::span<const std::string> arguments,
                                                    const vectorset::CpuReadings& cpu);

// A wrong result as the channel tells it: the way that found it and what.
struct MixFault {
  mixway::Way way = mixway::Way::Lz;
  mix::Fault fault;
};

class MixLoad : public Load {
 public:
  std::variant<std::int32_t, kernel::ExitCode> Accept(
      std::span<const std::string> arguments) override;
  std::optional<kernel::ExitCode> Prepare() override;
  // One part's slot: its fixed start, then rounds until its time is up.
  bool Pass() override;
  void Tell(kernel::Channel& channel) const override;
  [[nodiscard]] kernel::ChannelPart Part() const override { return kernel::ChannelPart::Mix; }

  [[nodiscard]] vectorset::Set Set() const { return set_; }
  [[nodiscard]] std::optional<mixway::Way> Now() const { return now_; }
  [[nodiscard]] std::uint32_t Ran() const { return ran_; }
  [[nodiscard]] std::uint64_t Switches() const { return switches_; }
  [[nodiscard]] const std::optional<MixFault>& Fault() const { return fault_; }

 protected:
  virtual vectorset::CpuReadings Cpu() { return vectorset::ReadCpu(); }
  // Microseconds from any start; the steady clock if empty.
  virtual std::function<std::uint64_t()> Clock() { return {}; }
  // The seed of the order and the rounds' data: the time and the CPU's
  // cycle counter.
  virtual std::uint64_t Seed();

 private:
  vectorset::Set set_ = vectorset::Set::Sse2;
  std::function<std::uint64_t()> clockUs_;
  std::vector<std::unique_ptr<mix::MixPart>> parts_;
  // Each part's next fixed start: its size and its start.
  std::vector<std::pair<int, int>> next_;
  std::optional<mix::Rotation> rotation_;
  std::optional<mix::Rng> rng_;
  std::optional<mixway::Way> now_;
  std::optional<int> lastPart_;
  std::uint32_t ran_ = 0;
  std::uint64_t switches_ = 0;
  std::optional<MixFault> fault_;
};

}  // namespace load
