#pragma once

// Where the data of an FFT length live, as the kernel chose its lengths and
// the launcher names them: the kernel's share of the first-, second- or
// third-level cache holds them whole, or none does and they come from the
// RAM. Portable: no platform headers.

#include <cstdint>

namespace fftlevel {

enum class Level : std::uint8_t { L1 = 1, L2 = 2, L3 = 3, Ram = 4 };
inline constexpr std::uint32_t kLevels = 4;

}  // namespace fftlevel
