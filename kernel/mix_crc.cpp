/*
 * Computes CRC32C by lookup tables, works out the powers of x that shift and fold a register, and
 * checks one CRC routine against another on the same bytes. The derived tables and constants sit
 * in function-local statics, so the first caller pays for them and later ones share them. The
 * constructor picks pairs of routines by the CPU's features, and a test then names a pair by its
 * index. Both returns a fault when the pair's CRCs differ; Known goes on to compare an agreed CRC
 * with the table's answer.
 */
#include "mix_crc.h"

#include <array>
#include <cstring>
#include <iterator>
#include <vector>

#include "mix_part.h"

namespace load::mix::crc {

namespace {

// CRC32C's polynomial, reflected, and as x^32 + the normal form's bits.
constexpr std::uint32_t kReflected = 0x82F63B78U;
constexpr std::uint64_t kNormal = 0x11EDC6F41ULL;

// Eight tables: the first steps a byte; each next one the byte eight bits
// further on.
struct Tables {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  Tables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // The polynomial comes in when a set bit falls off the low end. Entry 0x80 shifts down to 1
      // in seven steps, and the eighth gives 0x82F63B78.
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ kReflected : c >> 1;
      t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k) {
      // Steps the previous table's entry through one more zero byte, so t[k][i] is byte i after k
      // + 1 byte steps. Table k - 1 must be complete first.
      for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// a times b modulo the polynomial, both reflected (bit 31 is x^0).
std::uint32_t Times(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (int i = 0; i < 32; ++i) {
    if ((a & (0x80000000U >> i)) != 0) product ^= b;
    // Multiplies b by x: in this bit order a right shift raises the power, and a term pushed past
    // x^31 comes back as the remainder of x^32.
    b = (b & 1) != 0 ? (b >> 1) ^ kReflected : b >> 1;
  }
  return product;
}

// x^n modulo the polynomial, reflected.
std::uint32_t Power(std::uint64_t n) {
  std::uint32_t result = 0x80000000U;
  std::uint32_t square = 0x40000000U;  // x
  // Square and multiply, a round for each bit of n: 2048, the bits of one 256-byte stream, takes
  // 12 rounds. With n zero the result stays 1, which is bit 31.
  for (; n != 0; n >>= 1) {
    if ((n & 1) != 0) result = Times(result, square);
    square = Times(square, square);
  }
  return result;
}

// x^e modulo the polynomial in the normal bit order, reflected into 32
// bits and shifted left by one, as the folds take it.
std::uint64_t Constant(unsigned e) {
  std::uint64_t r = 1;
  for (unsigned i = 0; i < e; ++i) {
    r <<= 1;
    // kNormal has bit 32 set, so the XOR clears the overflow as it reduces. For e = 32, r ends as
    // 0x1EDC6F41, is mirrored to 0x82F63B78 and returned as 0x105EC76F0.
    if ((r & (std::uint64_t{1} << 32)) != 0) r ^= kNormal;
  }
  std::uint32_t reflected = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if ((r >> bit & 1) != 0) reflected |= 0x80000000U >> bit;
  }
  return std::uint64_t{reflected} << 1;
}

}  // namespace

std::uint32_t UpdateByte(std::uint32_t crc, const std::uint8_t* data, std::size_t n) {
  const auto& t = TheTables().t[0];
  for (std::size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ t[(crc ^ data[i]) & 0xFF];
  return crc;
}

std::uint32_t UpdateSliced(std::uint32_t crc, const std::uint8_t* data, std::size_t n) {
  const auto& t = TheTables().t;
  for (; n >= 8; data += 8, n -= 8) {
    std::uint32_t low = 0;
    std::memcpy(&low, data, 4);
    // The register reaches over the first four of the eight bytes only. The load counts on
    // little-endian order, with data[0] in the low byte.
    low ^= crc;
    // After its own step data[0] has seven more bytes to pass, hence t[7]; data[7] has none, hence
    // t[0].
    crc = t[7][low & 0xFF] ^ t[6][low >> 8 & 0xFF] ^ t[5][low >> 16 & 0xFF] ^ t[4][low >> 24] ^
          t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
  }
  return UpdateByte(crc, data, n);
}

std::uint32_t Shift(std::uint32_t crc, std::size_t bytes) {
  return Times(crc, Power(8 * std::uint64_t{bytes}));
}

ShiftBy::ShiftBy(std::size_t bytes) {
  const std::uint32_t power = Power(8 * std::uint64_t{bytes});
  for (std::uint32_t j = 0; j < 4; ++j) {
    // The entry is the product for byte value v standing at byte j of the register, so XORing four
    // entries gives the whole register's product.
    for (std::uint32_t v = 0; v < 256; ++v) t_[j][v] = Times(v << (8 * j), power);
  }
}

const ShiftBy& ShiftByStream() {
  static const ShiftBy shift(kStream);
  return shift;
}

const ShiftBy& ShiftByTwoStreams() {
  static const ShiftBy shift(2 * kStream);
  return shift;
}

std::uint32_t CrcSliced(const std::uint8_t* data, std::size_t n) {
  return ~UpdateSliced(~0U, data, n);
}
std::uint32_t CrcByte(const std::uint8_t* data, std::size_t n) { return ~UpdateByte(~0U, data, n); }

// `bits` must be at least 32, or the subtraction wraps. FoldBy(128) gives x^160 and x^96.
Fold FoldBy(unsigned bits) { return {Constant(bits + 32), Constant(bits - 32)}; }

const Folds& TheFolds() {
  // Filled by position, so the order here must follow the members of Folds.
  static const Folds folds{FoldBy(128), FoldBy(256),  FoldBy(384),  FoldBy(512),
                           FoldBy(768), FoldBy(1024), FoldBy(1536), FoldBy(2048)};
  return folds;
}

// The folding routines XOR the all-ones start into the data's first bytes, so the register starts
// from zero here; the final inversion is done here too.
std::uint32_t FinishFold(const std::uint8_t folded[16], const std::uint8_t* tail, std::size_t n) {
  // The fold leaves 16 bytes whose CRC from zero is the data's so far.
  return ~UpdateByte(UpdateByte(0, folded, 16), tail, n);
}

namespace {

constexpr std::size_t kBuffer = 65536;
// Long enough that a round takes each folding routine past its short-input path (under 64, 128 or
// 256 bytes) and gives the CRC32 way five blocks of 768.
constexpr std::size_t kLeast = 4096;

class CrcPart final : public MixPart {
 public:
  explicit CrcPart(const Units& units) {
    const auto& cpu = units.cpu;
    // Both features are needed even for the first pair, since one routine uses each. Either branch
    // adds a pair, so the list is never empty.
    if (cpu.sse42 && cpu.pclmul) {
      Add(mixway::Way::CrcClmul, CrcCrc32, CrcFold128);
      if (cpu.vpclmul && units.Avx2()) {
        Add(mixway::Way::CrcVpclmul256, CrcCrc32, CrcFold256);
      }
      if (cpu.vpclmul && units.Avx512()) {
        Add(mixway::Way::CrcVpclmul512, CrcCrc32, CrcFold512);
      }
    } else {
      Add(mixway::Way::CrcTables, CrcSliced, CrcByte);
    }
    data_.resize(kBuffer);
    Rng fill(0xC3C3'0000'0000'0001ULL);
    for (auto& byte : data_) byte = static_cast<std::uint8_t>(fill.Next());
    known_.resize(kBuffer / 8);
  }

  [[nodiscard]] const std::vector<mixway::Way>& Ways() const override { return names_; }
  [[nodiscard]] int Sizes() const override { return static_cast<int>(std::size(mix_table::kCrc)); }

  std::optional<Fault> Known(int way, int size, int start, const Tamper* tamper) override {
    const auto& known = mix_table::kCrc[size];
    Rng rng =
        StartRng(Data::Crc, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(start));
    // A table size must be a multiple of eight and at most kBuffer: whole words are filled, and
    // the spans are not checked against the buffer.
    const std::span words(known_.data(), known.size / 8);
    rng.Fill(words);
    const std::span bytes(reinterpret_cast<std::uint8_t*>(known_.data()), known.size);
    std::uint32_t found = 0;
    if (auto fault = Both(way, bytes, tamper, found)) return fault;
    if (found != known.answers[start])
      return Fault{Check::Known, known.size, found, known.answers[start]};
    return std::nullopt;
  }

  std::optional<Fault> Round(int way, Rng& rng, const Tamper* tamper) override {
    const std::size_t length = kLeast + rng.Below(kBuffer - kLeast + 1);
    // The bound shrinks as the length grows, so the range ends inside the buffer; a length of
    // 65536 leaves offset 0 alone.
    const std::size_t offset = rng.Below(kBuffer - length + 1);
    std::uint32_t crc = 0;
    return Both(way, std::span(data_.data() + offset, length), tamper, crc);
  }

 private:
  struct Way {
    Crc first;
    Crc second;
  };
  // Keeps names_ and ways_ in step, as one index serves both.
  void Add(mixway::Way name, Crc first, Crc second) {
    names_.push_back(name);
    ways_.push_back({first, second});
  }

  // The CRC both ways, into `crc` the first's.
  std::optional<Fault> Both(int way, std::span<std::uint8_t> bytes, const Tamper* tamper,
                            std::uint32_t& crc) const {
    const Way& both = ways_[static_cast<std::size_t>(way)];
    const std::uint32_t first = both.first(bytes.data(), bytes.size());
    crc = first;
    // Runs between the two CRCs, so a change to the bytes reaches the second alone. In a round the
    // bytes are data_ itself, and the change stays there.
    if (tamper != nullptr) (*tamper)(bytes);
    const std::uint32_t second = both.second(bytes.data(), bytes.size());
    if (first != second) {
      return Fault{Check::TwoWays, static_cast<std::uint32_t>(bytes.size()), second, first};
    }
    return std::nullopt;
  }

  std::vector<mixway::Way> names_;
  std::vector<Way> ways_;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint64_t> known_;
};

}  // namespace

}  // namespace load::mix::crc

namespace load::mix {

std::unique_ptr<MixPart> MakeCrcPart(const Units& units) {
  return std::make_unique<crc::CrcPart>(units);
}

}  // namespace load::mix
