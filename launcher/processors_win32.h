#pragma once

// This PC's processors and its RAM, as Windows describes them.

#include <cstdint>
#include <vector>

#include "memory_plan.h"
#include "processors.h"

namespace processors {

Machine ThisMachine();

// The RAM free and in all, now.
run::MemoryStatus MemoryNow();

// Each logical CPU's APIC ID, by its index, read on the CPU itself.
std::vector<std::uint32_t> ApicIds(const Machine& machine);

}  // namespace processors
