#include "countdown.h"

#include <algorithm>

#include "Ticks.h"
#include "Utils.h"

namespace run {

std::int32_t RemainingSeconds(std::int32_t minutes, std::uint32_t elapsedMs) {
  const auto elapsedSeconds = static_cast<std::int64_t>(static_cast<double>(elapsedMs) / 1000.0);
  return static_cast<std::int32_t>(std::int64_t{minutes} * 60 - elapsedSeconds);
}

std::wstring Countdown(std::int32_t seconds, const std::optional<std::uint32_t>& core) {
  const std::string text = utils::FormatMinSec(seconds);
  std::wstring shown(text.begin(), text.end());  // ASCII only
  if (core) shown = L"Kern " + std::to_wstring(*core) + L": " + shown;
  return shown;
}

Progress ProgressOf(bool failed, std::size_t stage, std::size_t stages, std::int32_t minutes,
                    std::uint32_t stageMs) {
  const std::uint64_t stageTotal = static_cast<std::uint64_t>(minutes) * ticks::kMsPerMinute;
  return {failed ? Progress::State::Error : Progress::State::Normal,
          stage * stageTotal + std::min<std::uint64_t>(stageMs, stageTotal), stages * stageTotal};
}

}  // namespace run
