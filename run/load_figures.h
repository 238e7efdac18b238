#pragma once

// What a load did, as numbers for those who compare runs: each figure by
// its name in the result ("gflopsPerCpu", "passesPerSecond") beside the
// German text the window and the log give. Portable: no platform headers.

#include <string>
#include <vector>

namespace run {

struct Figure {
  std::string name;
  double value = 0;
  bool operator==(const Figure&) const = default;
};
using Figures = std::vector<Figure>;

}  // namespace run
