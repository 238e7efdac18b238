#pragma once

// The checks of the FFT load, as the kernel runs them and the launcher names
// them in its messages. Portable: no platform headers.

#include <cstdint>

namespace fftcheck {

enum class Check : std::uint8_t {
  Rounding,  // an output of the inverse transform too far from its integer
  Sum,       // the outputs at r not the square of the input at r (mod the prime)
  Residue,   // the result after the table's squarings not the one known
};
inline constexpr int kChecks = 3;

}  // namespace fftcheck
