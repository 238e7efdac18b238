#include "smbios.h"

#include <vector>

namespace smbios {

namespace {

// RawSMBIOSData: the calling method, the version's three bytes, then the
// table's length in bytes (little-endian) and the table.
constexpr std::size_t kHead = 8;
constexpr std::uint8_t kEnd = 127;

std::uint32_t Little32(std::span<const std::uint8_t> at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

// A structure: its formatted part and its strings (1-based as the fields
// number them).
struct Structure {
  std::uint8_t type = 0;
  std::span<const std::uint8_t> formatted;
  std::vector<std::wstring> strings;

  // The string the byte at `offset` names; nothing for 0, a number past the
  // strings, a field the structure is too short to have, or blanks alone.
  [[nodiscard]] std::optional<std::wstring> String(std::size_t offset) const {
    if (offset >= formatted.size()) return std::nullopt;
    const std::size_t number = formatted[offset];
    if (number == 0 || number > strings.size()) return std::nullopt;
    std::wstring text = strings[number - 1];
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && (text[first] == L' ' || text[first] == L'\t')) ++first;
    text.erase(0, first);
    if (text.empty()) return std::nullopt;
    return text;
  }
};

// The structures of `table` up to its end or its first that is cut short.
std::vector<Structure> Structures(std::span<const std::uint8_t> table) {
  std::vector<Structure> structures;
  std::size_t at = 0;
  while (at + 4 <= table.size()) {
    Structure s;
    s.type = table[at];
    const std::size_t length = table[at + 1];
    if (length < 4 || at + length > table.size()) break;
    s.formatted = table.subspan(at, length);
    // The strings, each ended by a zero byte, the set by one more (two
    // zeros where there are none).
    std::size_t p = at + length;
    bool ended = false;
    if (p + 1 < table.size() && table[p] == 0 && table[p + 1] == 0) {
      p += 2;
      ended = true;
    } else {
      std::wstring current;
      for (; p < table.size(); ++p) {
        if (table[p] != 0) {
          current += static_cast<wchar_t>(table[p]);  // Latin-1
          continue;
        }
        s.strings.push_back(current);
        current.clear();
        if (p + 1 < table.size() && table[p + 1] == 0) {
          p += 2;
          ended = true;
          break;
        }
      }
    }
    if (!ended) break;
    const bool last = s.type == kEnd;
    structures.push_back(std::move(s));
    if (last) break;
    at = p;
  }
  return structures;
}

}  // namespace

Identity Parse(std::span<const std::uint8_t> raw) {
  Identity identity;
  if (raw.size() < kHead) return identity;
  std::size_t length = Little32(raw.subspan(4, 4));
  if (length > raw.size() - kHead) length = raw.size() - kHead;
  bool bios = false;
  bool system = false;
  bool board = false;
  for (const Structure& s : Structures(raw.subspan(kHead, length))) {
    // The first of each type: a second board is a riser or a daughter card.
    if (s.type == 0 && !bios) {
      bios = true;
      identity.biosVendor = s.String(4);
      identity.biosVersion = s.String(5);
      identity.biosDate = s.String(8);
    } else if (s.type == 1 && !system) {
      system = true;
      identity.systemMaker = s.String(4);
      identity.systemProduct = s.String(5);
      identity.systemSerial = s.String(7);
    } else if (s.type == 2 && !board) {
      board = true;
      identity.boardMaker = s.String(4);
      identity.boardProduct = s.String(5);
      identity.boardSerial = s.String(7);
    }
  }
  return identity;
}

}  // namespace smbios
