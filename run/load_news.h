#pragma once

// What a load tells the books beyond what every load has, each load's news
// in a value of its own. Portable: no platform headers.

#include <variant>

#include "memory_load.h"

namespace run {

using LoadNews = std::variant<MemorySecond, WrongWordFound, WrongWordsCounted>;

}  // namespace run
