#include "countdown.h"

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

}  // namespace run
