/*
 * Hashes messages with SHA-256 through interchangeable block functions and checks one function's
 * result against another's. Hash does the padding and passes whole blocks to the function it is
 * given, so the scalar and the SHA instruction code share everything but the compression. The two
 * scalar functions also share Rounds and differ in how they supply the schedule words. ShaPart
 * pairs a working function with a checking one: Known adds a comparison with a stored answer,
 * while Round takes messages from a buffer filled once and rechecks one of them.
 */
#include "mix_sha.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "mix_part.h"

namespace load::mix::sha {

// BlocksNi also reads this table, four constants at a time from kRound + 4 * g, so order and
// length matter to both.
const std::uint32_t kRound[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2};

namespace {

constexpr std::uint32_t kStart[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                     0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// n must lie in 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit word.
std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
std::uint32_t Sigma0(std::uint32_t x) { return Rotate(x, 7) ^ Rotate(x, 18) ^ (x >> 3); }
std::uint32_t Sigma1(std::uint32_t x) { return Rotate(x, 17) ^ Rotate(x, 19) ^ (x >> 10); }
std::uint32_t BigSigma0(std::uint32_t x) { return Rotate(x, 2) ^ Rotate(x, 13) ^ Rotate(x, 22); }
std::uint32_t BigSigma1(std::uint32_t x) { return Rotate(x, 6) ^ Rotate(x, 11) ^ Rotate(x, 25); }

// Reads byte by byte, so `at` needs no alignment; Round starts messages at any offset. The casts
// widen before shifting, which keeps a high first byte out of the sign bit of an int. Bytes 61 62
// 63 80 (hex) give 0x61626380.
std::uint32_t BigEndian(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

// The 64 rounds on a block's schedule word by word as `word` gives it.
template <typename Word>
void Rounds(std::uint32_t state[8], Word word) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int t = 0; t < 64; ++t) {
    // `word` is called once per round with t rising from 0; BlocksRolling depends on that, since
    // its callback overwrites the schedule as it goes.
    const std::uint32_t t1 = h + BigSigma1(e) + ((e & f) ^ (~e & g)) + kRound[t] + word(t);
    const std::uint32_t t2 = BigSigma0(a) + ((a & b) ^ (a & c) ^ (b & c));
    // Shifted from h down so that each variable is read before it is overwritten: e needs the old
    // d, and a comes last because t1 and t2 already hold what it needs.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The rounds worked on copies, so `state` still holds the values from before the block, which
  // SHA-256 adds back modulo 2^32.
  state[0] += a, state[1] += b, state[2] += c, state[3] += d;
  state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

}  // namespace

void BlocksScheduled(std::uint32_t state[8], const std::uint8_t* data, std::size_t blocks) {
  for (std::size_t block = 0; block < blocks; ++block, data += 64) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) w[t] = BigEndian(data + 4 * t);
    for (int t = 16; t < 64; ++t)
      w[t] = Sigma1(w[t - 2]) + w[t - 7] + Sigma0(w[t - 15]) + w[t - 16];
    Rounds(state, [&w](int t) { return w[t]; });
  }
}

// Keeps just the last 16 schedule words. At t = 16 the slot w[0] still holds word 0, the one 16
// back, so += adds the other three terms from w[14], w[9] and w[1] and leaves word 16 in its
// place.
void BlocksRolling(std::uint32_t state[8], const std::uint8_t* data, std::size_t blocks) {
  for (std::size_t block = 0; block < blocks; ++block, data += 64) {
    std::uint32_t w[16];
    Rounds(state, [&w, data](int t) {
      if (t < 16) return w[t] = BigEndian(data + 4 * t);
      const int i = t & 15;
      return w[i] += Sigma1(w[(t - 2) & 15]) + w[(t - 7) & 15] + Sigma0(w[(t - 15) & 15]);
    });
  }
}

void Hash(Blocks blocks, const std::uint8_t* data, std::size_t n, std::uint8_t hash[32]) {
  std::uint32_t state[8];
  std::memcpy(state, kStart, sizeof(state));
  // For n below 64 this passes zero blocks and leaves the start state as it is.
  blocks(state, data, n / 64);
  // The rest, the bit 1, zeros and the length in bits, in one or two blocks.
  std::uint8_t last[128] = {};
  const std::size_t rest = n % 64;
  std::memcpy(last, data + n - rest, rest);
  last[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 bytes after the rest: 55 + 9 fills one block
  // exactly, while a rest of 56 needs a second.
  const std::size_t lastBlocks = rest < 56 ? 1 : 2;
  const std::uint64_t bits = 8 * std::uint64_t{n};
  // Writes the length big-endian, backwards from the end of the final block. For n = 3, bits is 24
  // and last[63] becomes 0x18.
  for (std::size_t i = 0; i < 8; ++i)
    last[64 * lastBlocks - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  blocks(state, last, lastBlocks);
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 4; ++b)
      hash[4 * i + b] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * b));
  }
}

namespace {

constexpr std::size_t kBuffer = 16384;
constexpr int kMessages = 8;
constexpr std::size_t kShortest = 512;
constexpr std::size_t kLongest = 2048;

class ShaPart final : public MixPart {
 public:
  explicit ShaPart(const Units& units) {
    // Either branch adds a single way, so 0 is the one valid `way` index. The CPU test also keeps
    // BlocksNi from running where its instructions are absent.
    if (units.cpu.sha) {
      Add(mixway::Way::ShaNi, BlocksNi, BlocksScheduled);
    } else {
      Add(mixway::Way::ShaScalar, BlocksScheduled, BlocksRolling);
    }
    data_.resize(kBuffer);
    // A fixed seed gives each instance the same buffer; Round varies only which stretches of it
    // are hashed.
    Rng fill(0x5A5A'0000'0000'0001ULL);
    for (auto& byte : data_) byte = static_cast<std::uint8_t>(fill.Next());
    known_.resize(kBuffer / 8);
  }

  [[nodiscard]] const std::vector<mixway::Way>& Ways() const override { return names_; }
  [[nodiscard]] int Sizes() const override { return static_cast<int>(std::size(mix_table::kSha)); }

  std::optional<Fault> Known(int way, int size, int start, const Tamper* tamper) override {
    const auto& known = mix_table::kSha[size];
    Rng rng =
        StartRng(Data::Sha, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(start));
    // known_ holds 2048 words, so a table size may be at most 16384 bytes, and must be a multiple
    // of 8 for the whole message to be fresh.
    rng.Fill(std::span(known_.data(), known.size / 8));
    const std::span message(reinterpret_cast<std::uint8_t*>(known_.data()), known.size);
    std::uint8_t hash[32];
    Hash(ways_[static_cast<std::size_t>(way)].work, message.data(), message.size(), hash);
    // The second hash runs before the table comparison, so a disagreement between the ways is
    // reported as TwoWays even if the table would differ too.
    if (auto fault = Again(way, message, hash, tamper)) return fault;
    const std::uint64_t found = DigestOfBytes(hash);
    if (found != known.answers[start])
      return Fault{Check::Known, known.size, found, known.answers[start]};
    return std::nullopt;
  }

  std::optional<Fault> Round(int way, Rng& rng, const Tamper* tamper) override {
    const Blocks work = ways_[static_cast<std::size_t>(way)].work;
    // All eight messages are hashed by `work`, but only this one is hashed again.
    const int sample = static_cast<int>(rng.Below(kMessages));
    std::optional<Fault> fault;
    for (int m = 0; m < kMessages; ++m) {
      const std::size_t length = kShortest + rng.Below(kLongest - kShortest + 1);
      // The + 1 lets a message end exactly at the buffer's end: length 2048 allows offsets 0 to
      // 14336.
      const std::size_t offset = rng.Below(kBuffer - length + 1);
      const std::span message(data_.data() + offset, length);
      std::uint8_t hash[32];
      Hash(work, message.data(), message.size(), hash);
      if (m == sample) fault = Again(way, message, hash, tamper);
    }
    return fault;
  }

 private:
  struct Way {
    Blocks work;
    Blocks again;
  };
  // Both vectors grow together, so an index into Ways() also selects the matching pair of
  // functions.
  void Add(mixway::Way name, Blocks work, Blocks again) {
    names_.push_back(name);
    ways_.push_back({work, again});
  }

  // The message hashed again the other way, against `hash`.
  std::optional<Fault> Again(int way, std::span<std::uint8_t> message, const std::uint8_t hash[32],
                             const Tamper* tamper) const {
    // Runs after the first hash and before the second, so a changed bit reaches only the second.
    // In Round the span lies in data_, where a change stays for later rounds.
    if (tamper != nullptr) (*tamper)(message);
    std::uint8_t again[32];
    Hash(ways_[static_cast<std::size_t>(way)].again, message.data(), message.size(), again);
    if (std::memcmp(hash, again, 32) == 0) return std::nullopt;
    std::uint64_t found = 0;
    std::uint64_t expected = 0;
    // The comparison covers all 32 bytes; the fault carries the first 8 of each hash, in memory
    // order.
    std::memcpy(&found, hash, 8);
    std::memcpy(&expected, again, 8);
    return Fault{Check::TwoWays, static_cast<std::uint32_t>(message.size()), found, expected};
  }

  std::vector<mixway::Way> names_;
  std::vector<Way> ways_;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint64_t> known_;
};

}  // namespace

}  // namespace load::mix::sha

namespace load::mix {

std::unique_ptr<MixPart> MakeShaPart(const Units& units) {
  return std::make_unique<sha::ShaPart>(units);
}

}  // namespace load::mix
