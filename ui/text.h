#pragma once

// Conversion between the UTF-8 of our portable code and the UTF-16 of the
// Win32 W functions. Everything that crosses into Win32 goes through here.

#include <string>
#include <string_view>

namespace ui {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace ui
