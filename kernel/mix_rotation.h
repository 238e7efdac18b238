#pragma once

// The application mix's order: which part runs next, in which of its ways,
// and for how long. A part is never followed by itself; each runs between
// 0.5 and 20 ms, spread evenly on a logarithmic scale (half the slots are
// shorter than 3.2 ms), so that a core switches units and vector widths a
// few hundred times a second. From the kernel's own seed. Portable: no
// platform headers.

#include <cstdint>
#include <vector>

#include "mix_data.h"

namespace load::mix {

inline constexpr std::uint32_t kShortestSlotUs = 500;
inline constexpr std::uint32_t kLongestSlotUs = 20'000;

struct Slot {
  int part = 0;
  int way = 0;
  std::uint32_t microseconds = 0;
};

class Rotation {
 public:
  // `ways[p]`: how many ways part p runs in (each at least one).
  Rotation(std::uint64_t seed, std::vector<int> ways);
  Slot Next();

 private:
  Rng rng_;
  std::vector<int> ways_;
  int last_ = -1;
};

}  // namespace load::mix
