#pragma once

// What Windows writes of the processor under
// HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0: its "Identifier"
// ("Intel64 Family 6 Model 183 Stepping 1", "AMD64 Family 25 Model 97
// Stepping 2") and its "Update Revision", the microcode revision as the
// processor reports it, eight bytes in the order of a 64-bit value (the
// revision in the upper half on Intel processors, in the lower on AMD's).
// Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace processorkey {

struct Signature {
  std::uint32_t family = 0;
  std::uint32_t model = 0;
  std::uint32_t stepping = 0;
  bool operator==(const Signature&) const = default;
};

// Nothing where the text is not of that form.
std::optional<Signature> ParseIdentifier(std::wstring_view identifier);

// The revision: the value's nonzero half, the upper first; nothing where
// there are not four or eight bytes, or all are zero.
std::optional<std::uint64_t> MicrocodeRevision(std::span<const std::uint8_t> bytes);

}  // namespace processorkey
