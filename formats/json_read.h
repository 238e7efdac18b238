#pragma once

// JSON read back, as the history of runs reads the results in its folder:
// one value, strictly as RFC 8259 has it (no comments, no trailing commas),
// its strings as wide texts (a malformed UTF-8 sequence or a lone surrogate
// escape as U+FFFD). Portable: no platform headers.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json {

struct Value;
using Items = std::vector<Value>;
using Members = std::vector<std::pair<std::string, Value>>;

struct Value {
  std::variant<std::nullptr_t, bool, double, std::wstring, Items, Members> data = nullptr;

  // The member `key` of an object; nothing where this is no object or has
  // no such member.
  [[nodiscard]] const Value* Find(std::string_view key) const;
  // The value as what it is; nothing where it is something else.
  [[nodiscard]] std::optional<std::wstring> Text() const;
  [[nodiscard]] std::optional<double> Number() const;
  [[nodiscard]] std::optional<bool> Bool() const;
  [[nodiscard]] const Items* Array() const;
};

// How deep arrays and objects may nest: deeper is refused, not followed.
inline constexpr std::size_t kDeepest = 64;

// `utf8` as one JSON value, blanks around it allowed; nothing where it is
// not one.
std::optional<Value> Parse(std::string_view utf8);

}  // namespace json
