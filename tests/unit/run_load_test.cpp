// What a run loads, as one value: each load as a PC runs it, from what the
// command line asked for, and its name in the list, the log and the messages.

#include "run_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_plan.h"

namespace {

using vectorset::Set;

vectorset::CpuReadings Avx2Cpu() {
  vectorset::CpuReadings cpu;
  cpu.sse2 = cpu.osxsave = cpu.avx = cpu.fma = cpu.avx2 = true;
  cpu.xcr0 = 0x07;
  return cpu;
}

vectorset::CpuReadings Avx512Cpu() {
  vectorset::CpuReadings cpu = Avx2Cpu();
  cpu.avx512f = true;
  cpu.xcr0 = 0xE7;
  return cpu;
}

TEST(LoadsHere, EachLoadTakesTheSetAskedForElseTheWidestThisCpuRuns) {
  struct Case {
    const char* what;
    vectorset::CpuReadings cpu;
    run::Load asked;
    std::vector<run::Load> here;  // sieve, vector, FFT, memory
  };
  const Case cases[] = {
      {"nothing asked, AVX-512",
       Avx512Cpu(),
       run::SieveLoad{},
       {run::SieveLoad{}, run::VectorLoad{Set::Avx512}, run::FftLoad{Set::Avx512},
        run::MemoryLoad{Set::Avx512, std::nullopt}}},
      {"nothing asked, AVX2",
       Avx2Cpu(),
       run::SieveLoad{},
       {run::SieveLoad{}, run::VectorLoad{Set::Avx2}, run::FftLoad{Set::Avx2},
        run::MemoryLoad{Set::Avx2, std::nullopt}}},
      // The vector load's set asked for is the widest it may take.
      {"/vektor:avx on AVX-512",
       Avx512Cpu(),
       run::VectorLoad{Set::Avx},
       {run::SieveLoad{}, run::VectorLoad{Set::Avx}, run::FftLoad{Set::Avx512},
        run::MemoryLoad{Set::Avx512, std::nullopt}}},
      {"/vektor:avx512 on AVX2",
       Avx2Cpu(),
       run::VectorLoad{Set::Avx512},
       {run::SieveLoad{}, run::VectorLoad{Set::Avx2}, run::FftLoad{Set::Avx2},
        run::MemoryLoad{Set::Avx2, std::nullopt}}},
      {"/fft:sse2",
       Avx512Cpu(),
       run::FftLoad{Set::Sse2},
       {run::SieveLoad{}, run::VectorLoad{Set::Avx512}, run::FftLoad{Set::Sse2},
        run::MemoryLoad{Set::Avx512, std::nullopt}}},
      {"/speicher:4096:sse2",
       Avx2Cpu(),
       run::MemoryLoad{Set::Sse2, 4096 * run::kMegabyte},
       {run::SieveLoad{}, run::VectorLoad{Set::Avx2}, run::FftLoad{Set::Avx2},
        run::MemoryLoad{Set::Sse2, 4096 * run::kMegabyte}}},
      {"/speicher:4096",
       Avx2Cpu(),
       run::MemoryLoad{std::nullopt, 4096 * run::kMegabyte},
       {run::SieveLoad{}, run::VectorLoad{Set::Avx2}, run::FftLoad{Set::Avx2},
        run::MemoryLoad{Set::Avx2, 4096 * run::kMegabyte}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const run::LoadsHere loads(c.cpu, c.asked);
    for (const run::Load& expected : c.here) {
      // Asked by kind: whatever set the kind names, this PC's comes back.
      run::Load kind = expected;
      std::visit([](auto& load) { load = {}; }, kind);
      EXPECT_EQ(loads.Of(kind), expected) << expected.index();
    }
  }
}

TEST(LoadName, NamesTheLoadAsTheListTheLogAndTheMessagesDo) {
  EXPECT_EQ(run::LoadName(run::SieveLoad{}), L"");
  EXPECT_EQ(run::LoadName(run::VectorLoad{Set::Avx512}), L"AVX-512");
  EXPECT_EQ(run::LoadName(run::FftLoad{Set::Avx2}), L"FFT (AVX2)");
  EXPECT_EQ(run::LoadName(run::MemoryLoad{Set::Avx512, 20'000 * run::kMegabyte}),
            L"Arbeitsspeicher 19,5 GB, AVX-512");
  EXPECT_EQ(run::LoadName(run::MemoryLoad{}), L"Arbeitsspeicher");
}

}  // namespace
