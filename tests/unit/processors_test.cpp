#include "processors.h"

#include <gtest/gtest.h>

#include <array>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace processors {

// What a failing check shows.
void PrintTo(const LogicalCpu& cpu, std::ostream* out) {
  *out << "{CPU " << cpu.index << ", group " << cpu.group << " #" << int{cpu.number} << ", core ";
  if (cpu.core) {
    *out << *cpu.core << "}";
  } else {
    *out << "unknown}";
  }
}

}  // namespace processors

namespace {

using processors::Core;
using processors::LogicalCpu;
using processors::Machine;

constexpr std::uint64_t Bits(unsigned count) {
  return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1U;
}

// `groups` groups of `perGroup` logical CPUs, each core running
// `threads` adjacent ones, as Windows numbers them.
Machine Uniform(unsigned groups, unsigned perGroup, unsigned threads) {
  Machine machine;
  for (unsigned group = 0; group < groups; ++group) {
    machine.groups.push_back(Bits(perGroup));
    for (unsigned first = 0; first < perGroup; first += threads) {
      machine.cores.push_back({static_cast<std::uint16_t>(group), Bits(threads) << first});
    }
  }
  return machine;
}

// 8 cores with Hyper-Threading (CPU 0 to 15), then 16 cores without (CPU 16 to 31).
Machine Hybrid() {
  Machine machine{{Bits(32)}, {}};
  for (unsigned first = 0; first < 16; first += 2) machine.cores.push_back({0, Bits(2) << first});
  for (unsigned cpu = 16; cpu < 32; ++cpu) machine.cores.push_back({0, std::uint64_t{1} << cpu});
  return machine;
}

TEST(EveryLogicalCpu, GivesEachLogicalCpuOnceWithItsNumberAndCore) {
  struct Case {
    std::string what;
    Machine machine;
    std::size_t count;
    // Some CPUs as they must come out: {group, number in group, CPU n, core n}.
    std::vector<LogicalCpu> samples;
  };
  Machine reversed = Uniform(1, 8, 2);
  std::swap(reversed.cores.front(), reversed.cores.back());
  const Case cases[] = {
      {"1 logical CPU", Uniform(1, 1, 1), 1, {{0, 0, 0, 0}}},
      {"2 cores", Uniform(1, 2, 1), 2, {{0, 0, 0, 0}, {0, 1, 1, 1}}},
      {"4 cores with 2 threads each",
       Uniform(1, 8, 2),
       8,
       {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 2, 2, 1}, {0, 5, 5, 2}, {0, 7, 7, 3}}},
      {"the same, its cores listed in another order",
       reversed,
       8,
       {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 6, 6, 3}, {0, 7, 7, 3}}},
      {"8 cores with 2 threads and 16 with 1",
       Hybrid(),
       32,
       {{0, 0, 0, 0}, {0, 15, 15, 7}, {0, 16, 16, 8}, {0, 17, 17, 9}, {0, 31, 31, 23}}},
      {"72 in two groups of 36",
       Uniform(2, 36, 2),
       72,
       {{0, 35, 35, 17}, {1, 0, 36, 18}, {1, 1, 37, 18}, {1, 35, 71, 35}}},
      {"256 in four groups of 64",
       Uniform(4, 64, 2),
       256,
       {{0, 63, 63, 31}, {1, 0, 64, 32}, {3, 8, 200, 100}, {3, 63, 255, 127}}},
      {"cores unknown", {{Bits(4)}, {}}, 4, {{0, 0, 0, std::nullopt}, {0, 3, 3, std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cpus = processors::EveryLogicalCpu(c.machine);
    ASSERT_EQ(cpus.size(), c.count);
    std::set<std::pair<unsigned, unsigned>> places;
    for (std::size_t i = 0; i < cpus.size(); ++i) {
      EXPECT_EQ(cpus[i].index, i) << "numbered in order";
      EXPECT_LT(cpus[i].number, 64);
      places.emplace(cpus[i].group, cpus[i].number);
    }
    EXPECT_EQ(places.size(), c.count) << "a logical CPU twice";
    for (const auto& sample : c.samples) EXPECT_EQ(cpus.at(sample.index), sample);
  }
}

TEST(EveryLogicalCpu, LeavesOutWhatIsNotActiveAndNumbersOnlyCoresThatRun) {
  // CPU 2 of group 0 parked by the firmware: its core counts no more.
  const Machine machine{{0b1011, 0b11}, {{0, 0b0011}, {0, 0b0100}, {0, 0b1000}, {1, 0b11}}};
  const std::vector<LogicalCpu> expected = {
      {0, 0, 0, 0}, {0, 1, 1, 0}, {0, 3, 2, 1}, {1, 0, 3, 2}, {1, 1, 4, 2}};
  EXPECT_EQ(processors::EveryLogicalCpu(machine), expected);
}

TEST(PhysicalCores, GivesEachCoreItsCpusNumberedAsEveryCpuNumbersThem) {
  struct Case {
    std::string what;
    Machine machine;
    // The logical CPUs ("CPU n") of each core, core 0 first.
    std::vector<std::vector<std::uint32_t>> cores;
  };
  Machine reversed = Uniform(1, 8, 2);
  std::swap(reversed.cores.front(), reversed.cores.back());
  std::vector<std::vector<std::uint32_t>> hybrid;
  for (std::uint32_t cpu = 0; cpu < 16; cpu += 2) hybrid.push_back({cpu, cpu + 1});
  for (std::uint32_t cpu = 16; cpu < 32; ++cpu) hybrid.push_back({cpu});
  const Case cases[] = {
      {"1 logical CPU", Uniform(1, 1, 1), {{0}}},
      {"4 cores with 2 threads each", Uniform(1, 8, 2), {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
      {"the same, its cores listed in another order", reversed, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
      {"8 cores with 2 threads and 16 with 1", Hybrid(), hybrid},
      {"a core across the groups' seam", Uniform(2, 4, 2), {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
      {"a parked CPU and a core with none left",
       {{0b1011, 0b11}, {{0, 0b0011}, {0, 0b0100}, {0, 0b1000}, {1, 0b11}}},
       {{0, 1}, {2}, {3, 4}}},
      // Each CPU a core of its own, after the cores Windows named.
      {"cores unknown", {{Bits(3)}, {}}, {{0}, {1}, {2}}},
      {"a CPU in no core", {{Bits(3)}, {{0, 0b110}}}, {{1, 2}, {0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cores = processors::PhysicalCores(c.machine);
    ASSERT_EQ(cores.size(), c.cores.size());
    for (std::uint32_t core = 0; core < cores.size(); ++core) {
      EXPECT_EQ(cores[core].index, core);
      std::vector<std::uint32_t> cpus;
      for (const auto& cpu : cores[core].cpus) {
        cpus.push_back(cpu.index);
        EXPECT_EQ(cpu.core, std::optional<std::uint32_t>(core)) << "CPU " << cpu.index;
      }
      EXPECT_EQ(cpus, c.cores[core]) << "core " << core;
    }
  }
}

// The last-level cache as CPUID describes it, from the readings of leaf 4
// (Intel) or 0x8000001D (AMD): each cache's size, times the caches that
// serve the logical CPUs.
TEST(LastLevelCache, IsTheLargestLevelTimesTheCachesThatServeTheCpus) {
  using Readings = std::array<std::uint32_t, 4>;
  // A cache's readings: its type (1 data, 2 instructions, 3 unified), level,
  // logical CPUs sharing it, ways, line size and sets.
  const auto cache = [](std::uint32_t type, std::uint32_t level, std::uint32_t sharing,
                        std::uint32_t ways, std::uint32_t line, std::uint32_t sets) {
    return Readings{type | (level << 5) | ((sharing - 1) << 14), (line - 1) | ((ways - 1) << 22),
                    sets - 1, 0};
  };
  struct Case {
    const char* what;
    bool amd;
    std::uint32_t highest;  // leaf 0's (Intel) or 0x80000000's (AMD)
    std::vector<Readings> caches;
    std::size_t cpus;
    std::uint64_t expected;
  };
  const auto l1d = cache(1, 1, 2, 12, 64, 64);
  const auto l1i = cache(2, 1, 2, 8, 64, 64);
  const auto l2 = cache(3, 2, 2, 16, 64, 2048);
  const auto l3 = cache(3, 3, 16, 16, 64, 32768);  // 32 MB for 16 logical CPUs
  const Case cases[] = {
      {"one L3 for all 16 CPUs", false, 0x20, {l1d, l1i, l2, l3}, 16, 32ULL << 20},
      {"two L3s for 32 CPUs", true, 0x80000028, {l1d, l1i, l2, l3}, 32, 64ULL << 20},
      {"a VM given 2 CPUs of a 16-CPU cache", true, 0x80000028, {l1d, l2, l3}, 2, 32ULL << 20},
      {"no L3: the L2", false, 0x20, {l1d, l1i, l2}, 4, 4ULL << 20},
      {"leaf 4 not offered", false, 0x02, {l1d, l2, l3}, 8, 0},
      {"no caches described", false, 0x20, {}, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cpuid = [&c](std::uint32_t leaf, std::uint32_t subleaf) {
      if (leaf == 0) return Readings{c.highest, c.amd ? 0x68747541U : 0x756E6547U, 0, 0};
      if (leaf == 0x80000000) return Readings{c.amd ? c.highest : 0x80000008U, 0, 0, 0};
      if (leaf == (c.amd ? 0x8000001DU : 4U) && subleaf < c.caches.size()) {
        return c.caches[subleaf];
      }
      return Readings{};
    };
    EXPECT_EQ(processors::LastLevelCacheFromCpuid(cpuid, c.cpus), c.expected);
  }
}

// Every level as CPUID describes it, and where Windows lists no caches, the
// caches that serve a machine's CPUs, as many CPUs at a time as share one.
TEST(CpuCaches, EachLevelFromCpuidAndAnAmdOfOlderLeavesAloneAndTheCachesOfEachCpu) {
  using Readings = std::array<std::uint32_t, 4>;
  const auto cache = [](std::uint32_t type, std::uint32_t level, std::uint32_t sharing,
                        std::uint32_t ways, std::uint32_t sets) {
    return Readings{type | (level << 5) | ((sharing - 1) << 14), 63 | ((ways - 1) << 22), sets - 1,
                    0};
  };
  const std::vector<Readings> leaves = {cache(1, 1, 2, 12, 64), cache(2, 1, 2, 8, 64),
                                        cache(3, 2, 2, 16, 1024), cache(3, 3, 8, 16, 32768)};
  const auto intel = [&](std::uint32_t leaf, std::uint32_t subleaf) {
    if (leaf == 0) return Readings{0x20, 0x756E6547U, 0, 0};
    if (leaf == 4 && subleaf < leaves.size()) return leaves[subleaf];
    return Readings{};
  };
  const cpucaches::Levels levels = cpucaches::FromCpuid(intel);
  EXPECT_EQ(levels[0].bytes, 48U << 10);
  EXPECT_EQ(levels[0].sharedBy, 2U);
  EXPECT_EQ(levels[1].bytes, 1U << 20);
  EXPECT_EQ(levels[2].bytes, 32U << 20);
  EXPECT_EQ(levels[2].sharedBy, 8U);
  EXPECT_EQ(levels[3].bytes, 0U);

  // Its topology leaf empty, as some virtual machines give it.
  const auto olderAmd = [](std::uint32_t leaf, std::uint32_t) {
    if (leaf == 0) return Readings{0x10, 0x68747541U, 0, 0};
    if (leaf == 0x80000000) return Readings{0x80000020U, 0, 0, 0};
    if (leaf == 0x80000005) return Readings{0, 0, 48U << 24, 0};
    if (leaf == 0x80000006) return Readings{0, 0, 1024U << 16, 64U << 18};
    return Readings{};
  };
  const cpucaches::Levels amd = cpucaches::FromCpuid(olderAmd);
  EXPECT_EQ(amd[0].bytes, 48U << 10);
  EXPECT_EQ(amd[1].bytes, 1U << 20);
  EXPECT_EQ(amd[2].bytes, 32U << 20);

  processors::Machine machine;
  machine.groups = {0xFF};
  const auto caches = processors::CachesFromCpuid(machine, levels);
  ASSERT_EQ(caches.size(), 9U);
  EXPECT_EQ(caches[0], (processors::Cache{1, 48U << 10, 0, 0x03}));
  EXPECT_EQ(caches[3], (processors::Cache{1, 48U << 10, 0, 0xC0}));
  EXPECT_EQ(caches[5], (processors::Cache{2, 1U << 20, 0, 0x0C}));
  EXPECT_EQ(caches[8], (processors::Cache{3, 32U << 20, 0, 0xFF}));
}

}  // namespace
