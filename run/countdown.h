#pragma once

// How far a run is: the state panel's countdown, and the progress on the
// taskbar button. Portable: no platform headers.

#include <cstddef>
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

// What the program's taskbar button shows of a run: how much of the whole
// run has passed (all cores together, core by core), and whether anything
// failed. Nothing between runs, and after Beendet and Abbruch.
struct Progress {
  enum class State { None, Normal, Error };
  State state = State::None;
  std::uint64_t doneMs = 0;
  std::uint64_t totalMs = 0;
  bool operator==(const Progress&) const = default;
};

// The progress `stageMs` into stage `stage` of `stages`, each of `minutes`:
// normal, or an error's once a core has `failed`.
Progress ProgressOf(bool failed, std::size_t stage, std::size_t stages, std::int32_t minutes,
                    std::uint32_t stageMs);

}  // namespace run
