#include "mix.h"

#include <x86intrin.h>

namespace load {

std::variant<MixRun, kernel::ExitCode> MixArguments(std::span<const std::string> arguments,
                                                    const vectorset::CpuReadings& cpu) {
  if (arguments.size() != 1 && arguments.size() != 2) return kernel::ExitCode::Refused;
  const auto minutes = DurationFromArguments(arguments.first(1));
  if (!minutes) return kernel::ExitCode::Refused;
  std::optional<vectorset::Set> set = vectorset::WidestMixSet(cpu);
  if (arguments.size() == 2) {
    set = vectorset::FromArgument(std::string_view(arguments[1]));
    if (!set || !vectorset::IsMixSet(*set)) return kernel::ExitCode::Refused;
  }
  if (!set || !vectorset::CanRun(cpu, *set)) return kernel::ExitCode::SetNotSupported;
  return MixRun{*minutes, *set};
}

std::variant<std::int32_t, kernel::ExitCode> MixLoad::Accept(
    std::span<const std::string> arguments) {
  const auto run = MixArguments(arguments, Cpu());
  if (const auto* refused = std::get_if<kernel::ExitCode>(&run)) return *refused;
  set_ = std::get<MixRun>(run).set;
  return std::get<MixRun>(run).minutes;
}

std::uint64_t MixLoad::Seed() {
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return now ^ (__rdtsc() * mix_table::kGolden);
}

std::optional<kernel::ExitCode> MixLoad::Prepare() {
  auto clock = Clock();
  clockUs_ = clock ? std::move(clock) : [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  };
  parts_ = mix::MakeParts({set_, Cpu()});
  std::vector<int> ways;
  for (const auto& part : parts_) {
    ways.push_back(static_cast<int>(part->Ways().size()));
    next_.emplace_back(0, 0);
  }
  const std::uint64_t seed = Seed();
  rotation_.emplace(seed, ways);
  rng_.emplace(seed * mix_table::kSeedStep + 1);
  return std::nullopt;
}

bool MixLoad::Pass() {
  const mix::Slot slot = rotation_->Next();
  auto& part = *parts_[static_cast<std::size_t>(slot.part)];
  const mixway::Way way = part.Ways()[static_cast<std::size_t>(slot.way)];
  if (lastPart_ && *lastPart_ != slot.part) ++switches_;
  lastPart_ = slot.part;
  now_ = way;
  ran_ |= std::uint32_t{1} << static_cast<unsigned>(way);
  const std::uint64_t until = clockUs_() + slot.microseconds;
  // The next fixed start of the part first, the sizes in turn.
  auto& [size, start] = next_[static_cast<std::size_t>(slot.part)];
  std::optional<mix::Fault> fault = part.Known(slot.way, size, start);
  if (++size == part.Sizes()) {
    size = 0;
    start = (start + 1) % mix_table::kStarts;
  }
  while (!fault && clockUs_() < until) fault = part.Round(slot.way, *rng_);
  if (fault) {
    fault_ = MixFault{way, *fault};
    return false;
  }
  return true;
}

void MixLoad::Tell(kernel::Channel& channel) const {
  auto& mix = channel.mix;
  if (now_) kernel::Write(mix.now, static_cast<std::uint32_t>(*now_) + 1);
  kernel::Write(mix.ran, ran_);
  kernel::Write(mix.switches, switches_);
  if (!fault_ || kernel::Read(mix.faultWay) != 0) return;
  kernel::Write(mix.check, static_cast<std::uint32_t>(fault_->fault.check));
  kernel::Write(mix.size, fault_->fault.size);
  kernel::Write(mix.found, fault_->fault.found);
  kernel::Write(mix.expected, fault_->fault.expected);
  // Last: the launcher reads the rest once it sees this.
  kernel::Write(mix.faultWay, static_cast<std::uint32_t>(fault_->way) + 1);
}

}  // namespace load

namespace load::mix {

std::vector<std::unique_ptr<MixPart>> MakeParts(const Units& units) {
  std::vector<std::unique_ptr<MixPart>> parts;
  parts.push_back(MakeCarryPart(units));
  parts.push_back(MakeAesPart(units));
  parts.push_back(MakeCrcPart(units));
  parts.push_back(MakeShaPart(units));
  parts.push_back(MakeLzPart(units));
  parts.push_back(MakeGatherPart(units));
  parts.push_back(MakeNttPart(units));
  return parts;
}

}  // namespace load::mix
