#include "processor_key.h"

#include <string>

namespace processorkey {

namespace {

// The number after `word` and a blank, from `at` on; `at` moves past it.
std::optional<std::uint32_t> After(std::wstring_view text, std::wstring_view word,
                                   std::size_t& at) {
  const std::size_t found = text.find(word, at);
  if (found == std::wstring_view::npos) return std::nullopt;
  std::size_t digit = found + word.size();
  if (digit >= text.size() || text[digit] != L' ') return std::nullopt;
  ++digit;
  std::uint64_t value = 0;
  const std::size_t first = digit;
  while (digit < text.size() && text[digit] >= L'0' && text[digit] <= L'9' && digit - first < 9) {
    value = value * 10 + static_cast<std::uint64_t>(text[digit] - L'0');
    ++digit;
  }
  if (digit == first || (digit < text.size() && text[digit] != L' ')) return std::nullopt;
  at = digit;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<Signature> ParseIdentifier(std::wstring_view identifier) {
  std::size_t at = 0;
  const auto family = After(identifier, L"Family", at);
  const auto model = family ? After(identifier, L"Model", at) : std::nullopt;
  const auto stepping = model ? After(identifier, L"Stepping", at) : std::nullopt;
  if (!stepping) return std::nullopt;
  return Signature{*family, *model, *stepping};
}

std::optional<std::uint64_t> MicrocodeRevision(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 4 && bytes.size() != 8) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8U) | bytes[i];
  const std::uint64_t upper = value >> 32U;
  const std::uint64_t lower = value & 0xFFFF'FFFFU;
  if (upper != 0) return upper;
  if (lower != 0) return lower;
  return std::nullopt;
}

}  // namespace processorkey
