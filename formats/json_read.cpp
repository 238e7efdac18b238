#include "json_read.h"

#include <charconv>
#include <cstdint>

#include "WideText.h"

namespace json {

const Value* Value::Find(std::string_view key) const {
  const auto* members = std::get_if<Members>(&data);
  if (members == nullptr) return nullptr;
  for (const auto& [name, value] : *members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<std::wstring> Value::Text() const {
  const auto* text = std::get_if<std::wstring>(&data);
  return text != nullptr ? std::optional(*text) : std::nullopt;
}

std::optional<double> Value::Number() const {
  const auto* number = std::get_if<double>(&data);
  return number != nullptr ? std::optional(*number) : std::nullopt;
}

std::optional<bool> Value::Bool() const {
  const auto* flag = std::get_if<bool>(&data);
  return flag != nullptr ? std::optional(*flag) : std::nullopt;
}

const Items* Value::Array() const { return std::get_if<Items>(&data); }

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<Value> Whole() {
    auto value = Next(0);
    Blanks();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void Blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool Take(char wanted) {
    Blanks();
    if (at_ < text_.size() && text_[at_] == wanted) {
      ++at_;
      return true;
    }
    return false;
  }

  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<Value> Next(std::size_t depth) {
    Blanks();
    if (at_ >= text_.size()) return std::nullopt;
    const char first = text_[at_];
    if (first == '{' || first == '[') {
      if (depth >= kDeepest) return std::nullopt;
      return first == '{' ? Object(depth + 1) : List(depth + 1);
    }
    if (first == '"') {
      auto text = String();
      if (!text) return std::nullopt;
      return Value{std::move(*text)};
    }
    if (Word("null")) return Value{nullptr};
    if (Word("true")) return Value{true};
    if (Word("false")) return Value{false};
    return Number();
  }

  std::optional<Value> Object(std::size_t depth) {
    ++at_;
    Members members;
    if (Take('}')) return Value{std::move(members)};
    do {
      Blanks();
      auto key = String();
      if (!key || !Take(':')) return std::nullopt;
      auto value = Next(depth);
      if (!value) return std::nullopt;
      std::string name;
      widetext::ForEachCharacter(*key,
                                 [&](std::uint32_t code) { widetext::AppendUtf8(name, code); });
      members.emplace_back(std::move(name), std::move(*value));
    } while (Take(','));
    if (!Take('}')) return std::nullopt;
    return Value{std::move(members)};
  }

  std::optional<Value> List(std::size_t depth) {
    ++at_;
    Items items;
    if (Take(']')) return Value{std::move(items)};
    do {
      auto value = Next(depth);
      if (!value) return std::nullopt;
      items.push_back(std::move(*value));
    } while (Take(','));
    if (!Take(']')) return std::nullopt;
    return Value{std::move(items)};
  }

  // JSON's grammar of a number, then the C locale's reading of it.
  std::optional<Value> Number() {
    const std::size_t begin = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - from;
    };
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (digits() == 0) {
      return std::nullopt;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (digits() == 0) return std::nullopt;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (digits() == 0) return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text_.data() + begin, text_.data() + at_, value);
    if (error != std::errc() || end != text_.data() + at_) return std::nullopt;
    return Value{value};
  }

  std::optional<std::uint32_t> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4U;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return code;
  }

  // After a backslash: the character it stands for.
  std::optional<std::uint32_t> Escape() {
    if (at_ >= text_.size()) return std::nullopt;
    switch (text_[at_++]) {
      case '"':
        return '"';
      case '\\':
        return '\\';
      case '/':
        return '/';
      case 'b':
        return '\b';
      case 'f':
        return '\f';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 't':
        return '\t';
      case 'u':
        break;
      default:
        return std::nullopt;
    }
    auto code = Hex4();
    if (!code) return std::nullopt;
    if (*code >= 0xD800 && *code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
      const std::size_t back = at_;
      at_ += 2;
      const auto low = Hex4();
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        return 0x10000 + ((*code - 0xD800) << 10U) + (*low - 0xDC00);
      }
      at_ = back;
    }
    if (*code >= 0xD800 && *code <= 0xDFFF) return 0xFFFD;
    return code;
  }

  // One character of UTF-8 from `at_`; U+FFFD for a malformed sequence.
  std::uint32_t Utf8() {
    const auto lead = static_cast<unsigned char>(text_[at_++]);
    if (lead < 0x80) return lead;
    std::size_t more = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;
    if ((lead & 0xE0U) == 0xC0U) {
      more = 1, code = lead & 0x1FU, least = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
      more = 2, code = lead & 0x0FU, least = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
      more = 3, code = lead & 0x07U, least = 0x10000;
    } else {
      return 0xFFFD;
    }
    for (std::size_t i = 0; i < more; ++i) {
      if (at_ >= text_.size() || (static_cast<unsigned char>(text_[at_]) & 0xC0U) != 0x80U) {
        return 0xFFFD;
      }
      code = (code << 6U) | (static_cast<unsigned char>(text_[at_++]) & 0x3FU);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
    return code;
  }

  std::optional<std::wstring> String() {
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    ++at_;
    std::wstring text;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return text;
      }
      if (c < 0x20) return std::nullopt;
      if (c == '\\') {
        ++at_;
        const auto code = Escape();
        if (!code) return std::nullopt;
        widetext::AppendWide(text, *code);
        continue;
      }
      widetext::AppendWide(text, Utf8());
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<Value> Parse(std::string_view utf8) { return Reader(utf8).Whole(); }

}  // namespace json
