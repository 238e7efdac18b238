// What a run loads in each way, on machines of several kinds.

#include "run_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using run::Kernel;
using run::LoadMode;

// A kernel of a plan as the tests write it: its number, its file, and the
// CPU it is bound to (-1: unbound).
struct Planned {
  std::size_t number;
  std::wstring file;
  int cpu;
  bool operator==(const Planned&) const = default;
};

std::vector<Planned> KernelsOf(const run::Stage& stage) {
  std::vector<Planned> kernels;
  for (const auto& kernel : stage.kernels) {
    kernels.push_back({run::NumberOf(kernel.kernel), std::wstring(kernel.file),
                       kernel.cpu ? static_cast<int>(kernel.cpu->index) : -1});
  }
  return kernels;
}

// Two cores with two threads (CPU 0 to 3), then one with one (CPU 4).
processors::Machine SmallHybrid() { return {{0x1F}, {{0, 0x3}, {0, 0xC}, {0, 0x10}}}; }

TEST(PlanRun, OneOrTwoKernelsAreOneStageThatWindowsPlaces) {
  for (const bool dual : {false, true}) {
    const auto plan = run::PlanRun(LoadMode::OneOrTwo, dual, {});
    ASSERT_EQ(plan.stages.size(), 1U);
    EXPECT_FALSE(plan.stages[0].core);
    std::vector<Planned> expected = {{1, L"vorlak1.exe", -1}};
    if (dual) expected.push_back({2, L"vorlak2.exe", -1});
    EXPECT_EQ(KernelsOf(plan.stages[0]), expected) << dual;
  }
}

TEST(PlanRun, EveryCpuIsOneStageOfVorlak1OnEachCpu) {
  for (const bool dual : {false, true}) {
    const auto plan = run::PlanRun(LoadMode::EveryCpu, dual, SmallHybrid());
    ASSERT_EQ(plan.stages.size(), 1U);
    EXPECT_EQ(KernelsOf(plan.stages[0]), (std::vector<Planned>{{1, L"vorlak1.exe", 0},
                                                               {2, L"vorlak1.exe", 1},
                                                               {3, L"vorlak1.exe", 2},
                                                               {4, L"vorlak1.exe", 3},
                                                               {5, L"vorlak1.exe", 4}}))
        << "every CPU includes the second one, ticked or not";
  }
}

TEST(PlanRun, CoreByCoreIsAStagePerCoreOnItsFirstCpuAndItsSecondWithTheBoxTicked) {
  struct Case {
    std::string what;
    bool dual;
    std::vector<std::uint32_t> chosen;
    std::vector<std::uint32_t> cores;
    std::vector<std::vector<Planned>> kernels;
  };
  const Case cases[] = {
      {"every core",
       false,
       {},
       {0, 1, 2},
       {{{1, L"vorlak1.exe", 0}}, {{1, L"vorlak1.exe", 2}}, {{1, L"vorlak1.exe", 4}}}},
      {"both CPUs of each core",
       true,
       {},
       {0, 1, 2},
       {{{1, L"vorlak1.exe", 0}, {2, L"vorlak2.exe", 1}},
        {{1, L"vorlak1.exe", 2}, {2, L"vorlak2.exe", 3}},
        {{1, L"vorlak1.exe", 4}}}},
      {"chosen cores in their order, one twice",
       true,
       {2, 0, 2},
       {2, 0, 2},
       {{{1, L"vorlak1.exe", 4}},
        {{1, L"vorlak1.exe", 0}, {2, L"vorlak2.exe", 1}},
        {{1, L"vorlak1.exe", 4}}}},
      {"a core this PC lacks is left out", false, {5, 1}, {1}, {{{1, L"vorlak1.exe", 2}}}},
  };
  for (const auto& c : cases) {
    const auto plan = run::PlanRun(LoadMode::CoreByCore, c.dual, SmallHybrid(), c.chosen);
    EXPECT_EQ(plan.mode, LoadMode::CoreByCore);
    ASSERT_EQ(plan.stages.size(), c.cores.size()) << c.what;
    for (std::size_t i = 0; i < plan.stages.size(); ++i) {
      EXPECT_EQ(plan.stages[i].core, std::optional<std::uint32_t>(c.cores[i])) << c.what;
      EXPECT_EQ(KernelsOf(plan.stages[i]), c.kernels[i]) << c.what << ", stage " << i;
    }
  }
}

TEST(PlanRun, TheVectorLoadPutsVorlakvWithItsSetInEveryPlaceTheSieveWouldTake) {
  const auto set = vectorset::Set::Avx2;
  for (const auto mode : {LoadMode::OneOrTwo, LoadMode::EveryCpu, LoadMode::CoreByCore}) {
    for (const bool dual : {false, true}) {
      const auto sieve = run::PlanRun(mode, dual, SmallHybrid(), {2, 0});
      const auto vector = run::PlanRun(mode, dual, SmallHybrid(), {2, 0}, run::VectorLoad{set});
      EXPECT_EQ(sieve.load, run::Load{run::SieveLoad{}});
      EXPECT_EQ(run::SetOf(vector.load), set);
      ASSERT_EQ(vector.stages.size(), sieve.stages.size());
      for (std::size_t i = 0; i < sieve.stages.size(); ++i) {
        EXPECT_EQ(vector.stages[i].core, sieve.stages[i].core);
        auto expected = KernelsOf(sieve.stages[i]);
        for (auto& kernel : expected) kernel.file = L"vorlakv.exe";
        EXPECT_EQ(KernelsOf(vector.stages[i]), expected) << static_cast<int>(mode) << dual;
        for (const auto& kernel : vector.stages[i].kernels) EXPECT_EQ(kernel.set, set);
        for (const auto& kernel : sieve.stages[i].kernels) EXPECT_FALSE(kernel.set);
      }
    }
  }
}

}  // namespace
