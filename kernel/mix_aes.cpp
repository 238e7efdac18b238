/*
 * Encrypts a buffer in AES-128 counter mode by the chosen way, turns it back and checks the
 * outcome, as one part of the mix. Known runs a fixed start and Round a random one; both draw key
 * and nonce from the random stream and hand over to Work, which expands the key, runs the cipher
 * twice and compares a few blocks with scalar code. Known then holds the cipher text against the
 * table's digest. The scalar ciphers and the key schedule share one set of tables, built on first
 * use. The part owns its three buffers, and Round reuses whatever plain text they hold.
 */
#include "mix_aes.h"

#include <array>
#include <cstring>
#include <iterator>
#include <vector>

#include "mix_part.h"

namespace load::mix::aes {

namespace {

// Doubling in GF(2^8): a bit shifted out at the top is folded back as 0x1B, so 0x57 gives 0xAE,
// but 0x80 gives 0x1B.
std::uint8_t Double(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1B : 0));
}

// Shift-and-add multiplication in GF(2^8), where adding is XOR. Times(2, 0x8D) is 1, so these two
// are each other's inverse.
std::uint8_t Times(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  while (b != 0) {
    if ((b & 1) != 0) product ^= a;
    a = Double(a);
    b = static_cast<std::uint8_t>(b >> 1);
  }
  return product;
}

// The S-box and the four T-tables, worked out from their definition once.
struct Tables {
  std::array<std::uint8_t, 256> sbox{};
  std::array<std::array<std::uint32_t, 256>, 4> t{};

  Tables() {
    for (int x = 0; x < 256; ++x) {
      // 0 has no inverse and keeps 0 here, which makes its S-box entry 0x63.
      std::uint8_t inverse = 0;
      for (int y = 1; y < 256 && x != 0; ++y) {
        if (Times(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) == 1) {
          inverse = static_cast<std::uint8_t>(y);
          break;
        }
      }
      std::uint8_t s = inverse;
      // XORs the inverse with itself rotated left by 1 to 4 bits. For x = 1 the inverse is 1, the
      // sum 0x1F and the entry 0x1F ^ 0x63 = 0x7C.
      for (int shift = 1; shift < 5; ++shift) {
        s ^= static_cast<std::uint8_t>((inverse << shift) | (inverse >> (8 - shift)));
      }
      sbox[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(s ^ 0x63);
    }
    for (int x = 0; x < 256; ++x) {
      const std::uint32_t s = sbox[static_cast<std::size_t>(x)];
      const std::uint32_t s2 = Double(static_cast<std::uint8_t>(s));
      const std::uint32_t s3 = s2 ^ s;
      // Column-mixing of a byte in row 0, little-endian by row: 2 1 1 3;
      // the other rows' tables are its rotations.
      const std::uint32_t t0 = s2 | s << 8 | s << 16 | s3 << 24;
      // Row 0 stands apart because its rotation would shift a 32-bit word by 32, which C++ leaves
      // undefined. For x = 0, row 0 holds 0xA56363C6 and row 1 holds 0x6363C6A5.
      for (int row = 0; row < 4; ++row) {
        t[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)] =
            row == 0 ? t0 : (t0 << (8 * row)) | (t0 >> (32 - 8 * row));
      }
    }
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// Copied with memcpy, so the bytes need no alignment. Row 0 lands in the lowest byte on a
// little-endian machine, as Byte and the T-tables expect.
std::uint32_t Column(const std::uint8_t* bytes, int c) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes + 4 * c, 4);
  return word;
}

std::uint8_t Byte(std::uint32_t word, int row) {
  return static_cast<std::uint8_t>(word >> (8 * row));
}

// The layout must match the vector ways, which put the nonce in the low 64 bits and the counter in
// the high ones.
void CounterBlock(std::uint64_t nonce, std::uint64_t counter, std::uint8_t block[16]) {
  std::memcpy(block, &nonce, 8);
  std::memcpy(block + 8, &counter, 8);
}

}  // namespace

// Each of the 44 words is the word four places back XOR the one before it, and the one before is
// rotated, substituted and given the round constant at every fourth word.
Keys Expand(const std::uint8_t key[16]) {
  const auto& sbox = TheTables().sbox;
  Keys keys{};
  std::uint8_t words[44][4];
  std::memcpy(words, key, 16);
  std::uint8_t rcon = 1;
  for (int i = 4; i < 44; ++i) {
    std::uint8_t word[4];
    std::memcpy(word, words[i - 1], 4);
    if (i % 4 == 0) {
      // Kept aside because word[0] is overwritten before word[3] needs it.
      const std::uint8_t first = word[0];
      word[0] = static_cast<std::uint8_t>(sbox[word[1]] ^ rcon);
      word[1] = sbox[word[2]];
      word[2] = sbox[word[3]];
      word[3] = sbox[first];
      // Ten constants are used: 1, 2, 4 up to 0x80, then 0x1B and 0x36 through the fold in Double.
      rcon = Double(rcon);
    }
    for (int b = 0; b < 4; ++b) words[i][b] = static_cast<std::uint8_t>(word[b] ^ words[i - 4][b]);
  }
  std::memcpy(keys.round, words, sizeof(keys.round));
  return keys;
}

// A T-table lookup does the S-box and the column mixing in one step, and taking row r from column
// c + r does the row shift.
void EncryptTables(const Keys& keys, const std::uint8_t in[16], std::uint8_t out[16]) {
  const auto& tables = TheTables();
  std::uint32_t w[4];
  for (int c = 0; c < 4; ++c) w[c] = Column(in, c) ^ Column(keys.round[0], c);
  for (int r = 1; r < 10; ++r) {
    // Each new column reads all four old ones, so w must stay whole until the round is done.
    std::uint32_t next[4];
    for (int c = 0; c < 4; ++c) {
      next[c] = tables.t[0][Byte(w[c], 0)] ^ tables.t[1][Byte(w[(c + 1) % 4], 1)] ^
                tables.t[2][Byte(w[(c + 2) % 4], 2)] ^ tables.t[3][Byte(w[(c + 3) % 4], 3)] ^
                Column(keys.round[r], c);
    }
    std::memcpy(w, next, sizeof(w));
  }
  // The last round has no column mixing, so it takes plain S-box bytes instead of the T-tables.
  for (int c = 0; c < 4; ++c) {
    std::uint32_t last = 0;
    for (int row = 0; row < 4; ++row) {
      last |= std::uint32_t{tables.sbox[Byte(w[(c + row) % 4], row)]} << (8 * row);
    }
    last ^= Column(keys.round[10], c);
    std::memcpy(out + 4 * c, &last, 4);
  }
}

void EncryptBytes(const Keys& keys, const std::uint8_t in[16], std::uint8_t out[16]) {
  const auto& sbox = TheTables().sbox;
  std::uint8_t state[16];
  for (int b = 0; b < 16; ++b) state[b] = static_cast<std::uint8_t>(in[b] ^ keys.round[0][b]);
  for (int r = 1; r < 11; ++r) {
    std::uint8_t shifted[16];
    for (int c = 0; c < 4; ++c) {
      for (int row = 0; row < 4; ++row)
        shifted[4 * c + row] = sbox[state[4 * ((c + row) % 4) + row]];
    }
    // Round 10 skips the mixing.
    for (int c = 0; c < 4 && r < 10; ++c) {
      const std::uint8_t* a = shifted + 4 * c;
      const std::uint8_t all = static_cast<std::uint8_t>(a[0] ^ a[1] ^ a[2] ^ a[3]);
      std::uint8_t mixed[4];
      for (int row = 0; row < 4; ++row) {
        // Equals 2 a[row] + 3 a[row + 1] + a[row + 2] + a[row + 3] in GF(2^8): a[row] ^ all leaves
        // the other three, and the doubled pair supplies the rest.
        mixed[row] = static_cast<std::uint8_t>(a[row] ^ all ^ Double(a[row] ^ a[(row + 1) % 4]));
      }
      std::memcpy(shifted + 4 * c, mixed, 4);
    }
    for (int b = 0; b < 16; ++b)
      state[b] = static_cast<std::uint8_t>(shifted[b] ^ keys.round[r][b]);
  }
  std::memcpy(out, state, 16);
}

// XOR with the key stream is its own inverse, so the same call encrypts and decrypts. The counter
// wraps at 2^64 without carrying into the nonce, as the 64-bit lane additions of the vector ways
// do.
void CtrTables(const Keys& keys, std::uint64_t nonce, std::uint64_t first, const std::uint8_t* in,
               std::uint8_t* out, std::size_t blocks) {
  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint8_t counter[16];
    std::uint8_t stream[16];
    CounterBlock(nonce, first + i, counter);
    EncryptTables(keys, counter, stream);
    for (std::size_t b = 0; b < 16; ++b)
      out[16 * i + b] = static_cast<std::uint8_t>(in[16 * i + b] ^ stream[b]);
  }
}

namespace {

// A round's buffer: 16 KB, in L1 beside its cipher text and what comes back.
constexpr std::size_t kRoundBlocks = 1024;
// Blocks of each round checked apart from the unit.
constexpr int kSample = 4;

class AesPart final : public MixPart {
 public:
  // ways_ and ctrs_ grow together, so a way's index picks its function. The tables are a way only
  // where the CPU has no AES unit; otherwise they serve as the check.
  explicit AesPart(const Units& units) : ni_(units.cpu.aes) {
    if (units.cpu.aes) Add(mixway::Way::AesNi, CtrNi);
    if (units.cpu.aes && units.cpu.vaes && units.Avx2()) Add(mixway::Way::AesVaes256, CtrVaes256);
    if (units.cpu.aes && units.cpu.vaes && units.Avx512()) Add(mixway::Way::AesVaes512, CtrVaes512);
    if (ways_.empty()) Add(mixway::Way::AesTables, CtrTables);
    plain_.resize(16 * kRoundBlocks);
    cipher_.resize(plain_.size());
    back_.resize(plain_.size());
    Rng fill(0xA5A5'0000'0000'0001ULL);
    for (auto& byte : plain_) byte = static_cast<std::uint8_t>(fill.Next());
  }

  [[nodiscard]] const std::vector<mixway::Way>& Ways() const override { return ways_; }
  [[nodiscard]] int Sizes() const override { return static_cast<int>(std::size(mix_table::kAes)); }

  // The answer depends on size and start but not on the way, so all ways must yield the same
  // cipher text. The order of the draws (key, nonce, plain text) is part of that answer. A size
  // must be whole blocks and fit the 16 KB buffers.
  std::optional<Fault> Known(int way, int size, int start, const Tamper* tamper) override {
    const auto& known = mix_table::kAes[size];
    Rng rng =
        StartRng(Data::Aes, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(start));
    std::uint64_t key[2] = {rng.Next(), rng.Next()};
    const std::uint64_t nonce = rng.Next();
    std::vector<std::uint64_t> words(known.size / 8);
    rng.Fill(words);
    std::memcpy(plain_.data(), words.data(), known.size);
    const std::size_t blocks = known.size / 16;
    // Work's own checks come first, so a fault they find is told as theirs and not as a wrong
    // digest.
    if (auto fault = Work(way, key, nonce, 0, blocks, tamper, rng)) return fault;
    const std::uint64_t found = DigestOfBytes(std::span(cipher_.data(), known.size));
    if (found != known.answers[start]) {
      return Fault{Check::Known, known.size, found, known.answers[start]};
    }
    return std::nullopt;
  }

  std::optional<Fault> Round(int way, Rng& rng, const Tamper* tamper) override {
    std::uint64_t key[2] = {rng.Next(), rng.Next()};
    const std::uint64_t nonce = rng.Next();
    const std::uint64_t first = rng.Next();
    return Work(way, key, nonce, first, kRoundBlocks, tamper, rng);
  }

 private:
  void Add(mixway::Way way, Ctr ctr) {
    ways_.push_back(way);
    ctrs_.push_back(ctr);
  }

  // Encrypts plain_'s first `blocks` blocks, decrypts them again and checks
  // the way back and a sample of blocks apart from the unit.
  std::optional<Fault> Work(int way, const std::uint64_t key[2], std::uint64_t nonce,
                            std::uint64_t first, std::size_t blocks, const Tamper* tamper,
                            Rng& rng) {
    std::uint8_t keyBytes[16];
    std::memcpy(keyBytes, key, 16);
    const Keys keys = Expand(keyBytes);
    const Ctr ctr = ctrs_[static_cast<std::size_t>(way)];
    const std::size_t bytes = 16 * blocks;
    ctr(keys, nonce, first, plain_.data(), cipher_.data(), blocks);
    // Changed between the two passes, so an altered cipher byte comes back as an altered plain
    // byte and the comparison below sees it.
    if (tamper != nullptr) (*tamper)(std::span(cipher_.data(), bytes));
    ctr(keys, nonce, first, cipher_.data(), back_.data(), blocks);
    for (std::size_t at = 0; at < bytes; at += 8) {
      std::uint64_t went = 0;
      std::uint64_t came = 0;
      std::memcpy(&went, plain_.data() + at, 8);
      std::memcpy(&came, back_.data() + at, 8);
      if (went != came)
        return Fault{Check::RoundTrip, static_cast<std::uint32_t>(bytes), came, went};
    }
    // The sample: each block's key stream by scalar code apart from the
    // unit's, and back to its counter through AESDEC.
    std::uint8_t streams[kSample][16];
    std::uint8_t counters[kSample][16];
    for (int s = 0; s < kSample; ++s) {
      const std::size_t block = rng.Below(blocks);
      CounterBlock(nonce, first + block, counters[s]);
      // The check must not be the code under test: where the unit did the work the T-tables check
      // it, and where the T-tables did it, the byte-wise cipher does.
      std::uint8_t expected[16];
      (ni_ ? EncryptTables : EncryptBytes)(keys, counters[s], expected);
      for (std::size_t b = 0; b < 16; ++b) {
        // Cipher text XOR plain text gives back the key stream, which is the encrypted counter
        // block.
        streams[s][b] = static_cast<std::uint8_t>(cipher_[16 * block + b] ^ plain_[16 * block + b]);
      }
      if (std::memcmp(expected, streams[s], 16) != 0) {
        std::uint64_t found = 0;
        std::uint64_t wanted = 0;
        std::memcpy(&found, streams[s], 8);
        std::memcpy(&wanted, expected, 8);
        return Fault{Check::TwoWays, static_cast<std::uint32_t>(bytes), found, wanted};
      }
    }
    // AESDEC exists only with the unit, so this step is left out when the tables did the work.
    if (ni_) {
      std::uint8_t decrypted[kSample][16];
      DecryptNi(keys, &streams[0][0], &decrypted[0][0], kSample);
      if (std::memcmp(decrypted, counters, sizeof(counters)) != 0) {
        std::uint64_t found = 0;
        std::uint64_t wanted = 0;
        std::memcpy(&found, &decrypted[0][8], 8);
        std::memcpy(&wanted, &counters[0][8], 8);
        return Fault{Check::RoundTrip, static_cast<std::uint32_t>(bytes), found, wanted};
      }
    }
    return std::nullopt;
  }

  const bool ni_;
  std::vector<mixway::Way> ways_;
  std::vector<Ctr> ctrs_;
  std::vector<std::uint8_t> plain_, cipher_, back_;
};

}  // namespace

}  // namespace load::mix::aes

namespace load::mix {

std::unique_ptr<MixPart> MakeAesPart(const Units& units) {
  return std::make_unique<aes::AesPart>(units);
}

}  // namespace load::mix
