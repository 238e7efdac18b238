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
  // The processor's caches of the last level (the L3, mostly), all of them
  // together, in bytes; 0 when unknown.
  std::uint64_t lastLevelCacheBytes = 0;
};

// The last level of caches as CPUID describes it (leaf 4 on Intel, leaf
// 0x8000001D on AMD): each cache's size, and how many of them serve
// `logicalCpus` (one for every group of logical CPUs that share one); 0
// where CPUID does not say. `cpuid(leaf, subleaf)` gives EAX, EBX, ECX, EDX.
template <typename Cpuid>
std::uint64_t LastLevelCacheFromCpuid(Cpuid cpuid, std::size_t logicalCpus);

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

template <typename Cpuid>
std::uint64_t LastLevelCacheFromCpuid(Cpuid cpuid, std::size_t logicalCpus) {
  const auto vendor = cpuid(0, 0);
  // "AuthenticAMD", "HygonGenuine": the same leaves under the extended range.
  const bool amd = vendor[1] == 0x68747541 || vendor[1] == 0x6F677948;
  const std::uint32_t leaf = amd ? 0x8000001D : 4;
  const std::uint32_t highest = amd ? cpuid(0x80000000, 0)[0] : vendor[0];
  if (highest < leaf) return 0;
  std::uint32_t level = 0;
  std::uint64_t size = 0;
  std::uint64_t sharing = 1;
  for (std::uint32_t subleaf = 0; subleaf < 16; ++subleaf) {
    const auto r = cpuid(leaf, subleaf);
    const std::uint32_t type = r[0] & 0x1F;  // 0: no more caches; 2: instructions only
    if (type == 0) break;
    if (type == 2) continue;
    const std::uint32_t thisLevel = (r[0] >> 5) & 0x7;
    if (thisLevel < level) continue;
    level = thisLevel;
    // Ways × partitions × line size × sets, each given less one.
    size = std::uint64_t{((r[1] >> 22) & 0x3FF) + 1} * (((r[1] >> 12) & 0x3FF) + 1) *
           ((r[1] & 0xFFF) + 1) * (std::uint64_t{r[2]} + 1);
    sharing = ((r[0] >> 14) & 0xFFF) + 1;
  }
  if (size == 0) return 0;
  const std::uint64_t caches = std::max<std::uint64_t>(1, (logicalCpus + sharing - 1) / sharing);
  return size * caches;
}

}  // namespace processors
