#include "processors.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace processors {

namespace {

constexpr unsigned kGroupSize = 64;

}  // namespace

std::vector<LogicalCpu> EveryLogicalCpu(const Machine& machine) {
  std::vector<LogicalCpu> cpus;
  // Where each group's processors begin in the numbering, by group.
  std::vector<std::size_t> firstOfGroup;
  for (std::size_t group = 0; group < machine.groups.size(); ++group) {
    firstOfGroup.push_back(cpus.size());
    for (unsigned number = 0; number < kGroupSize; ++number) {
      if ((machine.groups[group] >> number & 1U) == 0) continue;
      cpus.push_back({static_cast<std::uint16_t>(group), static_cast<std::uint8_t>(number),
                      static_cast<std::uint32_t>(cpus.size()), std::nullopt});
    }
  }
  // The CPU with this group and number, if it is active.
  const auto find = [&](std::uint16_t group, unsigned number) -> LogicalCpu* {
    if (group >= machine.groups.size()) return nullptr;
    const std::uint64_t active = machine.groups[group];
    if ((active >> number & 1U) == 0) return nullptr;
    const auto below = static_cast<std::size_t>(std::popcount(active & ((1ULL << number) - 1U)));
    return &cpus[firstOfGroup[group] + below];
  };

  // Cores in the order of their first active CPU; a core with none is left out.
  std::vector<std::pair<std::uint32_t, const Core*>> cores;
  for (const Core& core : machine.cores) {
    for (unsigned number = 0; number < kGroupSize; ++number) {
      const LogicalCpu* cpu = (core.mask >> number & 1U) != 0 ? find(core.group, number) : nullptr;
      if (cpu != nullptr) {
        cores.emplace_back(cpu->index, &core);
        break;
      }
    }
  }
  std::sort(cores.begin(), cores.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::uint32_t coreIndex = 0; coreIndex < cores.size(); ++coreIndex) {
    const Core& core = *cores[coreIndex].second;
    for (unsigned number = 0; number < kGroupSize; ++number) {
      LogicalCpu* cpu = (core.mask >> number & 1U) != 0 ? find(core.group, number) : nullptr;
      // A CPU that two cores claim keeps the first.
      if (cpu != nullptr && !cpu->core) cpu->core = coreIndex;
    }
  }
  return cpus;
}

std::vector<Cache> CachesFromCpuid(const Machine& machine, const cpucaches::Levels& levels) {
  std::vector<Cache> caches;
  const auto cpus = EveryLogicalCpu(machine);
  for (std::uint8_t level = 1; level <= 3; ++level) {
    const cpucaches::Level& described = levels[level - 1];
    if (described.bytes == 0) continue;
    const std::size_t sharing = std::max<std::uint32_t>(described.sharedBy, 1);
    for (std::size_t first = 0; first < cpus.size();) {
      Cache cache{level, described.bytes, cpus[first].group, 0};
      std::size_t next = first;
      for (; next < cpus.size() && next - first < sharing && cpus[next].group == cache.group;
           ++next) {
        cache.mask |= std::uint64_t{1} << cpus[next].number;
      }
      caches.push_back(cache);
      first = next;
    }
  }
  return caches;
}

cpucaches::Shares CacheShares(const Machine& machine, const std::optional<LogicalCpu>& cpu,
                              const std::vector<LogicalCpu>& bound, std::size_t kernels) {
  const auto serves = [](const Cache& cache, const LogicalCpu& logical) {
    return cache.group == logical.group && (cache.mask >> logical.number & 1U) != 0;
  };
  cpucaches::Shares shares{};
  for (std::uint8_t level = 1; level <= shares.size(); ++level) {
    const auto cache =
        std::find_if(machine.caches.begin(), machine.caches.end(),
                     [&](const Cache& c) { return c.level == level && (!cpu || serves(c, *cpu)); });
    if (cache == machine.caches.end()) continue;
    std::size_t sharing = 0;
    if (cpu) {
      sharing = static_cast<std::size_t>(
          std::count_if(bound.begin(), bound.end(),
                        [&](const LogicalCpu& other) { return serves(*cache, other); }));
    } else {
      sharing =
          std::min<std::size_t>(kernels, static_cast<std::size_t>(std::popcount(cache->mask)));
    }
    shares[level - 1] = cache->bytes / std::max<std::size_t>(sharing, 1);
  }
  return shares;
}

std::vector<PhysicalCore> PhysicalCores(const Machine& machine) {
  std::vector<PhysicalCore> cores;
  std::vector<LogicalCpu> alone;
  for (const LogicalCpu& cpu : EveryLogicalCpu(machine)) {
    if (!cpu.core) {
      alone.push_back(cpu);
      continue;
    }
    if (cores.size() <= *cpu.core) cores.resize(*cpu.core + 1);
    cores[*cpu.core].cpus.push_back(cpu);
  }
  for (LogicalCpu cpu : alone) {
    cpu.core = static_cast<std::uint32_t>(cores.size());
    cores.push_back({*cpu.core, {cpu}});
  }
  for (std::uint32_t index = 0; index < cores.size(); ++index) cores[index].index = index;
  return cores;
}

}  // namespace processors
