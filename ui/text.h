#pragma once

// Conversion between the UTF-8 of our portable code and the UTF-16 of the
// Win32 W functions. Everything that crosses into Win32 goes through here.

#include <string>
#include <string_view>

namespace ui {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's text for an error code, in the user's language, without the
// line break it ends with; empty when the system has none.
std::wstring SystemMessage(unsigned long code);

}  // namespace ui
