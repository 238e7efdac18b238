#pragma once

// The patterns of the memory load, as the kernel runs them and the launcher
// names them in its messages. Portable: no platform headers.

#include <cstdint>
#include <string_view>

namespace memorypattern {

// In the order the passes take them.
enum class Pattern : std::uint8_t {
  Random,         // pseudo-random words, new in every pass
  InverseRandom,  // the same words, every bit turned
  Address,        // each word its own offset (address lines), then its inverse
  WalkingOnes,    // one bit set, moving from word to word
  WalkingZeros,   // one bit clear, moving from word to word
  Solid,          // all bits set, then all clear
  Checkerboard,   // alternating bits, turned from word to word
  Move,           // random words copied from one half into the other
};
inline constexpr int kPatterns = 8;

// Its name, as the log and the messages say it (UTF-8).
constexpr std::u8string_view Name(Pattern pattern) {
  switch (pattern) {
    case Pattern::Random:
      return u8"Zufall";
    case Pattern::InverseRandom:
      return u8"Zufall invertiert";
    case Pattern::Address:
      return u8"eigene Adresse";
    case Pattern::WalkingOnes:
      return u8"wandernde Einsen";
    case Pattern::WalkingZeros:
      return u8"wandernde Nullen";
    case Pattern::Solid:
      return u8"alle Bits gleich";
    case Pattern::Checkerboard:
      return u8"Schachbrett";
    case Pattern::Move:
      return u8"Kopie zwischen den Hälften";
  }
  return u8"";
}

}  // namespace memorypattern
