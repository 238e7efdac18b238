#pragma once

// The program's wide texts as characters, for what writes them out as
// UTF-8 (the report page, the result's JSON) or read back from it: wchar_t is UTF-16 on
// Windows, where a pair of surrogates is one character, and UTF-32
// elsewhere; a lone surrogate, or a value past U+10FFFF, is U+FFFD.
// Portable: no platform headers.

#include <cstdint>
#include <string>
#include <string_view>

namespace widetext {

template <typename Each>
void ForEachCharacter(std::wstring_view text, Each each) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto code = static_cast<std::uint32_t>(text[i]);
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() &&
        static_cast<std::uint32_t>(text[i + 1]) >= 0xDC00 &&
        static_cast<std::uint32_t>(text[i + 1]) <= 0xDFFF) {
      code =
          0x10000 + ((code - 0xD800) << 10U) + (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      code = 0xFFFD;
    }
    each(code);
  }
}

inline void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6U));
    out += static_cast<char>(0x80 | (code & 0x3FU));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12U));
    out += static_cast<char>(0x80 | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80 | (code & 0x3FU));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18U));
    out += static_cast<char>(0x80 | ((code >> 12U) & 0x3FU));
    out += static_cast<char>(0x80 | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80 | (code & 0x3FU));
  }
}

// `code` appended to a wide text: as a pair of surrogates past U+FFFF
// where wchar_t is UTF-16.
inline void AppendWide(std::wstring& out, std::uint32_t code) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (code >> 10U));
      out += static_cast<wchar_t>(0xDC00 + (code & 0x3FFU));
      return;
    }
  }
  out += static_cast<wchar_t>(code);
}

}  // namespace widetext
