/*
 * Steps a schedule of alternating busy and rest phases forward, drawing each length from a seeded
 * generator, so equal seeds and end times give equal schedules.
 */
#include "bursts.h"

#include <algorithm>

namespace load {

namespace {

// splitmix64: cheap, and every seed gives a sequence of its own.
std::uint64_t NextRandom(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

}  // namespace

Bursts::Bursts(std::uint64_t seed, std::int64_t endMs) : state_(seed), endMs_(endMs) {
  phase_ = {true, std::min(NextLength(), endMs_)};
}

std::int64_t Bursts::NextLength() {
  constexpr auto kSpan = static_cast<std::uint64_t>(kLongestMs - kShortestMs + 1);
  return kShortestMs + static_cast<std::int64_t>(NextRandom(state_) % kSpan);
}

Bursts::Phase Bursts::At(std::int64_t elapsedMs) {
  // Skips as many phases as the elapsed time has passed; the second condition ends the loop once a
  // phase is clamped to endMs_.
  while (elapsedMs >= phase_.untilMs && phase_.untilMs < endMs_) {
    phase_ = {!phase_.busy, std::min(phase_.untilMs + NextLength(), endMs_)};
  }
  return phase_;
}

}  // namespace load
