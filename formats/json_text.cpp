#include "json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "WideText.h"

namespace json {

namespace {

std::string Escape(std::uint32_t code) {
  char text[8];
  std::snprintf(text, sizeof(text), "\\u%04X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

std::string Quoted(std::wstring_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  std::uint32_t previous = 0;
  widetext::ForEachCharacter(text, [&](std::uint32_t code) {
    switch (code) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '/':
        // "</" would end a page's script.
        out += previous == '<' ? "\\/" : "/";
        break;
      default:
        if (code < 0x20 || code == 0x2028 || code == 0x2029) {
          out += Escape(code);
        } else {
          widetext::AppendUtf8(out, code);
        }
    }
    previous = code;
  });
  return out + "\"";
}

std::string Number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof(text), value);
  if (error != std::errc()) return "null";
  return {text, end};
}

std::string Integer(std::int64_t value) { return std::to_string(value); }
std::string Unsigned(std::uint64_t value) { return std::to_string(value); }

Object& Object::Raw(std::string_view key, std::string value) {
  members_.emplace_back(Quoted(std::wstring(key.begin(), key.end())), std::move(value));
  return *this;
}

Object& Object::TextOrNull(std::string_view key, const std::optional<std::wstring>& text) {
  return Raw(key, text ? Quoted(*text) : "null");
}

Object& Object::Number(std::string_view key, std::optional<double> value) {
  return Raw(key, value ? json::Number(*value) : "null");
}

Object& Object::Integer(std::string_view key, std::optional<std::int64_t> value) {
  return Raw(key, value ? json::Integer(*value) : "null");
}

Object& Object::Unsigned(std::string_view key, std::optional<std::uint64_t> value) {
  return Raw(key, value ? json::Unsigned(*value) : "null");
}

std::string Object::Text(int indent, int level) const {
  if (members_.empty()) return "{}";
  // Built by appending: GCC 12 warns falsely of "\n" + a string.
  const auto lineBreak = [&](std::string& out, int depth) {
    if (indent == 0) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent * depth), ' ');
  };
  std::string out = "{";
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (i > 0) out.push_back(',');
    lineBreak(out, level + 1);
    out.append(members_[i].first);
    out.append(indent > 0 ? ": " : ":");
    out.append(members_[i].second);
  }
  lineBreak(out, level);
  out.push_back('}');
  return out;
}

std::string Array(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i > 0 ? "," : "") + values[i];
  return out + "]";
}

}  // namespace json
