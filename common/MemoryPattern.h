#pragma once

// The patterns of the memory load, as the kernel runs them and the launcher
// names them in its messages. Portable: no platform headers.

#include <cstdint>
#include <string_view>

namespace memorypattern {

// In the order the passes take them. Every pass writes the words it checks
// first, but for the hold, which checks what it wrote a rotation before.
enum class Pattern : std::uint8_t {
  Random,            // random words, new in every pass and different from word to word
  InverseRandom,     // the words of the random pass before, every bit turned
  Address,           // each word its own offset (address lines), then its inverse
  WalkingOnes,       // one bit set, moving from word to word
  WalkingZeros,      // one bit clear, moving from word to word
  Solid,             // all bits set, then all clear
  Checkerboard,      // alternating bits, turned from word to word
  Copy,              // random words in one half, read, checked and copied into the other
  MovingInversions,  // each word read and inverted in place, upward, then downward
  RandomOrder,       // lines read, checked and rewritten in a random order
  Hold,              // a part written, left alone for a while, then checked
};
inline constexpr int kPatterns = 11;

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
    case Pattern::Copy:
      return L"Kopie zwischen den Hälften";
    case Pattern::MovingInversions:
      return L"wandernde Inversion";
    case Pattern::RandomOrder:
      return L"zufällige Reihenfolge";
    case Pattern::Hold:
      return L"Halten ohne Zugriff";
  }
  return L"";
}

}  // namespace memorypattern
