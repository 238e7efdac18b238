#pragma once

// JSON as a run's result file writes it: strings escaped from the
// program's wide texts into UTF-8 (every character below U+0020, the quote
// and the backslash escaped, a lone surrogate replaced by U+FFFD, and
// U+2028, U+2029 and "</" escaped so that the text may sit inside a page's
// script too), numbers in the C locale's form, a value that is not given
// as null. Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// `text` as a JSON string, quotes included.
std::string Quoted(std::wstring_view text);
// A number: the shortest form that reads back as `value`; null where it is
// not finite.
std::string Number(double value);
std::string Integer(std::int64_t value);
std::string Unsigned(std::uint64_t value);

// An object, its members in the order added, each value already JSON.
class Object {
 public:
  Object& Raw(std::string_view key, std::string value);
  Object& Text(std::string_view key, std::wstring_view text) { return Raw(key, Quoted(text)); }
  // Null where nothing is given.
  Object& TextOrNull(std::string_view key, const std::optional<std::wstring>& text);
  Object& Number(std::string_view key, std::optional<double> value);
  Object& Integer(std::string_view key, std::optional<std::int64_t> value);
  Object& Unsigned(std::string_view key, std::optional<std::uint64_t> value);
  Object& Bool(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }
  Object& Null(std::string_view key) { return Raw(key, "null"); }
  // The object written out, `indent` spaces a level deep (0: on one line).
  [[nodiscard]] std::string Text(int indent = 0, int level = 0) const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

// An array of values already JSON.
std::string Array(const std::vector<std::string>& values);

}  // namespace json
