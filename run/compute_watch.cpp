#include "compute_watch.h"

namespace run {

void ComputeWatch::Started(std::size_t index, std::uint32_t elapsedMs) {
  if (kernels_.size() <= index) kernels_.resize(index + 1);
  kernels_[index] = {{elapsedMs, 0, std::nullopt}};
}

void ComputeWatch::SettingUp(std::size_t index) {
  if (kernels_.size() <= index) kernels_.resize(index + 1);
  kernels_[index].clear();
}

std::optional<std::uint32_t> ComputeWatch::Record(std::size_t index, std::uint32_t elapsedMs,
                                                  std::uint64_t cpuMs,
                                                  std::optional<std::uint64_t> passes) {
  if (kernels_.size() <= index) kernels_.resize(index + 1);
  auto& readings = kernels_[index];
  if (!readings.empty() &&
      (elapsedMs < readings.back().elapsedMs || elapsedMs - readings.back().elapsedMs > kGapMs)) {
    readings.clear();
  }
  readings.push_back({elapsedMs, cpuMs, passes});
  while (elapsedMs - readings.front().elapsedMs > kHistoryMs) readings.pop_front();

  // The latest reading at least a window back: judged from there to now.
  const Reading* windowStart = nullptr;
  for (const Reading& reading : readings) {
    if (elapsedMs - reading.elapsedMs < kWindowMs) break;
    windowStart = &reading;
  }
  if (windowStart == nullptr) return std::nullopt;
  const bool starved = cpuMs - windowStart->cpuMs < kLeastCpuMs;
  const bool standing = passes && windowStart->passes == passes;
  if (!starved && !standing) return std::nullopt;

  // Stopped: since the earliest reading from which on it got less than
  // that, or made no pass, as far back as the watch remembers.
  std::uint32_t since = windowStart->elapsedMs;
  for (auto reading = readings.rbegin(); reading != readings.rend(); ++reading) {
    if (starved ? cpuMs - reading->cpuMs >= kLeastCpuMs : reading->passes != passes) break;
    since = reading->elapsedMs;
  }
  for (const Rest& rest : rests_) {
    if (since >= rest.fromMs && since < rest.toMs) since = rest.toMs;
  }
  return since;
}

}  // namespace run
