/*
 * Draws every slot from one seeded generator in a fixed order (part, way, duration), so the same
 * seed and way counts repeat the same sequence.
 */
#include "mix_rotation.h"

#include <cmath>
#include <utility>

namespace load::mix {

Rotation::Rotation(std::uint64_t seed, std::vector<int> ways)
    : rng_(seed), ways_(std::move(ways)) {}

Slot Rotation::Next() {
  const auto parts = static_cast<int>(ways_.size());
  Slot slot;
  // A lone part must follow itself, as no other is left to draw. With three parts and last_ 2, the
  // other branch gives (3 + 0 or 1) % 3, so 0 or 1.
  if (last_ < 0 || parts == 1) {
    slot.part = static_cast<int>(rng_.Below(static_cast<std::uint64_t>(parts)));
  } else {
    // Any part but the last, each as likely.
    slot.part =
        (last_ + 1 + static_cast<int>(rng_.Below(static_cast<std::uint64_t>(parts - 1)))) % parts;
  }
  last_ = slot.part;
  slot.way = static_cast<int>(
      rng_.Below(static_cast<std::uint64_t>(ways_[static_cast<std::size_t>(slot.part)])));
  // 53 random bits: u evenly in [0, 1).
  const double u = static_cast<double>(rng_.Next() >> 11) / 9007199254740992.0;
  // The ratio is 40, so u = 0.5 gives 500 * sqrt(40), about 3162 us.
  const double span = static_cast<double>(kLongestSlotUs) / kShortestSlotUs;
  slot.microseconds = static_cast<std::uint32_t>(std::lround(kShortestSlotUs * std::pow(span, u)));
  return slot;
}

}  // namespace load::mix
