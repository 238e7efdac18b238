// Runs with the FFT load: vorlakf.exe in each way the vector load has,
// bound as the way binds it and told its share of the caches, its length
// and level beside the clock in the hint panel, its GFLOP/s, lengths by
// level and worst rounding error at the end and in each core's line, a
// failed check named with its length and level, a kernel without its
// memory, the log's field, and the command line's /fft.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "KernelExitCode.h"
#include "fake_run_host.h"
#include "load_run.h"
#include "options.h"
#include "run_log.h"
#include "run_record.h"
#include "utf8.h"

namespace {

using run::Kernel;

// Four CPUs, two cores.
class FftRunTest : public runtest::LoadRunTest {
 protected:
  // The tests also call this by hand after putting a fresh FakeHost in place, so whatever they
  // share about the machine must be set here and not only once per test.
  void SetUp() override {
    host.minutes = 1;
    // One processor group with CPUs 0 to 3. Each core is a group number and a mask: 0x3 is CPUs 0
    // and 1, 0xC is CPUs 2 and 3. The CPU and core numbers in the expected messages follow from
    // this.
    host.machine.groups = {0xF};
    host.machine.cores = {{0, 0x3}, {0, 0xC}};
    host.fft = vectorset::Set::Avx512;
    host.vector = vectorset::Set::Avx2;  // left over from another entry: no matter
  }

  // Each kernel at 4,12 GHz, 10 GFLOP/s, through the lengths from 1K up:
  // one more each 10 s, from L1 to the RAM, its worst error growing with
  // them.
  void Squaring(std::size_t kernels) {
    // Kernels count from 1, CPUs from 0. The figures depend on the time alone, so all kernels tell
    // the same and an average equals each one's own.
    for (std::size_t n = 1; n <= kernels; ++n) {
      host.progressOf[run::NumberedKernel(n)] = [](ticks::Tick now) {
        using L = fftlevel::Level;
        // One level for each 10 s step. The index is held at the last entry, so a run that ticks
        // on past 70 s stays in the RAM instead of reading beyond the array.
        constexpr L kLevels[] = {L::L1, L::L2, L::L2, L::L3, L::Ram, L::Ram, L::Ram};
        run::KernelProgress told;
        told.passes = now;
        told.clockKHz = 4'120'000;
        told.clockReadings = now / 1000;
        // Ticks are milliseconds: 1000 of them give 10'000'000'000 operations, which is 10
        // GFLOP/s. The widening comes before the multiplication because that product no longer
        // fits 32 bits.
        told.flops = std::uint64_t{now} * 10'000'000;
        // Length, level and worst error all come from the same step. At 26 s the step is 2: 1024
        // << 2 is 4K, in L2, with 0.003. At 60 s it is 6: 64K, in the RAM, with 0.007, the last
        // values the end messages name.
        told.load =
            run::FftProgress{1024U << (now / 10'000),
                             kLevels[std::min<std::size_t>(now / 10'000, std::size(kLevels) - 1)],
                             0.001 * static_cast<double>(1 + now / 10'000)};
        return told;
      };
    }
  }
};

// Each way is run against the clock of the fake host: what was started is checked right after
// Start, the hint panel while it runs, and the closing text once the minute is over.
TEST_F(FftRunTest, EachWayStartsVorlakfInItsSetBoundAsTheWaySaysAndTheEndNamesWhatItDid) {
  struct Case {
    run::LoadMode mode;
    bool dual;
    std::vector<int> cpus;  // bound to, in the order started; -1: unbound
  };
  // Core by core lists CPUs 0 and 1 only, because the check comes straight after Start, when just
  // the first core's two kernels have been started.
  const Case cases[] = {
      {run::LoadMode::OneOrTwo, true, {-1, -1}},
      {run::LoadMode::EveryCpu, false, {0, 1, 2, 3}},
      {run::LoadMode::CoreByCore, true, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // The host collects starts, clocks and endings, so each case needs a new one. Replacing it
    // also wipes what the fixture had set, hence SetUp again, and only then the case's own mode
    // and kernels.
    host = runtest::FakeHost{};
    SetUp();
    host.mode = c.mode;
    host.dual = c.dual;
    Squaring(4);
    Start();
    ASSERT_EQ(host.startedAs.size(), c.cpus.size());
    for (std::size_t i = 0; i < c.cpus.size(); ++i) {
      EXPECT_EQ(host.startedAs[i].file, L"vorlakf.exe");
      EXPECT_EQ(host.startedAs[i].set, vectorset::Set::Avx512);
      // An unbound kernel has no CPU here, which the table writes as -1.
      EXPECT_EQ(host.startedAs[i].cpu ? static_cast<int>(host.startedAs[i].cpu->index) : -1,
                c.cpus[i]);
    }
    // The -1 in this command line is the one minute behind its dash. The path is quoted because it
    // holds a space.
    EXPECT_EQ(run::KernelCommandLine(L"C:\\Calorix III\\vorlakf.exe", 1, vectorset::Set::Avx512),
              L"\"C:\\Calorix III\\vorlakf.exe\" -1 avx512");
    ASSERT_EQ(host.shapes.size(), 1U);
    EXPECT_EQ(host.shapes[0].load, run::Load{run::FftLoad{vectorset::Set::Avx512}});

    TickAfter(1000);
    EXPECT_EQ(host.clocks.back(), c.mode == run::LoadMode::EveryCpu
                                      ? L"Takt 4,12 GHz (Mittel aller CPUs), FFT 1K, L1"
                                      : L"Takt 4,12 GHz, FFT 1K, L1");
    // 25 more seconds make 26, the third step. The ten characters compared are exactly the length
    // and level, so the same check fits both wordings of the clock.
    for (int i = 0; i < 25; ++i) TickAfter(1000);
    EXPECT_EQ(host.clocks.back().substr(host.clocks.back().size() - 10), L"FFT 4K, L2");
    // 26 s and up to 40 more go past the run's one minute; the bound keeps the test from looping
    // for ever if the run never ends.
    for (int i = 0; i < 40 && !host.ended.size(); ++i) TickAfter(1000);
    // The minute is spent on the first core's turn here, so there is a line for that core to check
    // while the other core's turn is still to come. The checks of the whole run's end below do not
    // apply.
    if (c.mode == run::LoadMode::CoreByCore) {
      // Each core's line names what its turn went through.
      ASSERT_FALSE(host.coresEnded.empty());
      EXPECT_NE(host.coresEnded[0].message.find(L"10,0 GFLOP/s je CPU, Längen 1K (L1), 2K und "
                                                L"4K (L2), 8K (L3), 16K, 32K und 64K (RAM), "
                                                L"größter Rundungsfehler 0,007"),
                std::wstring::npos)
          << Utf8(host.coresEnded[0].message);
      continue;
    }
    ASSERT_EQ(host.ended.size(), 1U);
    EXPECT_EQ(host.ended[0].state, L"Beendet");
    // The seven lengths are grouped by level, with the level named once after the last of its
    // group.
    EXPECT_EQ(host.ended[0].message,
              L"FFT-Last: 10,0 GFLOP/s je CPU, Längen 1K (L1), 2K und 4K (L2), 8K (L3), 16K, 32K "
              L"und 64K (RAM), größter Rundungsfehler 0,007.");
  }
}

// Four CPUs in two cores: each core's first-level caches of 48 KB and
// second-level ones of 2 MB, a third level of 32 MB for all.
TEST_F(FftRunTest, EachKernelIsToldItsShareOfTheCachesAsTheKernelsOfItsStageDivideThem) {
  constexpr std::uint64_t K = 1024;
  constexpr std::uint64_t M = K * K;
  // Each entry is level, bytes, group and the mask of the CPUs that share the cache. The masks
  // decide the division: a first-level cache is split between two CPUs at most, the third level
  // among all four.
  host.machine.caches = {{1, 48 * K, 0, 0x3},
                         {1, 48 * K, 0, 0xC},
                         {2, 2 * M, 0, 0x3},
                         {2, 2 * M, 0, 0xC},
                         {3, 32 * M, 0, 0xF}};
  struct Case {
    const char* what;
    run::LoadMode mode;
    bool dual;
    bool around;
    cpucaches::Shares shares;  // the first kernel's
  };
  // A share is the cache's size over the kernels that may use it at once. Every CPU: 48 KB / 2, 2
  // MB / 2 and 32 MB / 4. Two unbound kernels count as sharing a core, the least they can be left
  // with. In the last case one kernel has its core to itself but shares the third level with two
  // neighbours, so 32 MB / 3.
  const Case cases[] = {
      {"one kernel, placed by Windows",
       run::LoadMode::OneOrTwo,
       false,
       false,
       {48 * K, 2 * M, 32 * M}},
      {"two, which Windows may place on one core",
       run::LoadMode::OneOrTwo,
       true,
       false,
       {24 * K, M, 16 * M}},
      {"every CPU", run::LoadMode::EveryCpu, false, false, {24 * K, M, 8 * M}},
      {"a core's first CPU", run::LoadMode::CoreByCore, false, false, {48 * K, 2 * M, 32 * M}},
      {"a core's two CPUs", run::LoadMode::CoreByCore, true, false, {24 * K, M, 16 * M}},
      {"a core's first CPU, the other core's two around it",
       run::LoadMode::CoreByCore,
       false,
       true,
       {48 * K, 2 * M, 32 * M / 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto plan = run::PlanRun(c.mode, c.dual, host.machine, {},
                                   run::FftLoad{vectorset::Set::Avx512}, c.around);
    ASSERT_FALSE(plan.stages.empty());
    EXPECT_EQ(plan.stages[0].kernels[0].cacheShares, c.shares);
    // Neighbours run two to a core, so they halve the first two levels, while the third is still
    // divided by all three kernels.
    for (const auto& neighbour : plan.stages[0].around) {
      EXPECT_EQ(neighbour.cacheShares, (cpucaches::Shares{24 * K, M, 32 * M / 3}));
    }
  }
  // The sieve and the vector load are told nothing.
  EXPECT_EQ(run::PlanRun(run::LoadMode::EveryCpu, false, host.machine, {},
                         run::VectorLoad{vectorset::Set::Avx2})
                .stages[0]
                .kernels[0]
                .cacheShares,
            cpucaches::Shares{});
}

TEST_F(FftRunTest, AFailedCheckEndsTheRunAsRechenfehlerNamingTheCheckTheLengthAndTheValues) {
  struct Case {
    run::FftFault fault;
    std::wstring said;
  };
  using L = fftlevel::Level;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A fault is given as check, length, squaring, error, found, expected, modulus and level. The
  // level picks the closing sentence: caches for L3, memory as a possible cause for the RAM. The
  // error is shown to four places, 0.46875 as 0,4688, and one that is not a number gets words of
  // its own.
  const Case cases[] = {
      {{fftcheck::Check::Rounding, 65536, 12, 0.46875, 0, 0, 0, L::L3},
       L"FFT-Länge 64K (L3), Rundungsfehler 0,4688, höchstens 0,40 erlaubt (Quadrierung 12). Der "
       L"Prozessor hat unter Last falsch gerechnet, mit Daten in seinen Caches."},
      {{fftcheck::Check::Rounding, 1024, 7, nan, 0, 0, 0, L::L1},
       L"FFT-Länge 1K (L1), ein Ergebnis der Rücktransformation war keine endliche Zahl, sondern "
       L"NaN oder unendlich (Quadrierung 7)."},
      {{fftcheck::Check::Sum, 4096, 3, 0.01, 123456, 654321, 7340033, L::L2},
       L"FFT-Länge 4K (L2), die Summenprobe ergab 123456 statt 654321 (modulo 7340033, "
       L"Quadrierung 3)."},
      {{fftcheck::Check::Residue, 262144, 16, 0.02, 0x0123456789ABCDEFULL, 0xC9B936C06B150A66ULL, 0,
        L::Ram},
       L"FFT-Länge 256K (RAM), nach 16 Quadrierungen die Prüfsumme 0x0123456789ABCDEF statt "
       L"0xC9B936C06B150A66. Der Prozessor hat unter Last falsch gerechnet, mit Daten aus dem "
       L"Arbeitsspeicher, der selbst der Grund sein kann."},
      {{fftcheck::Check::Carries, 32768, 5, 0.01, 123, 456, 65537, L::L2},
       L"FFT-Länge 32K (L2), die Überträge änderten den Wert der Zahl (Rest 123 statt 456 modulo "
       L"65537, Quadrierung 5)."},
      {{fftcheck::Check::Kept, 8192, 9, 0, 17, 4, 131071, L::L2},
       L"FFT-Länge 8K (L2), ihre Ziffern änderten sich zwischen zwei Quadrierungen (Rest 17 statt "
       L"4 modulo 131071, Quadrierung 9)."},
      {{fftcheck::Check::Kept, 8192, 9, nan, 0, 4, 131071, L::L2},
       L"FFT-Länge 8K (L2), ihre Ziffern änderten sich zwischen zwei Quadrierungen (eine war "
       L"keine endliche Zahl, Quadrierung 9)."},
  };
  for (const Case& c : cases) {
    host = runtest::FakeHost{};
    SetUp();
    host.mode = run::LoadMode::EveryCpu;
    Squaring(4);
    // This must follow Squaring(4), which would otherwise overwrite it. The progress itself says
    // length 0 and L1, so the length and level in the message can only come from the fault.
    host.progressOf[run::NumberedKernel(2)] = [c](ticks::Tick) {
      run::KernelProgress told;
      told.load = run::FftProgress{0, run::FftLevel::L1, 0, c.fault};
      return told;
    };
    // Kernel 2 ends at 13 s, which the message gives as 00:13 on CPU 1, in core 0. The 14 ticks
    // below go one second past that.
    host.exits[run::NumberedKernel(2)] = {
        13'000, static_cast<std::uint32_t>(kernel::ExitCode::WrongResult)};
    Start();
    for (int i = 0; i < 14; ++i) TickAfter(1000);
    EXPECT_EQ(host.states.back(), L"Rechenfehler");
    ASSERT_EQ(host.errors.size(), 1U);
    // A search backwards from position 0 matches only at the start, so this compares a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(host.errors[0].rfind(L"vorlakf.exe (AVX-512) auf CPU 1 (Kern 0) hat nach 00:13 ein "
                                   L"falsches Ergebnis erhalten: " +
                                       c.said,
                                   0),
              0U)
        << Utf8(host.errors[0]);
  }
}

TEST_F(FftRunTest, AKernelWithoutTheMemoryOfItsLengthsEndsTheRunAsFehlerSayingSo) {
  host.mode = run::LoadMode::EveryCpu;
  Squaring(4);
  // Kernel 3 is CPU 2, the first of core 1. The exit code alone tells the reason: its progress
  // carries no fault, and the state is Fehler and not Rechenfehler.
  host.exits[run::NumberedKernel(3)] = {2'000,
                                        static_cast<std::uint32_t>(kernel::ExitCode::NoMemory)};
  Start();
  for (int i = 0; i < 4; ++i) TickAfter(1000);
  EXPECT_EQ(host.states.back(), L"Fehler");
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.errors[0].rfind(L"vorlakf.exe (AVX-512) auf CPU 2 (Kern 1) bekam den Speicher "
                                 L"für die Daten seiner FFT-Längen nicht",
                                 0),
            0U)
      << Utf8(host.errors[0]);
}

TEST(FftLog, TheLogAndTheRecordNameTheFftLoadWithItsSet) {
  // The last value is the offset from UTC in minutes: 60 is written as +01:00.
  const runlog::LocalTime start{2026, 12, 17, 9, 5, 7, 60};
  runlog::Entry everyCpu{start,      30,  16, true,
                         L"Beendet", L"", {}, run::FftLoad{vectorset::Set::Avx512}};
  EXPECT_EQ(runlog::Line(everyCpu).rfind(
                L"2026-12-17T09:05:07+01:00;30;Alle CPUs, FFT (AVX-512): 0-15;Beendet;", 0),
            0U);
  // Not every CPU this time, so the line names the listed cores, 3 and 5, where the entry above
  // gives its 16 CPUs as the range 0-15.
  runlog::Entry coreByCore{start,      10,  1,      false,
                           L"Beendet", L"", {3, 5}, run::FftLoad{vectorset::Set::Avx2}};
  EXPECT_EQ(runlog::Line(coreByCore)
                .rfind(L"2026-12-17T09:05:07+01:00;10;Kern für Kern, FFT "
                       L"(AVX2): 3, 5;Beendet;",
                       0),
            0U);

  runrecord::Record record;
  record.start = start;
  record.mode = run::LoadMode::EveryCpu;
  record.minutes = 30;
  record.cpus = 16;
  record.load = run::FftLoad{vectorset::Set::Avx512};
  // Written to text and read back, so that the message below is built from what survived the round
  // trip.
  const auto read = runrecord::Parse(runrecord::Text(record));
  EXPECT_EQ(read.load, record.load);
  EXPECT_EQ(runrecord::Message(read).rfind(
                L"Der Lauf vom 17.12.2026 um 09:05 (Alle CPUs, FFT (AVX-512), 16 CPUs, 30 "
                L"Minuten)",
                0),
            0U)
      << Utf8(runrecord::Message(read));
}

TEST(FftOptions, FftChoosesTheFftLoadForTheWayAndMayNameItsSet) {
  using Args = std::vector<std::wstring>;
  const auto parse = [](const Args& args) { return options::Parse(args); };
  const auto parsed = parse({L"/kerne", L"/fft:avx2"});
  const auto& kerne = std::get<options::Options>(parsed);
  EXPECT_EQ(kerne.load, run::Load(run::FftLoad{vectorset::Set::Avx2}));
  EXPECT_TRUE(kerne.coreByCore);
  // Options are taken in either case, and without a set the load stays at its default.
  EXPECT_EQ(std::get<options::Options>(parse({L"/FFT"})).load, run::Load(run::FftLoad{}));
  // Each refusal is matched by a part of its message. The pairs are given in both orders, /fft
  // first and /fft second.
  for (const auto& [args, expected] : std::vector<std::pair<Args, std::wstring>>{
           {{L"/fft:avx"}, L"der Befehlssatz der FFT-Last ist einer von sse2, avx2 und avx512"},
           {{L"/fft:"}, L"braucht hinter dem Doppelpunkt den Befehlssatz"},
           {{L"/fft", L"/vektor"}, L"/fft und /vektor schließen sich aus"},
           {{L"/speicher", L"/fft"}, L"/speicher und /fft schließen sich aus"},
           {{L"/fft", L"/fft"}, L"mehrfach angegeben"}}) {
    const auto refusal = parse(args);
    ASSERT_TRUE(std::holds_alternative<options::Refusal>(refusal)) << Utf8(args[0]);
    EXPECT_NE(std::get<options::Refusal>(refusal).message.find(expected), std::wstring::npos)
        << Utf8(std::get<options::Refusal>(refusal).message);
  }
  vectorset::CpuReadings avx2{};
  avx2.sse2 = avx2.osxsave = avx2.avx = avx2.fma = avx2.avx2 = true;
  avx2.xcr0 = 0x07;
  // Parsing knows nothing of the CPU; whether the set can run is asked separately, and an empty
  // answer means it can.
  const auto fitting = parse({L"/fft:avx2"});
  EXPECT_FALSE(options::CheckFft(std::get<options::Options>(fitting), avx2));
  // Parsing accepts avx512 here too, so the refusal comes from CheckFft alone, which also lists
  // the sets these readings allow.
  const auto tooWide = parse({L"/fft:avx512"});
  const auto refused = options::CheckFft(std::get<options::Options>(tooWide), avx2);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message,
            L"/fft:avx512: Diesen Befehlssatz kann dieser PC nicht ausführen (der Prozessor oder "
            L"Windows). Er kann sse2 und avx2.");
}

}  // namespace
