#include "Utils.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace utils {

namespace {

std::string TwoDigits(std::int64_t value) {
  std::string text = std::to_string(value);
  // Negative values get the "0" too: the rule is "< 10", not "one digit".
  return value < 10 ? "0" + text : text;
}

std::optional<unsigned> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// Hexadecimal digits as a 32-bit pattern; leading zeros are not significant.
std::optional<std::uint32_t> ParseHexDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    const auto digit = HexDigit(c);
    if (!digit) return std::nullopt;
    if (significant > 0 || *digit != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = (value << 4U) | *digit;
  }
  return value;
}

// Decimal digits as a magnitude, refusing anything past what a negative
// 32-bit number can hold (2^31); the caller checks the positive limit.
std::optional<std::uint32_t> ParseDecimalDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31U;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kLimit) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string FormatMinSec(std::int32_t seconds) {
  const std::int32_t s = seconds % 60;  // truncates toward zero: keeps the sign
  const auto m = static_cast<std::int64_t>(static_cast<double>(seconds - s) / 60.0);
  return TwoDigits(m) + ":" + TwoDigits(s);
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);

  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }

  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  } else if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
    text.remove_prefix(1);
  } else {
    const auto magnitude = ParseDecimalDigits(text);
    if (!magnitude) return std::nullopt;
    if (!negative && *magnitude > std::uint32_t{std::numeric_limits<std::int32_t>::max()}) {
      return std::nullopt;
    }
    // Negation in unsigned arithmetic, so that 2^31 becomes INT32_MIN without overflow.
    const std::uint32_t pattern = negative ? 0U - *magnitude : *magnitude;
    return static_cast<std::int32_t>(pattern);
  }

  const auto pattern = ParseHexDigits(text);
  if (!pattern) return std::nullopt;
  return static_cast<std::int32_t>(negative ? 0U - *pattern : *pattern);
}

bool IsInteger(std::string_view text) { return ParseInteger(text).has_value(); }

std::wstring AsciiLower(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return lower;
}

std::wstring Decimal(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const auto scaled = static_cast<long long>(std::llround(value * scale));
  std::wstring text = std::to_wstring(scaled / static_cast<long long>(scale));
  if (decimals > 0) {
    std::wstring fraction = std::to_wstring(std::llabs(scaled) % static_cast<long long>(scale));
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), L'0');
    text += L"," + fraction;
  }
  return text;
}

std::wstring Hex(std::uint64_t value, int digits) {
  wchar_t text[24];
  std::swprintf(text, std::size(text), L"0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

std::wstring Listed(const std::vector<std::wstring>& items) {
  std::wstring text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? L" und " : L", ";
    text += items[i];
  }
  return text;
}

}  // namespace utils
