// Runs with the application mix: vorlaka.exe in each way, bound as the way
// binds it, the part beside the clock in the hint panel, the parts and the
// switches a second at the end and in each core's line, a wrong result
// named by its part, its instructions and its check, what the channel
// says, the log's and the record's field, and the command line's /mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KernelChannel.h"
#include "KernelExitCode.h"
#include "fake_run_host.h"
#include "kernel_progress.h"
#include "load_run.h"
#include "mix_load.h"
#include "options.h"
#include "run_log.h"
#include "run_record.h"
#include "utf8.h"

namespace {

using mixway::Way;

// Four CPUs, two cores.
class MixRunTest : public runtest::LoadRunTest {
 protected:
  void SetUp() override {
    host.minutes = 1;
    host.machine.groups = {0xF};
    host.machine.cores = {{0, 0x3}, {0, 0xC}};
    host.mix = vectorset::Set::Avx512;
  }

  // Each kernel at 4,12 GHz, a new part each second in turn, 300
  // switches a second, the carry chains and AES in two ways each.
  void Mixing(std::size_t kernels) {
    for (std::size_t n = 1; n <= kernels; ++n) {
      host.progressOf[run::NumberedKernel(n)] = [](ticks::Tick now) {
        constexpr Way kTurns[] = {Way::CarryAdx, Way::AesVaes512, Way::CrcVpclmul512, Way::ShaNi,
                                  Way::Lz,       Way::GatherVbmi, Way::NttIfma,       Way::AesNi};
        run::KernelProgress told;
        told.passes = now / 4;
        told.clockKHz = 4'120'000;
        told.clockReadings = now / 1000;
        run::MixProgress mix;
        const std::size_t turn = now / 1000 % std::size(kTurns);
        mix.now = kTurns[turn];
        // Every way so far, as the kernel keeps them.
        for (std::size_t t = 0; t <= std::min<std::size_t>(now / 1000, std::size(kTurns) - 1);
             ++t) {
          mix.ran |= 1U << static_cast<unsigned>(kTurns[t]);
        }
        mix.switches = std::uint64_t{now} * 3 / 10;
        told.load = mix;
        return told;
      };
    }
  }
};

TEST_F(MixRunTest, EachWayStartsVorlakaInItsSetBoundAsTheWaySaysAndTheEndNamesItsParts) {
  struct Case {
    run::LoadMode mode;
    bool dual;
    std::vector<int> cpus;  // bound to, in the order started; -1: unbound
  };
  const Case cases[] = {
      {run::LoadMode::OneOrTwo, true, {-1, -1}},
      {run::LoadMode::EveryCpu, false, {0, 1, 2, 3}},
      {run::LoadMode::CoreByCore, true, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    host = runtest::FakeHost{};
    SetUp();
    host.mode = c.mode;
    host.dual = c.dual;
    Mixing(4);
    Start();
    ASSERT_EQ(host.startedAs.size(), c.cpus.size());
    for (std::size_t i = 0; i < c.cpus.size(); ++i) {
      EXPECT_EQ(host.startedAs[i].file, L"vorlaka.exe");
      EXPECT_EQ(host.startedAs[i].set, vectorset::Set::Avx512);
      EXPECT_EQ(host.startedAs[i].cpu ? static_cast<int>(host.startedAs[i].cpu->index) : -1,
                c.cpus[i]);
    }
    ASSERT_EQ(host.shapes.size(), 1U);
    EXPECT_EQ(host.shapes[0].load, run::Load{run::MixLoad{vectorset::Set::Avx512}});

    TickAfter(1000);
    EXPECT_EQ(host.clocks.back(), c.mode == run::LoadMode::EveryCpu
                                      ? L"Takt 4,12 GHz (Mittel aller CPUs), AES"
                                      : L"Takt 4,12 GHz, AES");
    TickAfter(1000);
    EXPECT_EQ(host.clocks.back().substr(host.clocks.back().size() - 8), L", CRC32C");
    for (int i = 0; i < 70 && !host.ended.size(); ++i) TickAfter(1000);
    const std::wstring parts =
        L"Übertragsketten, AES, CRC32C, SHA-256, Dekompression, Gather und NTT, 300 Wechsel je "
        L"Sekunde";
    if (c.mode == run::LoadMode::CoreByCore) {
      ASSERT_FALSE(host.coresEnded.empty());
      EXPECT_NE(host.coresEnded[0].message.find(parts), std::wstring::npos)
          << Utf8(host.coresEnded[0].message);
      continue;
    }
    ASSERT_EQ(host.ended.size(), 1U);
    EXPECT_EQ(host.ended[0].state, L"Beendet");
    EXPECT_EQ(host.ended[0].message, L"Anwendungsmix: " + parts + L".");
  }
}

TEST_F(MixRunTest, AWrongResultEndsTheRunAsRechenfehlerNamingThePartItsInstructionsAndTheCheck) {
  struct Case {
    run::MixFault fault;
    std::wstring said;
  };
  const Case cases[] = {
      {{Way::AesVaes512, mixway::Check::TwoWays, 4096, 0x0123456789ABCDEFULL,
        0x0123456789ABCDEEULL},
       L"im Teil „AES (VAES, 512 Bit)“: zwei unabhängige Wege ergaben 0x0123456789ABCDEF und "
       L"0x0123456789ABCDEE (4096 Bytes)."},
      {{Way::CrcClmul, mixway::Check::TwoWays, 5000, 0x30B531A0, 0x30B531A1},
       L"im Teil „CRC32C (CRC32, PCLMULQDQ)“: zwei unabhängige Wege ergaben 0x30B531A0 und "
       L"0x30B531A1 (5000 Bytes)."},
      {{Way::CarryAdx, mixway::Check::Known, 2048, 0xF5C00B9D30C7AF4CULL, 0xF5C00B9D30C7AF4DULL},
       L"im Teil „Übertragsketten (MULX, ADCX, ADOX)“: ein fester Start ergab 0xF5C00B9D30C7AF4C "
       L"statt der vorab berechneten Antwort 0xF5C00B9D30C7AF4D (2048 Wörter je Faktor)."},
      {{Way::NttIfma, mixway::Check::RoundTrip, 4096, 17, 16},
       L"im Teil „NTT (AVX-512 IFMA)“: der Rückweg ergab 0x00000011 statt 0x00000010 (4096 "
       L"Punkte)."},
  };
  for (const Case& c : cases) {
    host = runtest::FakeHost{};
    SetUp();
    host.mode = run::LoadMode::EveryCpu;
    Mixing(4);
    host.progressOf[run::NumberedKernel(2)] = [c](ticks::Tick) {
      run::KernelProgress told;
      told.load = run::MixProgress{c.fault.way, 1, 0, c.fault};
      return told;
    };
    host.exits[run::NumberedKernel(2)] = {
        13'000, static_cast<std::uint32_t>(kernel::ExitCode::WrongResult)};
    Start();
    for (int i = 0; i < 14; ++i) TickAfter(1000);
    EXPECT_EQ(host.states.back(), L"Rechenfehler");
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0].rfind(L"vorlaka.exe (AVX-512) auf CPU 1 (Kern 0) hat nach 00:13 ein "
                                   L"falsches Ergebnis erhalten, " +
                                       c.said + L" Der Prozessor hat unter Last falsch gerechnet",
                                   0),
              0U)
        << Utf8(host.errors[0]);
  }
}

TEST(MixChannel, ItsPartIsReadWithAWrongResultOnlyOnceItsWayIsWrittenAndNothingOutOfRange) {
  kernel::Channel channel{};
  channel.head.attached = 1;
  channel.head.loading = 1;
  channel.head.part = static_cast<std::uint32_t>(kernel::ChannelPart::Mix);
  channel.mix.now = static_cast<std::uint32_t>(Way::ShaNi) + 1;
  channel.mix.ran = 0x5;
  channel.mix.switches = 1234;
  channel.mix.check = static_cast<std::uint32_t>(mixway::Check::RoundTrip);
  channel.mix.size = 16384;
  channel.mix.found = 7;
  channel.mix.expected = 8;
  const auto read = [&] { return std::get<run::MixProgress>(run::ProgressFrom(channel)->load); };
  EXPECT_EQ(read().now, Way::ShaNi);
  EXPECT_EQ(read().ran, 0x5U);
  EXPECT_EQ(read().switches, 1234U);
  EXPECT_FALSE(read().fault) << "its way is written last";
  channel.mix.faultWay = static_cast<std::uint32_t>(Way::Lz) + 1;
  ASSERT_TRUE(read().fault);
  EXPECT_EQ(read().fault->way, Way::Lz);
  EXPECT_EQ(read().fault->check, mixway::Check::RoundTrip);
  EXPECT_EQ(read().fault->found, 7U);
  for (const std::uint32_t wrong : {mixway::kWays + 1, 1000U}) {
    channel.mix.now = wrong;
    channel.mix.faultWay = wrong;
    EXPECT_FALSE(read().now);
    EXPECT_FALSE(read().fault);
  }
  channel.mix.faultWay = 1;
  channel.mix.check = mixway::kChecks;
  EXPECT_FALSE(read().fault);
}

TEST(MixNames, TheListTheLogAndTheRecordNameTheMix) {
  const run::Load mix = run::MixLoad{vectorset::Set::Avx2};
  EXPECT_EQ(run::LoadName(mix), L"Anwendungsmix (AVX2)");
  EXPECT_EQ(run::ListName(mix), L"Anwendungsmix");
  EXPECT_EQ(run::ListName(run::FftLoad{vectorset::Set::Avx2}), L"FFT (AVX2)");
  EXPECT_EQ(run::MixParts(0), L"");
  EXPECT_EQ(run::MixParts(1U << static_cast<unsigned>(Way::NttScalar) |
                          1U << static_cast<unsigned>(Way::AesNi) |
                          1U << static_cast<unsigned>(Way::AesTables)),
            L"AES und NTT");

  const runlog::LocalTime start{2026, 12, 17, 9, 5, 7, 60};
  runlog::Entry coreByCore{start, 10, 1, false, L"Beendet", L"", {3, 5}, mix};
  EXPECT_EQ(runlog::Line(coreByCore)
                .rfind(L"2026-12-17T09:05:07+01:00;10;Kern für Kern, Anwendungsmix (AVX2): 3, "
                       L"5;Beendet;",
                       0),
            0U)
      << Utf8(runlog::Line(coreByCore));
  runrecord::Record record;
  record.start = start;
  record.mode = run::LoadMode::EveryCpu;
  record.minutes = 30;
  record.cpus = 16;
  record.load = mix;
  const auto read = runrecord::Parse(runrecord::Text(record));
  EXPECT_EQ(read.load, record.load);
  EXPECT_EQ(runrecord::Message(read).rfind(
                L"Der Lauf vom 17.12.2026 um 09:05 (Alle CPUs, Anwendungsmix (AVX2), 16 CPUs, 30 "
                L"Minuten)",
                0),
            0U)
      << Utf8(runrecord::Message(read));
}

TEST(MixOptions, MixChoosesTheMixForTheWayMayCapItsSetAndExcludesTheOtherLoads) {
  using Args = std::vector<std::wstring>;
  const auto parse = [](const Args& args) { return options::Parse(args); };
  const auto cores = std::get<options::Options>(parse({L"/kerne", L"/mix:avx2"}));
  EXPECT_EQ(cores.load, run::Load(run::MixLoad{vectorset::Set::Avx2}));
  EXPECT_TRUE(cores.coreByCore);
  EXPECT_EQ(std::get<options::Options>(parse({L"-MIX"})).load, run::Load(run::MixLoad{}));
  for (const auto& [args, expected] : std::vector<std::pair<Args, std::wstring>>{
           {{L"/mix:avx"},
            L"der breiteste Befehlssatz des Anwendungsmixes ist einer von sse2, avx2 und avx512"},
           {{L"/mix:"}, L"braucht hinter dem Doppelpunkt den Befehlssatz"},
           {{L"/mix", L"/vektor"}, L"/mix und /vektor schließen sich aus"},
           {{L"/fft", L"/mix"}, L"/mix und /fft schließen sich aus"},
           {{L"/speicher", L"/mix"}, L"/speicher und /mix schließen sich aus"},
           {{L"/mix", L"/mix:sse2"}, L"mehrfach angegeben"}}) {
    const auto refusal = parse(args);
    ASSERT_TRUE(std::holds_alternative<options::Refusal>(refusal)) << Utf8(args[0]);
    EXPECT_NE(std::get<options::Refusal>(refusal).message.find(expected), std::wstring::npos)
        << Utf8(std::get<options::Refusal>(refusal).message);
  }
  vectorset::CpuReadings avx2{};
  avx2.sse2 = avx2.osxsave = avx2.avx = avx2.fma = avx2.avx2 = true;
  avx2.xcr0 = 0x07;
  EXPECT_FALSE(options::CheckMix(std::get<options::Options>(parse({L"/mix:avx2"})), avx2));
  const auto refused = options::CheckMix(std::get<options::Options>(parse({L"/mix:avx512"})), avx2);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message,
            L"/mix:avx512: Diesen Befehlssatz kann dieser PC nicht ausführen (der Prozessor oder "
            L"Windows). Er kann sse2 und avx2.");
}

}  // namespace
