#pragma once

// Small text functions shared by the launcher (countdown) and the kernel
// (argument check). Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

// Minutes and seconds of a count of seconds, each at least two digits, joined
// by ":" ("14:59", "100:00"). Minutes never carry into hours. A negative
// count is formatted digit by digit the same way ("0-1:0-5" for -65) rather
// than refused: the launcher may pass one in the tick in which a run ends and
// overwrites it at once.
std::string FormatMinSec(std::int32_t seconds);

// The 32-bit signed whole number a text stands for, by the conversion rules
// of the runtime library: leading blanks, one optional sign, then decimal
// digits or hexadecimal digits after "$", "x", "X", "0x" or "0X". Decimal
// values must fit 32 bits; hexadecimal ones may have up to eight significant
// digits and are taken as a 32-bit pattern ("$FFFFFFFF" is -1).
std::optional<std::int32_t> ParseInteger(std::string_view text);

// True when ParseInteger accepts the text. Never fails.
bool IsInteger(std::string_view text);

// Lower case for the ASCII letters, anything else as it is: for names of our
// own (options, file extensions) that any case may spell.
std::wstring AsciiLower(std::wstring_view text);

// A number as the window says it: `decimals` places after a decimal comma,
// rounded ("4,71").
std::wstring Decimal(double value, int decimals);

// `value` in hexadecimal, at least `digits` digits, upper case: "0x0000ABCD".
std::wstring Hex(std::uint64_t value, int digits = 16);

// Items as a German sentence lists them: "a", "a und b", "a, b und c".
std::wstring Listed(const std::vector<std::wstring>& items);

}  // namespace utils
