#include "load.h"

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

}  // namespace load
