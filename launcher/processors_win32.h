#pragma once

// This PC's processors, as Windows describes them.

#include <cstdint>
#include <vector>

#include "processors.h"

namespace processors {

Machine ThisMachine();

// Each logical CPU's APIC ID, by its index, read on the CPU itself.
std::vector<std::uint32_t> ApicIds(const Machine& machine);

}  // namespace processors
