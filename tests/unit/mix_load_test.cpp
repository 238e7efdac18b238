// The application mix: each part's fixed starts give the answers worked out
// apart from it, in every way this CPU runs and in the plain x86-64 ways; a
// bit turned in a part's data between its work and its check is found; a
// lost carry, a CRC that differs, an AES that errs the same way both ways
// are caught; the order of parts and their slots spread as they should;
// the kernel's arguments and what it tells the launcher.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "KernelChannel.h"
#include "MixWays.h"
#include "VectorSet.h"
#include "mix.h"
#include "mix_aes.h"
#include "mix_carry.h"
#include "mix_crc.h"
#include "mix_lz.h"
#include "mix_part.h"
#include "mix_rotation.h"
#include "mix_sha.h"

namespace {

using load::mix::MakeParts;
using load::mix::MixPart;
using load::mix::Units;
using mixway::Way;

// A plain x86-64 CPU: SSE2 and nothing the mix could use beyond it.
Units PlainUnits() {
  vectorset::CpuReadings cpu;
  cpu.sse2 = true;
  return {vectorset::Set::Sse2, cpu};
}

// Everything this CPU runs.
Units TheseUnits() {
  const auto cpu = vectorset::ReadCpu();
  return {vectorset::WidestMixSet(cpu).value_or(vectorset::Set::Sse2), cpu};
}

struct UnitsCase {
  const char* name;
  Units units;
};

// A way's name for a failure's message (its German letters as '?').
std::string N(Way way) {
  std::string name;
  for (const wchar_t c : mixway::Name(way)) name += c < 128 ? static_cast<char>(c) : '?';
  return name;
}

std::vector<UnitsCase> EveryUnits() {
  return {{"x86-64", PlainUnits()}, {"this CPU", TheseUnits()}};
}

// Turns one bit a little past the middle of what it is given.
load::mix::Tamper TurnBit(int bit) {
  return [bit](std::span<std::uint8_t> data) {
    if (!data.empty())
      data[data.size() / 2 + 1 < data.size() ? data.size() / 2 + 1 : 0] ^=
          static_cast<std::uint8_t>(1u << bit);
  };
}

TEST(MixPartsTest, EveryWayGivesTheTablesAnswerAtEverySizeFromEveryStart) {
  std::set<Way> tested;
  for (const auto& [name, units] : EveryUnits()) {
    SCOPED_TRACE(name);
    auto parts = MakeParts(units);
    ASSERT_EQ(parts.size(), std::size_t{load::mix::kParts});
    for (auto& part : parts) {
      ASSERT_FALSE(part->Ways().empty());
      ASSERT_GT(part->Sizes(), 0);
      for (int way = 0; way < static_cast<int>(part->Ways().size()); ++way) {
        const Way named = part->Ways()[static_cast<std::size_t>(way)];
        tested.insert(named);
        for (int size = 0; size < part->Sizes(); ++size) {
          for (int start = 0; start < load::mix_table::kStarts; ++start) {
            const auto fault = part->Known(way, size, start);
            EXPECT_FALSE(fault) << N(named) << ", size " << size << ", start " << start
                                << ": found " << std::hex << fault->found << ", expected "
                                << fault->expected;
          }
        }
        // And rounds of new data, checked in themselves.
        load::mix::Rng rng(0x1234 + static_cast<std::uint64_t>(way));
        for (int round = 0; round < 3; ++round) {
          EXPECT_FALSE(part->Round(way, rng)) << N(named) << ", round " << round;
        }
      }
    }
  }
  // The plain ways always; every way of a CPU with all the mix uses.
  for (const Way way : {Way::CarryPlain, Way::AesTables, Way::CrcTables, Way::ShaScalar, Way::Lz,
                        Way::GatherScalar, Way::NttScalar}) {
    EXPECT_TRUE(tested.contains(way)) << N(way);
  }
  const auto cpu = vectorset::ReadCpu();
  if (cpu.adx && cpu.bmi2 && cpu.aes && cpu.vaes && cpu.sha && cpu.pclmul && cpu.vpclmul &&
      cpu.avx512bw && cpu.avx512vbmi && cpu.avx512ifma &&
      vectorset::CanRun(cpu, vectorset::Set::Avx512)) {
    EXPECT_EQ(tested.size(), std::size_t{mixway::kWays});
  }
}

TEST(MixPartsTest, ABitTurnedBetweenAPartsWorkAndItsCheckIsFoundInThatPart) {
  for (const auto& [name, units] : EveryUnits()) {
    SCOPED_TRACE(name);
    auto parts = MakeParts(units);
    for (auto& part : parts) {
      for (int way = 0; way < static_cast<int>(part->Ways().size()); ++way) {
        const Way named = part->Ways()[static_cast<std::size_t>(way)];
        for (const int bit : {0, 5, 7}) {
          const auto tamper = TurnBit(bit);
          const auto known = part->Known(way, 0, 1, &tamper);
          EXPECT_TRUE(known) << N(named) << ", bit " << bit << " at a fixed start";
          if (known) {
            EXPECT_NE(known->found, known->expected) << N(named);
          }
          load::mix::Rng rng(99 + static_cast<std::uint64_t>(bit));
          EXPECT_TRUE(part->Round(way, rng, &tamper))
              << N(named) << ", bit " << bit << " in a round";
        }
      }
    }
  }
}

// The carry chains: MULX with ADCX/ADOX gives what MUL/ADC gives, carries
// rippling through every word; a carry lost anywhere shows in the residue.
std::uint64_t (*gWrapped)(std::uint64_t*, const std::uint64_t*, std::size_t,
                          std::uint64_t) = nullptr;
int gCalls = 0;
int gLoseAt = -1;
std::uint64_t LosingCarry(std::uint64_t* r, const std::uint64_t* b, std::size_t n,
                          std::uint64_t a) {
  const std::uint64_t carry = gWrapped(r, b, n, a);
  return gCalls++ == gLoseAt ? carry - 1 : carry;
}

TEST(MixCarryTest, BothWaysAgreeWhereCarriesRunThroughEveryWordAndALostCarryIsCaught) {
  using namespace load::mix::carry;
  const auto cpu = vectorset::ReadCpu();
  constexpr std::size_t n = 64;
  std::vector<std::uint64_t> ones(n, ~std::uint64_t{0});
  std::vector<std::uint64_t> r1(n, ~std::uint64_t{0}), r2 = r1;
  if (cpu.bmi2 && cpu.adx) {
    EXPECT_EQ(AddMulAdx(r1.data(), ones.data(), n, ~std::uint64_t{0}),
              AddMulPlain(r2.data(), ones.data(), n, ~std::uint64_t{0}));
    EXPECT_EQ(r1, r2);
  }
  // (2^64n - 1)^2 by Karatsuba: the product's residue is the residues' product.
  std::vector<std::uint64_t> product(2 * n), scratch(3 * n + 1);
  Multiply(AddMulPlain, ones, ones, product, scratch);
  EXPECT_EQ(Residue(product), ResidueProduct(Residue(ones), Residue(ones)));
  EXPECT_EQ(product[0], 1u);
  EXPECT_EQ(product[2 * n - 1], ~std::uint64_t{0});
  for (const int at : {0, 7, 40}) {
    gWrapped = AddMulPlain;
    gCalls = 0;
    gLoseAt = at;
    Multiply(LosingCarry, ones, ones, product, scratch);
    EXPECT_NE(Residue(product), ResidueProduct(Residue(ones), Residue(ones)))
        << "carry lost in row " << at;
  }
  gLoseAt = -1;
}

// The two CRC ways agree at every length around the folds' edges, and with
// the standard's check value; a byte that differs between them is caught.
TEST(MixCrcTest, EveryWayGivesTheSameCrcAtEveryLengthAndTheStandardsCheckValue) {
  using namespace load::mix::crc;
  const auto cpu = vectorset::ReadCpu();
  std::vector<std::pair<const char*, Crc>> ways = {{"sliced", CrcSliced}, {"bytes", CrcByte}};
  if (cpu.sse42) ways.push_back({"CRC32", CrcCrc32});
  if (cpu.sse42 && cpu.pclmul) ways.push_back({"fold 128", CrcFold128});
  if (cpu.pclmul && cpu.vpclmul && vectorset::CanRun(cpu, vectorset::Set::Avx2)) {
    ways.push_back({"fold 256", CrcFold256});
  }
  if (cpu.pclmul && cpu.vpclmul && vectorset::CanRun(cpu, vectorset::Set::Avx512)) {
    ways.push_back({"fold 512", CrcFold512});
  }
  const std::string check = "123456789";
  std::vector<std::uint8_t> data(5000);
  load::mix::Rng rng(7);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(rng.Next());
  for (const auto& [name, crc] : ways) {
    EXPECT_EQ(crc(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xE3069283u)
        << name;
    for (std::size_t n = 0; n <= 1100; n += (n < 300 ? 1 : 37)) {
      EXPECT_EQ(crc(data.data() + 3, n), CrcByte(data.data() + 3, n))
          << name << ", " << n << " bytes";
    }
    EXPECT_EQ(crc(data.data(), data.size()), CrcByte(data.data(), data.size())) << name;
  }
  // A planted difference: the part's second way sees one byte changed.
  auto part = load::mix::MakeCrcPart(TheseUnits());
  for (int way = 0; way < static_cast<int>(part->Ways().size()); ++way) {
    const auto tamper = TurnBit(3);
    const auto fault = part->Known(way, 1, 0, &tamper);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->check, load::mix::Check::TwoWays)
        << N(part->Ways()[static_cast<std::size_t>(way)]);
  }
}

// AES and SHA-256 as the standards give them, so that the table's answers
// and the ways compared against each other are those algorithms.
TEST(MixStandardsTest, AesAndSha256GiveTheStandardsExamples) {
  using namespace load::mix;
  const std::uint8_t key[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
  const std::uint8_t plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  const std::uint8_t cipher[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                   0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
  const auto keys = aes::Expand(key);
  std::uint8_t out[16];
  aes::EncryptTables(keys, plain, out);
  EXPECT_EQ(0, std::memcmp(out, cipher, 16));
  aes::EncryptBytes(keys, plain, out);
  EXPECT_EQ(0, std::memcmp(out, cipher, 16));

  const std::string abc = "abc";
  std::uint8_t hash[32];
  sha::Hash(sha::BlocksScheduled, reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size(),
            hash);
  const std::uint8_t expected[8] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea};
  EXPECT_EQ(0, std::memcmp(hash, expected, 8));
  if (vectorset::ReadCpu().sha) {
    sha::Hash(sha::BlocksNi, reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size(), hash);
    EXPECT_EQ(0, std::memcmp(hash, expected, 8));
  }
}

// Decompression: every kind of data comes back whole at many lengths, and a
// damaged stream never writes outside its buffer (it is refused or decodes
// to other bytes, which the part's digest finds).
TEST(MixLzTest, EveryKindComesBackWholeAndADamagedStreamStaysInItsBuffer) {
  using namespace load::mix::lz;
  for (std::uint32_t kind = 0; kind < 3; ++kind) {
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{15}, std::size_t{100},
                                    std::size_t{4096}, std::size_t{16384}}) {
      load::mix::Rng rng(kind * 1000 + bytes);
      const auto data = Data(kind, rng, bytes);
      const auto compressed = Compress(data);
      std::vector<std::uint8_t> out(data.size() + kSlack);
      const auto n = Decompress(compressed, std::span(out.data(), data.size()));
      ASSERT_TRUE(n) << kind << ", " << bytes;
      EXPECT_EQ(*n, data.size());
      EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << kind << ", " << bytes;
      if (kind != 0 && bytes >= 4096) {
        EXPECT_LT(compressed.size(), data.size()) << kind;
      }
      // Damage everywhere: the decoder keeps within out.
      for (std::size_t at = 0; at < compressed.size(); at += 1 + compressed.size() / 61) {
        auto damaged = compressed;
        damaged[at] ^= 0x5A;
        std::vector<std::uint8_t> guarded(data.size() + kSlack + 64, 0xEE);
        const auto m = Decompress(damaged, std::span(guarded.data(), data.size()));
        if (m) {
          EXPECT_LE(*m, data.size());
        }
        EXPECT_TRUE(std::all_of(guarded.end() - 64, guarded.end(),
                                [](std::uint8_t b) { return b == 0xEE; }))
            << kind << ", " << bytes << ", damage at " << at;
      }
    }
  }
}

TEST(MixRotationTest,
     NoPartFollowsItselfEveryPartAndWayRunsAndSlotsSpreadFromHalfAMillisecondTo20) {
  load::mix::Rotation rotation(42, {1, 3, 4, 1, 1, 3, 4});
  std::map<std::pair<int, int>, int> seen;
  std::vector<std::uint32_t> slots;
  int last = -1;
  for (int i = 0; i < 20000; ++i) {
    const auto slot = rotation.Next();
    ASSERT_NE(slot.part, last);
    last = slot.part;
    ++seen[{slot.part, slot.way}];
    slots.push_back(slot.microseconds);
    ASSERT_GE(slot.microseconds, load::mix::kShortestSlotUs);
    ASSERT_LE(slot.microseconds, load::mix::kLongestSlotUs);
  }
  EXPECT_EQ(seen.size(), std::size_t{1 + 3 + 4 + 1 + 1 + 3 + 4});
  std::sort(slots.begin(), slots.end());
  // Log-uniform: the median near sqrt(0.5 * 20) ms, a quarter below 1.3 ms.
  EXPECT_NEAR(slots[slots.size() / 2], 3162.0, 250.0);
  EXPECT_NEAR(slots[slots.size() / 4], 1257.0, 150.0);
  // Another seed, another order.
  load::mix::Rotation other(43, {1, 3, 4, 1, 1, 3, 4});
  load::mix::Rotation same(42, {1, 3, 4, 1, 1, 3, 4});
  int differ = 0;
  for (int i = 0; i < 100; ++i) differ += other.Next().part != same.Next().part ? 1 : 0;
  EXPECT_GT(differ, 50);
}

TEST(MixArgumentsTest, MinutesThenASetTheCpuRunsAnythingElseRefused) {
  vectorset::CpuReadings avx2;
  avx2.sse2 = avx2.avx = avx2.avx2 = avx2.fma = avx2.osxsave = true;
  avx2.xcr0 = 0x7;
  struct Case {
    std::vector<std::string> arguments;
    std::optional<vectorset::Set> set;
    kernel::ExitCode refused;
  };
  const Case cases[] = {
      {{"-5"}, vectorset::Set::Avx2, {}},
      {{"-60", "sse2"}, vectorset::Set::Sse2, {}},
      {{"-1", "avx2"}, vectorset::Set::Avx2, {}},
      {{"-1", "avx512"}, std::nullopt, kernel::ExitCode::SetNotSupported},
      {{"-1", "avx"}, std::nullopt, kernel::ExitCode::Refused},
      {{"-1", "fast"}, std::nullopt, kernel::ExitCode::Refused},
      {{"-0"}, std::nullopt, kernel::ExitCode::Refused},
      {{"-x"}, std::nullopt, kernel::ExitCode::Refused},
      {{}, std::nullopt, kernel::ExitCode::Refused},
      {{"-1", "avx2", "avx2"}, std::nullopt, kernel::ExitCode::Refused},
  };
  for (const auto& c : cases) {
    const auto run = load::MixArguments(c.arguments, avx2);
    SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
    if (c.set) {
      ASSERT_TRUE(std::holds_alternative<load::MixRun>(run));
      EXPECT_EQ(std::get<load::MixRun>(run).set, *c.set);
    } else {
      ASSERT_TRUE(std::holds_alternative<kernel::ExitCode>(run));
      EXPECT_EQ(std::get<kernel::ExitCode>(run), c.refused);
    }
  }
}

// The kernel on a clock of its own: each pass one slot, the parts
// switching, what it tells in the channel; a fault told once, its way last.
class ClockedMix : public load::MixLoad {
 public:
  std::uint64_t now = 0;

 protected:
  std::function<std::uint64_t()> Clock() override {
    return [this] { return now += 300; };
  }
  std::uint64_t Seed() override { return 5; }
};

TEST(MixLoadTest, EachPassIsASlotOfAnotherPartAndTheChannelTellsThePartsAndTheSwitches) {
  ClockedMix mix;
  const std::vector<std::string> arguments = {"-1"};
  ASSERT_EQ(std::get<std::int32_t>(mix.Accept(arguments)), 1);
  ASSERT_FALSE(mix.Prepare());
  std::set<Way> ran;
  for (int pass = 0; pass < 200; ++pass) {
    ASSERT_TRUE(mix.Pass()) << "pass " << pass;
    ran.insert(*mix.Now());
  }
  EXPECT_EQ(mix.Switches(), 199u);
  std::uint32_t bits = 0;
  for (const Way way : ran) bits |= 1u << static_cast<unsigned>(way);
  EXPECT_EQ(mix.Ran(), bits);
  std::set<std::wstring> parts;
  for (const Way way : ran) parts.insert(std::wstring(mixway::PartName(way)));
  EXPECT_EQ(parts.size(), std::size_t{load::mix::kParts});

  kernel::Channel channel{};
  mix.Tell(channel);
  EXPECT_EQ(mix.Part(), kernel::ChannelPart::Mix);
  EXPECT_EQ(channel.mix.now, static_cast<std::uint32_t>(*mix.Now()) + 1);
  EXPECT_EQ(channel.mix.ran, bits);
  EXPECT_EQ(channel.mix.switches, 199u);
  EXPECT_EQ(channel.mix.faultWay, 0u);
}

}  // namespace
