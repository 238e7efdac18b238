// Runs with the memory load: a memory kernel bound to every CPU, each on its
// slice of what is free less the reserve, what they checked shown each
// second and kept at the end, a wrong word or memory that could not be had
// named with the kernel's CPU and core; and the texts of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelExitCode.h"
#include "fake_run_host.h"
#include "load_run.h"
#include "memory_plan.h"
#include "utf8.h"

namespace {

using run::Kernel;
using run::kMegabyte;

constexpr std::uint64_t kGigabyte = 1024 * kMegabyte;

// Four CPUs, two cores; 10 GB free of 16: 8,4 GB tested after the reserve
// of 1,6 GB, 2 150 MB a kernel.
class MemoryRunTest : public runtest::LoadRunTest {
 protected:
  void SetUp() override {
    host.mode = run::LoadMode::EveryCpu;
    host.minutes = 1;
    host.machine.groups = {0xF};
    host.machine.cores = {{0, 0x3}, {0, 0xC}};
    host.memory = runtest::MemoryChoice{};
    host.ram = {10 * kGigabyte, 16 * kGigabyte};
  }

  // Each kernel checks 1 GB a second from Start, locked but the fourth.
  void Checking() {
    for (std::size_t n = 1; n <= 4; ++n) {
      host.progressOf[run::NumberedKernel(n)] = [n](ticks::Tick now) {
        run::KernelProgress told;
        told.passes = now;
        told.load = run::MemoryProgress{now * kGigabyte / 1000, n != 4};
        return told;
      };
    }
  }
};

TEST_F(MemoryRunTest, AKernelOnEveryCpuEachOnItsSliceShowsItsCoverageAndKeepsItAtTheEnd) {
  host.vector = vectorset::Set::Avx2;  // left over from another entry: no matter
  host.dual = false;                   // every CPU, as for Alle CPUs
  Checking();
  Start();
  ASSERT_EQ(host.startedAs.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& kernel = host.startedAs[i];
    EXPECT_EQ(kernel.file, L"vorlakm.exe");
    EXPECT_EQ(kernel.megabytes, 2150U);
    EXPECT_EQ(kernel.set, std::nullopt);
    ASSERT_TRUE(kernel.cpu);
    EXPECT_EQ(kernel.cpu->index, i);
  }
  EXPECT_EQ(run::KernelCommandLine(L"C:\\Calorix III\\vorlakm.exe", 1, std::nullopt, 2150),
            L"\"C:\\Calorix III\\vorlakm.exe\" -1 2150");
  ASSERT_EQ(host.shapes.size(), 1U);
  EXPECT_EQ(host.shapes[0].load, (run::Load{run::MemoryLoad{std::nullopt, 8600 * kMegabyte}}));
  EXPECT_EQ(host.shapes[0].cpus, 4U);

  // 4 GB a second over 8,4 GB: 48 % after the first second.
  TickAfter(1000);
  EXPECT_EQ(host.clocks.back(), L"8,4 GB: 48 %, 4,0 GB/s");
  for (int i = 0; i < 60; ++i) TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"Beendet");
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].message,
            L"Arbeitsspeicher 8,4 GB: 2905 % geprüft, 4,0 GB/s, bei 3 von 4 CPUs im RAM gesperrt.");
  EXPECT_TRUE(host.errors.empty());
  // The report's row of each core: what its two kernels checked, and how fast.
  ASSERT_EQ(host.coresSummed.size(), 1U);
  ASSERT_EQ(host.coresSummed[0].size(), 2U);
  for (const run::CoreEnd& core : host.coresSummed[0]) {
    EXPECT_EQ(core.state, L"Beendet");
    EXPECT_EQ(core.figures, L"2905 % geprüft, 2,0 GB/s") << Utf8(core.figures);
  }
}

TEST_F(MemoryRunTest, WrongWordsCountedGoOnShowTheirCountAndEndTheRunAtItsTimeWithTheirBits) {
  Checking();
  // Kernel 3 (CPU 2, core 1) counts two words from 5 s on, stored wrong;
  // kernel 1 one more from 10 s on, read right again.
  const auto counting = [](std::uint64_t fromMs, std::vector<run::MemoryFault> words) {
    return [fromMs, words](ticks::Tick now) {
      run::KernelProgress told;
      told.passes = now;
      run::MemoryProgress memory{now * kGigabyte / 1000, true};
      if (now >= fromMs) {
        for (const run::MemoryFault& word : words) {
          memory.errors.Add(word.expected, word.read, word.reread, word.pattern);
          memory.firstWrong.push_back(word);
        }
      }
      told.load = memory;
      return told;
    };
  };
  const auto random = memorypattern::Pattern::Random;
  host.progressOf[run::NumberedKernel(3)] =
      counting(5'000, {{3'446'711'296ULL, 0x0123456789ABCDEFULL, 0x0123456789A9CDEFULL,
                        0x0123456789A9CDEFULL, random, 6, 5'000},
                       {8, 0, std::uint64_t{1} << 60, std::uint64_t{1} << 60, random, 6, 5'100}});
  host.progressOf[run::NumberedKernel(1)] =
      counting(10'000, {{16, 0, std::uint64_t{1} << 17, 0, random, 9, 10'000}});
  Start();
  for (int i = 0; i < 6; ++i) TickAfter(1000);
  EXPECT_EQ(host.clocks.back(), L"8,4 GB: 286 %, 4,0 GB/s, 2 Fehler");
  for (int i = 0; i < 5; ++i) TickAfter(1000);
  EXPECT_EQ(host.clocks.back(), L"8,4 GB: 524 %, 4,0 GB/s, 3 Fehler");
  EXPECT_TRUE(host.terminated.empty()) << "the run goes on";
  EXPECT_TRUE(host.errors.empty());
  for (int i = 0; i < 50; ++i) TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"Rechenfehler");
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.errors[0].rfind(
                L"Der Speichertest fand 3 falsche Wörter: 1 erneut gelesen richtig (falsch "
                L"gelesen), 2 falsch gespeichert. Bits (Anzahl): 17 (2), 60 (1); Byte-Spuren: 2 "
                L"(2), 7 (1); Muster: „Zufall“ 3. Das erste fand vorlakm.exe auf CPU 2 (Kern 1) "
                L"nach 00:05: bei 3,21 GB ihres Bereichs stand 0x0123456789A9CDEF statt "
                L"0x0123456789ABCDEF (Bit 17; erneut gelesen 0x0123456789A9CDEF), Muster "
                L"„Zufall“, Durchgang 7. So läuft dieser PC nicht stabil.",
                0),
            0U)
      << Utf8(host.errors[0]);
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].message, host.errors[0]) << "the log keeps it all";
  // The books: the counts as they grew, the words by their time.
  ASSERT_EQ(host.wordsCounted.size(), 2U);
  EXPECT_EQ(host.wordsCounted[1].errors.words, 3U);
  ASSERT_EQ(host.wordsCounted[1].first.size(), 3U);
  EXPECT_EQ(host.wordsCounted[1].first[0].where, L"vorlakm.exe auf CPU 2 (Kern 1)");
  EXPECT_EQ(host.wordsCounted[1].first[2].where, L"vorlakm.exe auf CPU 0 (Kern 0)");
  EXPECT_EQ(host.wordsCounted[1].first[2].fault.ms, 10'000U);
}

TEST_F(MemoryRunTest, OneWrongWordIsNamedSoAndAnAbortedRunSaysWhatItCounted) {
  EXPECT_EQ(run::WrongWords(1), L"1 falsches Wort");
  EXPECT_EQ(run::WrongWords(5), L"5 falsche Wörter");
  Checking();
  host.progressOf[run::NumberedKernel(2)] = [](ticks::Tick now) {
    run::KernelProgress told;
    told.passes = now;
    run::MemoryProgress memory{now * kGigabyte / 1000, true};
    memory.errors.Add(0, 1, 0, memorypattern::Pattern::Hold);
    memory.firstWrong.push_back({0, 0, 1, 0, memorypattern::Pattern::Hold, 0, 0});
    told.load = memory;
    return told;
  };
  Start();
  TickAfter(1000);
  EXPECT_EQ(host.clocks.back(), L"8,4 GB: 48 %, 4,0 GB/s, 1 Fehler");
  handlers.btn_stopClick();
  EXPECT_EQ(host.states.back(), L"Abgebrochen");
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_NE(host.ended[0].message.find(L"Bis dahin 1 falsches Wort."), std::wstring::npos)
      << Utf8(host.ended[0].message);
}

// Under load: the memory kernels beside the vector load, on cores of two
// logical CPUs one of each, on cores of one every second core each, the
// pairs of those trading places every few minutes.
TEST(MemoryUnderLoad, TheMemoryKernelsAndTheVectorLoadShareTheCoresAsPlanned) {
  struct Case {
    const char* name;
    processors::Machine machine;
    std::vector<std::uint32_t> memoryCpus;
    std::vector<std::uint32_t> heatCpus;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> trading;  // by CPU
  };
  processors::Machine twoThreads;
  twoThreads.groups = {0xF};
  twoThreads.cores = {{0, 0x3}, {0, 0xC}};
  processors::Machine oneThread;
  oneThread.groups = {0x1F};
  oneThread.cores = {{0, 0x1}, {0, 0x2}, {0, 0x4}, {0, 0x8}, {0, 0x10}};
  processors::Machine hybrid;  // two cores of two, then three of one
  hybrid.groups = {0x7F};
  hybrid.cores = {{0, 0x3}, {0, 0xC}, {0, 0x10}, {0, 0x20}, {0, 0x40}};
  const Case cases[] = {
      {"two logical CPUs a core", twoThreads, {0, 2}, {1, 3}, {}},
      {"one logical CPU a core", oneThread, {0, 2, 4}, {1, 3}, {{0, 1}, {2, 3}}},
      {"hybrid", hybrid, {0, 2, 4, 6}, {1, 3, 5}, {{4, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run::MemoryLoad load{vectorset::Set::Avx2, 4096 * kMegabyte, false, true,
                         vectorset::Set::Avx512};
    const run::RunPlan plan = run::PlanMemoryRun(c.machine, 1024, load);
    ASSERT_EQ(plan.stages.size(), 1U);
    const run::Stage& stage = plan.stages[0];
    std::vector<std::uint32_t> memory;
    std::vector<std::uint32_t> heat;
    for (const run::PlannedKernel& kernel : stage.kernels) {
      ASSERT_TRUE(kernel.cpu);
      if (kernel.file == run::kMemoryKernelFile) {
        memory.push_back(kernel.cpu->index);
        EXPECT_EQ(kernel.megabytes, 1024U);
        EXPECT_EQ(kernel.set, vectorset::Set::Avx2);
      } else {
        EXPECT_EQ(kernel.file, run::kVectorKernelFile);
        EXPECT_EQ(kernel.set, vectorset::Set::Avx512) << "the widest, as the vector load takes it";
        EXPECT_EQ(kernel.megabytes, std::nullopt);
        heat.push_back(kernel.cpu->index);
      }
    }
    EXPECT_EQ(memory, c.memoryCpus);
    EXPECT_EQ(heat, c.heatCpus);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> trading;
    for (const auto& [a, b] : stage.trading) {
      EXPECT_EQ(stage.kernels[a].file, run::kMemoryKernelFile);
      trading.emplace_back(stage.kernels[a].cpu->index, stage.kernels[b].cpu->index);
    }
    EXPECT_EQ(trading, c.trading);
    // The RAM is split among the memory kernels alone.
    EXPECT_EQ(run::MemoryCpus(c.machine, true).size(), c.memoryCpus.size());
    EXPECT_EQ(run::MemoryCpus(c.machine, false).size(), c.memoryCpus.size() + c.heatCpus.size());
  }
}

TEST_F(MemoryRunTest, UnderLoadThePairsTradePlacesEveryFewMinutesAndTheEndNamesBothLoads) {
  host.machine.groups = {0x1F};
  host.machine.cores = {{0, 0x1}, {0, 0x2}, {0, 0x4}, {0, 0x8}, {0, 0x10}};
  host.memory = runtest::MemoryChoice{{}, {}, vectorset::Set::Avx2};
  host.minutes = 7;
  for (std::size_t n = 1; n <= 5; ++n) {
    host.progressOf[run::NumberedKernel(n)] = [n](ticks::Tick now) {
      run::KernelProgress told;
      told.passes = now;
      told.clockKHz = 4'500'000;
      told.clockReadings = static_cast<std::uint32_t>(now / 1000);
      if (n <= 3) {
        told.load = run::MemoryProgress{now * kGigabyte / 1000, true};
      } else {
        told.flopsPerPass = 1'000'000;  // 1 GFLOP/s
      }
      return told;
    };
  }
  Start();
  ASSERT_EQ(host.startedAs.size(), 5U);
  EXPECT_EQ(host.startedAs[0].file, L"vorlakm.exe");
  EXPECT_EQ(host.startedAs[3].file, L"vorlakv.exe");
  EXPECT_EQ(host.startedAs[3].set, vectorset::Set::Avx2);
  TickAfter(1000);
  EXPECT_EQ(host.clocks.back().rfind(L"8,4 GB: ", 0), 0U) << Utf8(host.clocks.back());
  EXPECT_NE(host.clocks.back().find(L", Takt 4,50 GHz (Mittel aller CPUs)"), std::wstring::npos)
      << "both loads' figures";
  while (host.now < run::kTradeMs - 1000) TickAfter(1000);
  EXPECT_TRUE(host.rebinds.empty()) << "before its time";
  TickAfter(1000);
  TickAfter(1000);
  // The memory kernel of core 0 to CPU 1 and the vector kernel there to CPU
  // 0; the same for cores 2 and 3; core 4's has no partner.
  ASSERT_EQ(host.rebinds.size(), 4U);
  EXPECT_EQ(host.rebinds[0].kernel, run::NumberedKernel(1));
  EXPECT_EQ(host.rebinds[0].cpu, 1U);
  EXPECT_EQ(host.rebinds[1].kernel, run::NumberedKernel(4));
  EXPECT_EQ(host.rebinds[1].cpu, 0U);
  EXPECT_EQ(host.rebinds[2].cpu, 3U);
  EXPECT_EQ(host.rebinds[3].cpu, 2U);
  // And back after as long again.
  while (host.now < 2 * run::kTradeMs + 2000) TickAfter(1000);
  ASSERT_EQ(host.rebinds.size(), 8U);
  EXPECT_EQ(host.rebinds[4].kernel, run::NumberedKernel(1));
  EXPECT_EQ(host.rebinds[4].cpu, 0U);
  while (host.states.empty() || host.states.back() != L"Beendet") {
    ASSERT_LT(host.now, 8 * 60'000U) << Utf8(host.states.back());
    TickAfter(1000);
  }
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_NE(host.ended[0].message.find(L"Arbeitsspeicher 8,4 GB: "), std::wstring::npos);
  EXPECT_NE(host.ended[0].message.find(L"Vektorlast: 1,0 GFLOP/s je CPU."), std::wstring::npos)
      << Utf8(host.ended[0].message);
}

TEST_F(MemoryRunTest, AWrongWordEndsTheRunAsRechenfehlerNamingItsCpuCoreAndBits) {
  Checking();
  run::KernelProgress told;
  run::MemoryProgress memory{3 * kGigabyte};
  memory.fault =
      run::MemoryFault{3'446'711'296ULL,      0x0123456789ABCDEFULL,        0x0123456789A9CDEFULL,
                       0x0123456789ABCDEFULL, memorypattern::Pattern::Copy, 6};
  told.load = memory;
  host.progressOf[run::NumberedKernel(3)] = [told](ticks::Tick) { return told; };
  host.exits[run::NumberedKernel(3)] = {12'300,
                                        static_cast<std::uint32_t>(kernel::ExitCode::WrongResult)};
  Start();
  for (int i = 0; i < 13; ++i) TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"Rechenfehler");
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.errors[0].rfind(
                L"vorlakm.exe auf CPU 2 (Kern 1) fand nach 00:13 einen Speicherfehler: bei 3,21 GB "
                L"ihres Bereichs stand 0x0123456789A9CDEF statt 0x0123456789ABCDEF (Bit 17; "
                L"erneut gelesen 0x0123456789ABCDEF), Muster „Kopie zwischen den Hälften“, "
                L"Durchgang 7. Erneut gelesen stimmte das Wort: Das Lesen schlug fehl",
                0),
            0U)
      << std::string(host.errors[0].begin(), host.errors[0].end());
  EXPECT_NE(host.errors[0].find(L"XMP/EXPO"), std::wstring::npos);
  EXPECT_NE(host.errors[0].find(L"\n\nArbeitsspeicher 8,4 GB: "), std::wstring::npos)
      << "what was checked until then";
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].message, host.errors[0]) << "the log keeps it all";
  EXPECT_EQ(host.terminated.size(), 4U);
  // The report draws the word's bits.
  ASSERT_EQ(host.wrongWords.size(), 1U);
  EXPECT_EQ(host.wrongWords[0].expected, 0x0123456789ABCDEFULL);
  EXPECT_EQ(host.wrongWords[0].read, 0x0123456789A9CDEFULL);
  EXPECT_EQ(host.wrongWords[0].where,
            L"vorlakm.exe auf CPU 2 (Kern 1), bei 3,21 GB ihres Bereichs");
}

TEST_F(MemoryRunTest, MemoryThatCannotBeHadEndsTheRunAsFehlerSayingHowMuchWasAskedAndFree) {
  struct Case {
    std::optional<std::uint64_t> askedMegabytes;
    run::MemoryStatus ram;
    std::wstring message;
  };
  const Case cases[] = {
      {20'480,
       {10 * kGigabyte, 16 * kGigabyte},
       L"Für den Speichertest waren 20,0 GB verlangt, frei sind nur 10,0 GB. Schließe andere "
       L"Programme oder wähle weniger (/speicher:MB)."},
      {std::nullopt,
       {kGigabyte, 8 * kGigabyte},
       L"Für den Speichertest ist zu wenig Arbeitsspeicher frei: 1,0 GB, und 1,0 GB bleiben "
       L"Windows. Schließe andere Programme."},
  };
  for (const Case& c : cases) {
    host = runtest::FakeHost{};
    SetUp();
    host.memory = runtest::MemoryChoice{c.askedMegabytes};
    host.ram = c.ram;
    Start();
    EXPECT_TRUE(host.started.empty());
    EXPECT_EQ(host.states.back(), L"Fehler");
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0], c.message);
    EXPECT_FALSE(host.timerOn);
  }

  // Memory taken by others between Start and the kernel's commit.
  host = runtest::FakeHost{};
  SetUp();
  host.memory = runtest::MemoryChoice{512};
  host.exits[run::NumberedKernel(2)] = {300,
                                        static_cast<std::uint32_t>(kernel::ExitCode::NoMemory)};
  Start();
  EXPECT_EQ(host.startedAs.at(0).megabytes, 128U);
  TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"Fehler");
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.errors[0].rfind(L"vorlakm.exe auf CPU 1 (Kern 0) bekam die 128 MB ihres Bereichs "
                                 L"nicht: Andere Programme belegen den Speicher inzwischen.",
                                 0),
            0U);
}

TEST_F(MemoryRunTest, SettingUpItsSliceIsNoStallButSettingUpBeyondItsBoundIsFehler) {
  // The kernels commit and lock their slices for `setUpMs`, neither
  // computing nor passing meanwhile, then check 1 GB a second.
  const auto settingUpFor = [this](ticks::Tick setUpMs) {
    for (std::size_t n = 1; n <= 4; ++n) {
      host.cpuTime[run::NumberedKernel(n)] = [setUpMs](ticks::Tick now) {
        return now < setUpMs ? std::uint64_t{50} : 50 + (now - setUpMs);
      };
      host.progressOf[run::NumberedKernel(n)] = [setUpMs](ticks::Tick now) {
        run::KernelProgress told;
        told.settingUp = now < setUpMs;
        told.passes = now < setUpMs ? 0 : now - setUpMs;
        told.load =
            run::MemoryProgress{now < setUpMs ? 0 : (now - setUpMs) * kGigabyte / 1000, true};
        return told;
      };
    }
  };

  settingUpFor(20'000);
  Start();
  TickAfter(1000);
  EXPECT_EQ(host.clocks.back(), L"Arbeitsspeicher wird belegt …");
  for (int i = 0; i < 60; ++i) TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"Beendet") << "twenty seconds of set-up are no stall";
  ASSERT_EQ(host.ended.size(), 1U);
  // 41 s at 4 GB/s over 8,4 GB; the speed counts from the last tick that
  // saw the set-up (after 19 s): 164 GB in 42 s.
  EXPECT_EQ(host.ended[0].message,
            L"Arbeitsspeicher 8,4 GB: 1953 % geprüft, 3,9 GB/s, im RAM gesperrt.");

  // Set up beyond its bound: failed then, naming the slice, also in a run
  // that would end at the bound.
  for (const std::int32_t minutes : {2, 1}) {
    host = runtest::FakeHost{};
    SetUp();
    host.minutes = minutes;
    settingUpFor(90'000);
    Start();
    for (int i = 0; i < 60 * minutes + 1 && host.errors.empty(); ++i) TickAfter(1000);
    ASSERT_FALSE(host.states.empty());
    EXPECT_EQ(host.states.back(), L"Fehler");
    EXPECT_EQ(host.now, 60'000U);
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0].rfind(L"vorlakm.exe auf CPU 0 (Kern 0) hatte die 2150 MB ihres "
                                   L"Bereichs nach 01:0",
                                   0),
              0U)
        << Utf8(host.errors[0]);
    EXPECT_NE(host.errors[0].find(L"noch nicht belegt"), std::wstring::npos);
    EXPECT_EQ(host.terminated.size(), 4U);
  }
}

TEST_F(MemoryRunTest, AKernelThatNeverToldOrCheckedLessThanItsSliceOnceFailsTheRun) {
  // Kernel 3 checks 20 MB a second: 1,2 GB of its 2,1 GB in the minute.
  Checking();
  host.progressOf[run::NumberedKernel(3)] = [](ticks::Tick now) {
    run::KernelProgress told;
    told.passes = now;
    told.load = run::MemoryProgress{now * 20 * kMegabyte / 1000, true};
    return told;
  };
  Start();
  for (int i = 0; i < 61 && host.errors.empty(); ++i) TickAfter(1000);
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.states.back(), L"Fehler");
  EXPECT_EQ(host.errors[0].rfind(L"vorlakm.exe auf CPU 2 (Kern 1) hat ihren Bereich in 1 Minute "
                                 L"nicht einmal ganz geprüft, nur zu 57 %",
                                 0),
            0U)
      << Utf8(host.errors[0]);
  EXPECT_EQ(host.sounds, 0) << "no chime";

  // A run with the sieve after it is judged by its own kernels alone.
  host.memory = std::nullopt;
  host.progressOf.clear();
  Start();
  for (int i = 0; i < 61; ++i) TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"Beendet");
  EXPECT_EQ(host.errors.size(), 1U);

  // Kernel 2 never tells anything, though it computes: it never set up.
  host = runtest::FakeHost{};
  SetUp();
  Checking();
  host.progressOf.erase(run::NumberedKernel(2));
  host.cpuTime[run::NumberedKernel(2)] = [](ticks::Tick now) { return now; };
  Start();
  for (int i = 0; i < 61 && host.errors.empty(); ++i) TickAfter(1000);
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.now, 60'000U);
  EXPECT_EQ(host.errors[0].rfind(L"vorlakm.exe auf CPU 1 (Kern 0) hatte die 2150 MB", 0), 0U)
      << Utf8(host.errors[0]);
}

TEST(MemoryTexts, SizesHintsBitsAndTheLock) {
  EXPECT_EQ(run::Gigabytes(19'968 * kMegabyte), L"19,5 GB");
  EXPECT_EQ(run::Gigabytes(3'446'711'296ULL, 2), L"3,21 GB");
  EXPECT_EQ(run::MemoryHint(19'968 * kMegabyte, 16),
            L"Den Arbeitsspeicher prüfen: 19,5 GB mit allen 16 CPUs");
  EXPECT_EQ(run::MemoryHint(kGigabyte, 1), L"Den Arbeitsspeicher prüfen: 1,0 GB mit einer CPU");

  // Several bits, a word wrong in RAM, one read differently again.
  const auto message = [](std::uint64_t read, std::uint64_t reread) {
    return run::MemoryFaultFailure(L"vorlakm.exe auf CPU 0 (Kern 0)", 0,
                                   {0, 0, read, reread, memorypattern::Pattern::Address, 0})
        .message;
  };
  EXPECT_NE(message(0x80000009, 0x80000009)
                .find(L"(Bits 0, 3, 31; erneut gelesen 0x0000000080000009)"
                      L", Muster „eigene Adresse“, Durchgang 1. Auch "
                      L"erneut gelesen stand der falsche Wert dort"),
            std::wstring::npos);
  EXPECT_NE(message(0xFF, 1).find(L"(8 Bits; erneut gelesen 0x0000000000000001), Muster "
                                  L"„eigene Adresse“, Durchgang 1. So läuft"),
            std::wstring::npos);

  // Two kernels; their bytes as they tell them, a second apart.
  const auto told = [](std::uint64_t bytes, bool locked) {
    return run::MemoryTold{false, bytes, locked, 0, 0};
  };
  run::MemoryWatch watch;
  watch.Clear(kGigabyte, {L"CPU 0 (Kern 0)", L"CPU 1 (Kern 0)"});
  EXPECT_EQ(watch.Now(500), L"Arbeitsspeicher wird belegt …") << "nothing told yet";
  watch.Record(0, 1000, told(kGigabyte, false));
  watch.Record(1, 1000, {true, 0, false, 0, 0});
  EXPECT_EQ(watch.Now(1000), L"Arbeitsspeicher wird belegt …") << "one still sets up";
  watch.Record(1, 2000, told(kGigabyte, false));
  EXPECT_EQ(watch.Summary(2000),
            L"Arbeitsspeicher 1,0 GB: 200 % geprüft, 1,5 GB/s, nicht im RAM gesperrt.")
      << "the second kernel's second counts from its set-up";
  watch.Record(1, 3000, told(3 * kGigabyte, true));
  watch.Record(0, 3000, told(3 * kGigabyte, true));
  EXPECT_EQ(watch.Now(3000), L"1,0 GB: 600 %, 2,5 GB/s");
  EXPECT_EQ(watch.Summary(3000),
            L"Arbeitsspeicher 1,0 GB: 600 % geprüft, 2,5 GB/s, im RAM gesperrt.");

  // A kernel that falls behind by more than a tenth is named, and one that
  // was not locked says why.
  watch.Record(0, 4000, {false, 4 * kGigabyte, false, 1, 1453});
  watch.Record(1, 4000, told(3 * kGigabyte, true));
  EXPECT_EQ(watch.Now(4000), L"700 %, langsamste CPU 600 %");
  EXPECT_EQ(watch.Summary(4000),
            L"Arbeitsspeicher 1,0 GB: 700 % geprüft, langsamste CPU 1 (Kern 0) 600 %, 2,0 GB/s, "
            L"bei 1 von 2 CPUs im RAM gesperrt (CPU 0 (Kern 0): Windows-Fehler 1453 beim "
            L"Vergrößern des Arbeitssatzes: das Kontingent für den Arbeitssatz reicht nicht).");
  watch.Record(1, 4000, told(3'900 * kMegabyte, true));
  EXPECT_EQ(watch.Now(4000), L"1,0 GB: 781 %, 2,3 GB/s") << "within a tenth";
}

TEST(MemoryTexts, WhyWindowsDidNotLockASlice) {
  EXPECT_EQ(run::LockRefusal(0, 0), L"");
  EXPECT_EQ(run::LockRefusal(2, 1314),
            L"Windows-Fehler 1314 beim Sperren der Seiten: dem Benutzer fehlt das Recht dazu");
  EXPECT_EQ(run::LockRefusal(2, 1450),
            L"Windows-Fehler 1450 beim Sperren der Seiten: Windows "
            L"fehlen die Systemressourcen dafür");
  EXPECT_EQ(run::LockRefusal(1, 87), L"Windows-Fehler 87 beim Vergrößern des Arbeitssatzes");
}

}  // namespace
