// The heavy load: which vector set a PC gets, the values its chains must
// end on, the check of every pass in each set this machine runs, and
// vorlakv.exe's command line.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VectorSet.h"
#include "vector.h"
#include "vector_rounds.h"
#include "vector_table.h"

namespace {

using vectorset::Set;

// A CPU with everything up to `widest`, its registers saved by the system.
vectorset::CpuReadings CpuWith(Set widest) {
  vectorset::CpuReadings cpu;
  cpu.sse2 = true;
  cpu.osxsave = widest >= Set::Avx;
  cpu.avx = widest >= Set::Avx;
  cpu.fma = widest >= Set::Avx2;
  cpu.avx2 = widest >= Set::Avx2;
  cpu.avx512f = widest >= Set::Avx512;
  cpu.xcr0 = widest >= Set::Avx512 ? 0xE7 : widest >= Set::Avx ? 0x07 : 0x03;
  return cpu;
}

TEST(VectorSet, TheWidestSetThatBothTheCpuAndTheSystemCanRunNoWiderThanTheCap) {
  struct Case {
    const char* what;
    vectorset::CpuReadings cpu;
    Set cap;
    std::optional<Set> widest;
  };
  auto noZmmSaved = CpuWith(Set::Avx512);
  noZmmSaved.xcr0 = 0x07;
  auto noFma = CpuWith(Set::Avx512);
  noFma.fma = false;
  noFma.xcr0 = 0x07;
  auto noYmmSaved = CpuWith(Set::Avx512);
  noYmmSaved.xcr0 = 0x03;
  auto noOsxsave = CpuWith(Set::Avx512);
  noOsxsave.osxsave = false;
  auto zmmUpperHalvesOnly = CpuWith(Set::Avx512);
  zmmUpperHalvesOnly.xcr0 = 0x67;  // no ZMM16-31 state
  auto avx512WithoutAvx2 = CpuWith(Set::Avx512);
  avx512WithoutAvx2.avx2 = false;
  const std::vector<Case> cases = {
      {"everything", CpuWith(Set::Avx512), Set::Avx512, Set::Avx512},
      {"everything, capped at AVX2", CpuWith(Set::Avx512), Set::Avx2, Set::Avx2},
      {"everything, capped at AVX", CpuWith(Set::Avx512), Set::Avx, Set::Avx},
      {"everything, capped at SSE2", CpuWith(Set::Avx512), Set::Sse2, Set::Sse2},
      {"AVX-512F, ZMM not saved by the system", noZmmSaved, Set::Avx512, Set::Avx2},
      {"ZMM16-31 not saved", zmmUpperHalvesOnly, Set::Avx512, Set::Avx2},
      {"AVX2 without FMA3", noFma, Set::Avx512, Set::Avx},
      {"AVX-512F without AVX2", avx512WithoutAvx2, Set::Avx512, Set::Avx512},
      {"AVX-512F without AVX2, capped at AVX2", avx512WithoutAvx2, Set::Avx2, Set::Avx},
      {"no YMM saved", noYmmSaved, Set::Avx512, Set::Sse2},
      {"system without XSAVE", noOsxsave, Set::Avx512, Set::Sse2},
      {"AVX2 CPU", CpuWith(Set::Avx2), Set::Avx512, Set::Avx2},
      {"AVX CPU", CpuWith(Set::Avx), Set::Avx512, Set::Avx},
      {"SSE2 CPU", CpuWith(Set::Sse2), Set::Avx512, Set::Sse2},
      {"no SSE2 at all", {}, Set::Avx512, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vectorset::Widest(c.cpu, c.cap), c.widest) << c.what;
  }
  EXPECT_EQ(vectorset::Runnable(noFma), (std::vector<Set>{Set::Sse2, Set::Avx}));
}

TEST(VectorSet, NamesForTheUserAndForCommandLines) {
  for (const Set set : vectorset::kEverySet) {
    const std::string name(vectorset::ArgumentName(set));
    EXPECT_EQ(vectorset::FromArgument(std::string_view(name)), set) << name;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(vectorset::FromArgument(std::string_view(upper)), set) << upper;
  }
  EXPECT_EQ(vectorset::DisplayName(Set::Avx512), L"AVX-512");
  for (const std::string_view wrong : {"", "avx-512", "avx51", "avx2 ", "fma", "sse"}) {
    EXPECT_EQ(vectorset::FromArgument(wrong), std::nullopt) << wrong;
  }
}

// A chain worked out here with the scalar operations of the library.
double Chain(double x, double c, bool fused, bool* normal) {
  for (int step = 0; step < load::table::kSteps; ++step) {
    if (fused) {
      x = std::fma(x, x, c);
    } else {
      const double square = x * x;
      x = square + c;
    }
    *normal = *normal && std::isnormal(x);
  }
  return x;
}

// Whether this C library's fma rounds once, as IEEE 754 says: the case
// below comes out one unit wrong where it rounds twice (mingw-w64's does,
// through an 80-bit intermediate).
bool LibraryFmaIsExact() {
  // Volatile: the compiler would work a constant fma out itself, exactly.
  volatile double x = 0x1.d51e9a33f741p-1;
  volatile double c = -0x1.3989000c3bb3p-1;
  return std::fma(x, x, c) == 0x1.d12e4924e33d6p-3;
}

TEST(VectorTable, EveryChainEndsWhereScalarArithmeticEndsItAndStaysNormal) {
  using namespace load::table;
  if (!LibraryFmaIsExact()) {
    GTEST_SKIP() << "this C library's fma rounds twice; the table is checked where it does not";
  }
  for (int e = 0; e < kElements; ++e) {
    const double c = kConstant[e % kConstants];
    bool normal = true;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Chain(kStart[e], c, true, &normal)), kFusedEnd[e])
        << "fused, element " << e;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Chain(kStart[e], c, false, &normal)), kSeparateEnd[e])
        << "separate, element " << e;
    EXPECT_TRUE(normal) << "element " << e;
  }
  // A wrong bit shows at the end: a chain started off in its 40th bit ends
  // elsewhere, since the chains are chaotic and a difference grows at every
  // step. (A chain that settled into a cycle would let it fade. A
  // difference in the last dozen bits may be rounded away in the next
  // steps, as in any arithmetic: in half of the chains for the very last.)
  for (int e = 0; e < kElements; ++e) {
    const double c = kConstant[e % kConstants];
    const double nudged = kStart[e] * (1.0 + 0x1p-40);
    bool normal = true;
    EXPECT_NE(std::bit_cast<std::uint64_t>(Chain(nudged, c, true, &normal)), kFusedEnd[e]) << e;
    EXPECT_NE(std::bit_cast<std::uint64_t>(Chain(nudged, c, false, &normal)), kSeparateEnd[e]) << e;
  }
  // The two kinds end apart: a set that fused where it must not, or did
  // not where it must, fails its check.
  int differ = 0;
  for (int e = 0; e < kElements; ++e) differ += kFusedEnd[e] != kSeparateEnd[e] ? 1 : 0;
  EXPECT_GT(differ, kElements * 9 / 10);
}

TEST(VectorPass, EverySetThisMachineRunsPassesAndFailsOnAnyFlippedBit) {
  const auto runnable = vectorset::Runnable(vectorset::ReadCpu());
  ASSERT_FALSE(runnable.empty());
  for (const Set set : runnable) {
    SCOPED_TRACE(std::string(vectorset::ArgumentName(set)));
    EXPECT_TRUE(load::CheckedVectorPass(set));
    const int elements = static_cast<int>(load::FlopsPerPass(set) / 2 / load::table::kSteps);
    // The first and the last element of the set, a lane in between; the
    // lowest mantissa bit, an exponent bit and the sign.
    for (const int element : {0, elements / 2 + 1, elements - 1}) {
      for (const int bit : {0, 55, 63}) {
        EXPECT_FALSE(load::CheckedVectorPass(set, load::Flip{element, bit}))
            << "element " << element << ", bit " << bit;
      }
    }
    EXPECT_TRUE(load::CheckedVectorPass(set)) << "after the flips";
  }
}

TEST(VectorArguments, TheMinutesAsTheSieveKernelsTakeThemThenASetThisCpuRuns) {
  using load::VectorRun;
  using Result = std::variant<VectorRun, kernel::ExitCode>;
  const auto refused = Result(kernel::ExitCode::Refused);
  const auto unsupported = Result(kernel::ExitCode::SetNotSupported);
  struct Case {
    std::vector<std::string> arguments;
    vectorset::CpuReadings cpu;
    Result result;
  };
  const auto avx2 = CpuWith(Set::Avx2);
  const std::vector<Case> cases = {
      {{"-5", "avx2"}, avx2, VectorRun{5, Set::Avx2}},
      {{"-60", "sse2"}, avx2, VectorRun{60, Set::Sse2}},
      {{"7", "AVX"}, avx2, VectorRun{7, Set::Avx}},
      {{"-5", "avx512"}, avx2, unsupported},
      {{"-5", "avx2"}, CpuWith(Set::Avx), unsupported},
      {{"-5"}, avx2, refused},
      {{"avx2", "-5"}, avx2, refused},
      {{"-5", "avx2", "x"}, avx2, refused},
      {{"-0", "avx2"}, avx2, refused},
      {{"-5", "fma"}, avx2, refused},
      {{"-5", ""}, avx2, refused},
      {{}, avx2, refused},
  };
  for (const auto& c : cases) {
    const auto result = load::VectorArguments(c.arguments, c.cpu);
    std::string shown;
    for (const auto& argument : c.arguments) shown += "[" + argument + "]";
    ASSERT_EQ(result.index(), c.result.index()) << shown;
    if (const auto* run = std::get_if<VectorRun>(&result)) {
      EXPECT_EQ(run->minutes, std::get<VectorRun>(c.result).minutes) << shown;
      EXPECT_EQ(run->set, std::get<VectorRun>(c.result).set) << shown;
    } else {
      EXPECT_EQ(std::get<kernel::ExitCode>(result), std::get<kernel::ExitCode>(c.result)) << shown;
    }
  }
}

}  // namespace
