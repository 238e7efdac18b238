#pragma once

// The checks of the FFT load, as the kernel runs them and the launcher names
// them in its messages. Portable: no platform headers.

#include <cstdint>

namespace fftcheck {

enum class Check : std::uint8_t {
  Rounding,  // an output of the inverse transform too far from its integer, or not finite
  Sum,       // the outputs at r not the square of the input at r (mod the prime)
  Residue,   // the result after the table's squarings not the one known
  Carries,   // the carries changed the number's value (mod 2^bits ± 1)
  Kept,      // the digits changed between two squarings
};
inline constexpr int kChecks = 5;

}  // namespace fftcheck
