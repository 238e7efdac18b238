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

// Its name, as the log and the messages say it.
constexpr std::wstring_view Name(Pattern pattern) {
  switch (pattern) {
    case Pattern::Random:
      return L"Zufall";
    case Pattern::InverseRandom:
      return L"Zufall invertiert";
    case Pattern::Address:
      return L"eigene Adresse";
    case Pattern::WalkingOnes:
      return L"wandernde Einsen";
    case Pattern::WalkingZeros:
      return L"wandernde Nullen";
    case Pattern::Solid:
      return L"alle Bits gleich";
    case Pattern::Checkerboard:
      return L"Schachbrett";
    case Pattern::Move:
      return L"Kopie zwischen den Hälften";
  }
  return L"";
}

}  // namespace memorypattern
