#pragma once

// The logical CPUs of a PC, numbered as Task Manager and Resource Monitor
// number them ("CPU 0", "CPU 1", ...), each with the physical core it
// belongs to. A run on every CPU binds one kernel to each. Portable: no
// platform headers; the launcher asks Windows for the description of the PC.

#include <cstdint>
#include <optional>
#include <vector>

namespace processors {

// A physical core: the logical processors of one group that it runs, one
// bit each (two with Hyper-Threading, one without).
struct Core {
  std::uint16_t group = 0;
  std::uint64_t mask = 0;
};

// The PC as Windows describes it. Windows groups its logical processors in
// processor groups of up to 64; a PC with more than 64 has several.
struct Machine {
  // Each group's active logical processors, bit n for processor n.
  std::vector<std::uint64_t> groups;
  // The physical cores, in any order; may be empty when unknown.
  std::vector<Core> cores;
};

struct LogicalCpu {
  std::uint16_t group = 0;  // its processor group
  std::uint8_t number = 0;  // within the group, 0 to 63
  std::uint32_t index = 0;  // "CPU n": counted over the active processors of every group in turn
  // "Kern n": its physical core, the cores counted in the order of their
  // first logical CPU; nothing when Windows did not say.
  std::optional<std::uint32_t> core;
  bool operator==(const LogicalCpu&) const = default;
};

// Every active logical CPU of the machine, in the order of their numbers.
std::vector<LogicalCpu> EveryLogicalCpu(const Machine& machine);

// A physical core ("Kern n") and its active logical CPUs, lowest first.
struct PhysicalCore {
  std::uint32_t index = 0;
  std::vector<LogicalCpu> cpus;
};

// Every physical core with an active logical CPU, numbered as
// EveryLogicalCpu numbers them. A CPU that Windows puts in no core (or every
// CPU, where Windows did not say) counts as a core of its own, numbered
// after the others, and carries that number as its core.
std::vector<PhysicalCore> PhysicalCores(const Machine& machine);

}  // namespace processors
