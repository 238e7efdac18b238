#pragma once

// The state panel's countdown of a run. Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>

namespace run {

// Whole seconds left of a run of `minutes` after `elapsedMs`; negative once
// the time is over.
std::int32_t RemainingSeconds(std::int32_t minutes, std::uint32_t elapsedMs);

// The countdown of the state panel: minutes and seconds ("05:59"), and core
// by core the core under test in front ("Kern 3: 05:59").
std::wstring Countdown(std::int32_t seconds, const std::optional<std::uint32_t>& core = {});

}  // namespace run
