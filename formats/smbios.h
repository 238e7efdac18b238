#pragma once

// Who made this PC, as its firmware says: the BIOS's vendor, version and
// date (SMBIOS structure type 0), the system's maker, product and serial
// (type 1) and the board's (type 2), read from the raw table Windows hands
// out (GetSystemFirmwareTable with 'RSMB': a head of eight bytes, then the
// structures). Each field the firmware does not give, or gives empty, is
// nothing; a table cut short keeps what came before the cut. The strings,
// bytes in no stated code page, are read as Latin-1. Portable: no platform
// headers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace smbios {

struct Identity {
  std::optional<std::wstring> biosVendor;
  std::optional<std::wstring> biosVersion;
  std::optional<std::wstring> biosDate;
  std::optional<std::wstring> systemMaker;
  std::optional<std::wstring> systemProduct;
  std::optional<std::wstring> systemSerial;
  std::optional<std::wstring> boardMaker;
  std::optional<std::wstring> boardProduct;
  std::optional<std::wstring> boardSerial;
  bool operator==(const Identity&) const = default;
};

// `raw` as GetSystemFirmwareTable('RSMB', 0, ...) fills it.
Identity Parse(std::span<const std::uint8_t> raw);

}  // namespace smbios
