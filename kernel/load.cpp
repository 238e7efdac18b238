#include "load.h"

#include <algorithm>
#include <cmath>

#include "Utils.h"

namespace load {

std::optional<std::int32_t> DurationFromArguments(std::span<const std::string> arguments) {
  if (arguments.size() != 1) return std::nullopt;
  std::string text = arguments.front();
  std::erase(text, '-');
  const auto minutes = utils::ParseInteger(text);
  if (!minutes || *minutes <= 0) return std::nullopt;
  return minutes;
}

std::unique_ptr<bool[]> Sieve() {
  constexpr std::size_t kLimit = SieveLimit;
  auto flags = std::make_unique<bool[]>(kLimit + 1);  // all false
  std::fill(flags.get() + 1, flags.get() + kLimit + 1, true);
  const auto k = static_cast<std::size_t>(std::lround(std::sqrt(double{kLimit})));
  for (std::size_t i = 2; i <= k; ++i) {
    if (!flags[i]) continue;
    for (std::size_t j = 2; j <= kLimit / i; ++j) flags[i * j] = false;
  }
  return flags;
}

}  // namespace load
