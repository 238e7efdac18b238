#pragma once

// The logical CPUs of a PC, numbered as Task Manager and Resource Monitor
// number them ("CPU 0", "CPU 1", ...), each with the physical core it
// belongs to. A run on every CPU binds one kernel to each. Portable: no
// platform headers; the launcher asks Windows for the description of the PC.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "CpuCaches.h"

namespace processors {

// A physical core: the logical processors of one group that it runs, one
// bit each (two with Hyper-Threading, one without).
struct Core {
  std::uint16_t group = 0;
  std::uint64_t mask = 0;
};

// A data (or unified) cache of levels 1 to 3, and the logical processors of
// one group that it serves, one bit each.
struct Cache {
  std::uint8_t level = 0;
  std::uint64_t bytes = 0;
  std::uint16_t group = 0;
  std::uint64_t mask = 0;
  bool operator==(const Cache&) const = default;
};

// The PC as Windows describes it. Windows groups its logical processors in
// processor groups of up to 64; a PC with more than 64 has several.
struct Machine {
  // Each group's active logical processors, bit n for processor n.
  std::vector<std::uint64_t> groups;
  // The physical cores, in any order; may be empty when unknown.
  std::vector<Core> cores;
  // The processor's caches of the last level (the L3, mostly), all of them
  // together, in bytes; 0 when unknown.
  std::uint64_t lastLevelCacheBytes = 0;
  // Its caches of levels 1 to 3, each once; may be empty when unknown.
  std::vector<Cache> caches = {};
};

// The last level of caches as CPUID describes it (leaf 4 on Intel, leaf
// 0x8000001D on AMD): each cache's size, and how many of them serve
// `logicalCpus` (one for every group of logical CPUs that share one); 0
// where CPUID does not say. `cpuid(leaf, subleaf)` gives EAX, EBX, ECX, EDX.
template <typename Cpuid>
std::uint64_t LastLevelCacheFromCpuid(Cpuid cpuid, std::size_t logicalCpus);

// The caches of levels 1 to 3 as CPUID describes them for `machine`, where
// Windows lists none: each level's caches serving its CPUs in turn, as many
// at a time as CPUID says share one (Windows numbers a core's CPUs, and a
// cache's cores, one after the other).
std::vector<Cache> CachesFromCpuid(const Machine& machine, const cpucaches::Levels& levels);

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

// A kernel's share of the caches of levels 1 to 3 (0 where the machine names
// none of a level): bound to `cpu`, of each cache that serves its CPU, split
// among the kernels bound to the CPUs it serves (`bound`, the kernel's own
// among them); placed by Windows, of each level's first cache, split among
// as many of the run's `kernels` as that cache serves CPUs, since Windows
// may place them all there.
cpucaches::Shares CacheShares(const Machine& machine, const std::optional<LogicalCpu>& cpu,
                              const std::vector<LogicalCpu>& bound, std::size_t kernels);

// Every physical core with an active logical CPU, numbered as
// EveryLogicalCpu numbers them. A CPU that Windows puts in no core (or every
// CPU, where Windows did not say) counts as a core of its own, numbered
// after the others, and carries that number as its core.
std::vector<PhysicalCore> PhysicalCores(const Machine& machine);

template <typename Cpuid>
std::uint64_t LastLevelCacheFromCpuid(Cpuid cpuid, std::size_t logicalCpus) {
  const cpucaches::Levels levels = cpucaches::FromCpuid(cpuid);
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    if (level->bytes == 0) continue;
    const std::uint64_t sharing = std::max<std::uint32_t>(level->sharedBy, 1);
    const std::uint64_t caches = std::max<std::uint64_t>(1, (logicalCpus + sharing - 1) / sharing);
    return level->bytes * caches;
  }
  return 0;
}

}  // namespace processors
