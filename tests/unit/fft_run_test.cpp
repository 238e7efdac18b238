// Runs with the FFT load: vorlakf.exe in each way the vector load has,
// bound as the way binds it, its length beside the clock in the hint panel,
// its GFLOP/s, lengths and worst rounding error at the end and in each
// core's line, a failed check named with its length, the log's field, and
// the command line's /fft.

#include <gtest/gtest.h>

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
  // One group of four CPUs: mask 0x3 makes CPUs 0 and 1 core 0, mask 0xC makes CPUs 2 and 3 core
  // 1. The tests with several cases call this again after assigning a new FakeHost, since that
  // assignment wipes what is set here.
  void SetUp() override {
    host.minutes = 1;
    host.machine.groups = {0xF};
    host.machine.cores = {{0, 0x3}, {0, 0xC}};
    host.fft = vectorset::Set::Avx512;
    host.vector = vectorset::Set::Avx2;  // left over from another entry: no matter
  }

  // The click alone need not start all kernels; the rest come from StartMoreKernels as long as the
  // host's starter is on. Looping here has them all running before the first tick, so a test can
  // count them at once.
  void Start() {
    handlers.btn_startClick();
    while (host.starterOn) handlers.StartMoreKernels();
  }

  // Each kernel at 4,12 GHz, 10 GFLOP/s, through the lengths from 1K up:
  // one more each 10 s, its worst error growing with them.
  void Squaring(std::size_t kernels) {
    // Kernels are numbered from 1, so the map's keys must be too. A test that wants one kernel to
    // tell something else has to replace its entry after this call, or it is overwritten here.
    for (std::size_t n = 1; n <= kernels; ++n) {
      host.progressOf[run::NumberedKernel(n)] = [](ticks::Tick now) {
        run::KernelProgress told;
        told.passes = now;
        told.clockKHz = 4'120'000;
        told.clockReadings = now / 1000;
        // Ticks are milliseconds, so 10'000'000 operations a tick make 10^10 a second, the 10,0
        // GFLOP/s expected below. The widening comes before the multiplication because a minute's
        // total, 6 × 10^11, does not fit 32 bits.
        told.flops = std::uint64_t{now} * 10'000'000;
        // The shift grows by one every 10'000 ms: at 26'000 it is 2, giving 4096 or 4K, and at
        // 60'000 it is 6, giving 65536 or 64K. The error on the next line reaches 0.001 × 7 =
        // 0.007 at the same moment.
        told.fftLength = 1024U << (now / 10'000);
        told.fftWorstError = 0.001 * static_cast<double>(1 + now / 10'000);
        return told;
      };
    }
  }
};

TEST_F(FftRunTest, EachWayStartsVorlakfInItsSetBoundAsTheWaySaysAndTheEndNamesWhatItDid) {
  struct Case {
    run::LoadMode mode;
    bool dual;
    std::vector<int> cpus;  // bound to, in the order started; -1: unbound
  };
  // OneOrTwo with dual leaves both kernels to Windows, EveryCpu binds one to each of the four
  // CPUs, and CoreByCore with dual starts with the two CPUs of core 0 alone.
  const Case cases[] = {
      {run::LoadMode::OneOrTwo, true, {-1, -1}},
      {run::LoadMode::EveryCpu, false, {0, 1, 2, 3}},
      {run::LoadMode::CoreByCore, true, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // A fresh host drops the kernels, shapes and ends recorded by the case before, which would
    // otherwise spoil the size checks. SetUp must follow it, and the case's mode and dual must
    // follow SetUp.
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
      // A kernel started without a CPU has an empty optional here; -1 stands for that, so one list
      // of numbers can describe bound and unbound starts.
      EXPECT_EQ(host.startedAs[i].cpu ? static_cast<int>(host.startedAs[i].cpu->index) : -1,
                c.cpus[i]);
    }
    EXPECT_EQ(run::KernelCommandLine(L"C:\\Calorix III\\vorlakf.exe", 1, vectorset::Set::Avx512),
              L"\"C:\\Calorix III\\vorlakf.exe\" -1 avx512");
    ASSERT_EQ(host.shapes.size(), 1U);
    EXPECT_TRUE(host.shapes[0].fft);
    // SetUp left AVX2 in the host's vector choice, so AVX-512 here shows that the FFT's own set is
    // the one handed on.
    EXPECT_EQ(host.shapes[0].vector, vectorset::Set::Avx512);

    TickAfter(1000);
    EXPECT_EQ(host.clocks.back(), c.mode == run::LoadMode::EveryCpu
                                      ? L"Takt 4,12 GHz (Mittel aller CPUs), FFT 1K"
                                      : L"Takt 4,12 GHz, FFT 1K");
    // With the tick above this makes 26 s, where the kernels tell 1024 << 2 = 4096. The last six
    // characters of the clock's text are exactly "FFT 4K", whatever stands before them.
    for (int i = 0; i < 25; ++i) TickAfter(1000);
    EXPECT_EQ(host.clocks.back().substr(host.clocks.back().size() - 6), L"FFT 4K");
    // Up to 66 s in all, enough for the one minute of the first two ways. Core by core needs a
    // minute for each of two cores, so there the loop runs out with the first core's line written
    // and the run still going.
    for (int i = 0; i < 40 && !host.ended.size(); ++i) TickAfter(1000);
    if (c.mode == run::LoadMode::CoreByCore) {
      // Each core's line names what its turn went through.
      ASSERT_FALSE(host.coresEnded.empty());
      EXPECT_NE(host.coresEnded[0].message.find(
                    L"10,0 GFLOP/s je CPU, Längen 1K bis 64K, größter Rundungsfehler 0,007"),
                std::wstring::npos)
          << Utf8(host.coresEnded[0].message);
      continue;
    }
    ASSERT_EQ(host.ended.size(), 1U);
    EXPECT_EQ(host.ended[0].state, L"Beendet");
    EXPECT_EQ(host.ended[0].message,
              L"FFT-Last: 10,0 GFLOP/s je CPU, Längen 1K bis 64K, größter Rundungsfehler 0,007.");
  }
}

TEST_F(FftRunTest, AFailedCheckEndsTheRunAsRechenfehlerNamingTheCheckTheLengthAndTheValues) {
  struct Case {
    run::FftFault fault;
    std::wstring said;
  };
  // The values are the check, the length, the squaring, the error, then what was found and what
  // was expected. Lengths are shown divided by 1024, so 262144 becomes 256K, and the error 0.46875
  // is rounded to four places, 0,4688.
  const Case cases[] = {
      {{fftcheck::Check::Rounding, 65536, 12, 0.46875, 0, 0},
       L"FFT-Länge 64K, Rundungsfehler 0,4688, höchstens 0,40 erlaubt (Quadrierung 12)."},
      {{fftcheck::Check::Sum, 4096, 3, 0.01, 123456, 654321},
       L"FFT-Länge 4K, die Summenprobe ergab 123456 statt 654321 (modulo 7340033, Quadrierung "
       L"3)."},
      {{fftcheck::Check::Residue, 262144, 16, 0.02, 0x0123456789ABCDEFULL, 0xC9B936C06B150A66ULL},
       L"FFT-Länge 256K, nach 16 Quadrierungen die Prüfsumme 0x0123456789ABCDEF statt "
       L"0xC9B936C06B150A66."},
  };
  for (const Case& c : cases) {
    host = runtest::FakeHost{};
    SetUp();
    host.mode = run::LoadMode::EveryCpu;
    Squaring(4);
    // This replaces the entry Squaring made, so it has to come after it. EveryCpu starts its
    // kernels in CPU order, which puts kernel 2 on CPU 1 of core 0, the place the message must
    // name.
    host.progressOf[run::NumberedKernel(2)] = [c](ticks::Tick) {
      run::KernelProgress told;
      told.fftFault = c.fault;
      return told;
    };
    // The kernel ends at 13'000 ms with the exit code of a wrong result, hence the 00:13 in the
    // message. The 14 ticks below go one second past that, so the run has seen the exit.
    host.exits[run::NumberedKernel(2)] = {
        13'000, static_cast<std::uint32_t>(kernel::ExitCode::WrongResult)};
    Start();
    for (int i = 0; i < 14; ++i) TickAfter(1000);
    EXPECT_EQ(host.states.back(), L"Rechenfehler");
    ASSERT_EQ(host.errors.size(), 1U);
    // rfind with position 0 gives 0 only if the text begins with the expected words, so whatever
    // follows them in the message stays open.
    EXPECT_EQ(host.errors[0].rfind(L"vorlakf.exe (AVX-512) auf CPU 1 (Kern 0) hat nach 00:13 ein "
                                   L"falsches Ergebnis erhalten: " +
                                       c.said,
                                   0),
              0U)
        << Utf8(host.errors[0]);
  }
}

TEST(FftLog, TheLogAndTheRecordNameTheFftLoadWithItsSet) {
  const runlog::LocalTime start{2026, 12, 17, 9, 5, 7, 60};
  runlog::Entry everyCpu{start, 30, 16, true, L"Beendet", L"", {}, vectorset::Set::Avx512};
  everyCpu.fft = true;
  EXPECT_EQ(runlog::Line(everyCpu).rfind(
                L"2026-12-17T09:05:07+01:00;30;Alle CPUs, FFT (AVX-512): 0-15;Beendet;", 0),
            0U);
  // The false marks core by core, so the line lists the cores 3 and 5 instead of a range of CPUs.
  runlog::Entry coreByCore{start, 10, 1, false, L"Beendet", L"", {3, 5}, vectorset::Set::Avx2};
  coreByCore.fft = true;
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
  record.vector = vectorset::Set::Avx512;
  record.fft = true;
  // Written to text and read back, the record must keep the fft flag; the set alone could not tell
  // this load from the vector load, which uses the same field.
  const auto read = runrecord::Parse(runrecord::Text(record));
  EXPECT_TRUE(read.fft);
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
  // A reference into parsed, which is therefore kept in a variable of its own for as long as the
  // options are looked at.
  const auto& kerne = std::get<options::Options>(parsed);
  EXPECT_TRUE(kerne.fft);
  EXPECT_TRUE(kerne.coreByCore);
  EXPECT_EQ(kerne.fftSet, vectorset::Set::Avx2);
  EXPECT_EQ(std::get<options::Options>(parse({L"/FFT"})).fftSet, std::nullopt);
  // Each pair holds the arguments and a part of the refusal expected: a set the FFT has no code
  // for, a colon with nothing behind it, two loads that exclude each other, and a switch given
  // twice.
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
  // Bits 0 to 2 of XCR0 say that Windows saves the x87, SSE and AVX state. AVX-512 needs further
  // bits, so this CPU can run sse2 and avx2 but not avx512.
  avx2.xcr0 = 0x07;
  const auto fitting = parse({L"/fft:avx2"});
  EXPECT_FALSE(options::CheckFft(std::get<options::Options>(fitting), avx2));
  // Parsing accepts avx512 whatever the CPU; CheckFft compares it with the readings, returning
  // nothing when the set fits and a refusal when it does not.
  const auto tooWide = parse({L"/fft:avx512"});
  const auto refused = options::CheckFft(std::get<options::Options>(tooWide), avx2);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message,
            L"/fft:avx512: Diesen Befehlssatz kann dieser PC nicht ausführen (der Prozessor oder "
            L"Windows). Er kann sse2 und avx2.");
}

}  // namespace
