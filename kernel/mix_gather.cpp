/*
 * Gathers table words by index, eight to a group, permutes each group's bytes and adds the result
 * into eight running sums and XOR folds, then compares two implementations of that work. The two
 * scalar runs share Add and differ in how they find a byte's source: one works it out per byte,
 * the other looks it up in a composed permutation made beforehand. The part pairs vector runs with
 * the scalar one, or the two scalar runs with each other. Known uses fresh data from a fixed start
 * and also checks a digest, while Round draws a permutation and a window over data made once in
 * the constructor.
 */
#include "mix_gather.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "mix_part.h"

namespace load::mix::gather {

namespace {

std::uint32_t Turned(std::uint32_t word, unsigned by) {
  by &= 31;
  // Zero is set apart because a shift of a 32-bit word by 32 is undefined.
  return by == 0 ? word : (word << by) | (word >> (32 - by));
}

// A group's eight words as bytes, permuted by `byte` (out[b] = in[byte(b)]),
// added into the sums by place.
template <typename Byte>
void Add(Sums& out, const std::uint32_t* table, const std::uint32_t* indices, std::size_t g,
         Byte byte) {
  std::uint8_t in[32];
  for (std::size_t j = 0; j < 8; ++j) {
    // The XOR with the word's position makes its contribution depend on where it was gathered:
    // word 3 of group 2 is XORed with 19.
    const std::uint32_t word = table[indices[8 * g + j]] ^ static_cast<std::uint32_t>(8 * g + j);
    std::memcpy(in + 4 * j, &word, 4);
  }
  std::uint8_t permuted[32];
  for (unsigned b = 0; b < 32; ++b) permuted[b] = in[byte(b)];
  for (std::size_t k = 0; k < 8; ++k) {
    std::uint32_t word = 0;
    std::memcpy(&word, permuted + 4 * k, 4);
    // The sum wraps modulo 2^32 and takes no account of the order of groups. The fold's rotation
    // does depend on the group, repeating after 32 of them: group 33 turns by 1.
    out.sums[k] += word;
    out.folds[k] ^= Turned(word, static_cast<unsigned>(g));
  }
}

}  // namespace

std::uint8_t ComposedByte(const Permutation& permutation, unsigned b) {
  // Output byte b is byte `within` of the dword-permuted group's lane; that
  // byte is in dword within / 4 there, which came from dword dwords[...].
  const unsigned within = 16 * (b / 16) + permutation.bytes[b % 16];
  // With b = 17 and bytes[1] = 6, `within` is 22, byte 2 of dword 5; if dwords[5] is 2, the source
  // is byte 10. The byte permutation stays inside a 16-byte lane, while the dword permutation may
  // cross lanes.
  return static_cast<std::uint8_t>(4 * permutation.dwords[within / 4] + within % 4);
}

Sums RunScalar(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
               const Permutation& permutation) {
  Sums out{};
  for (std::size_t g = 0; g < groups; ++g) {
    Add(out, table, indices, g, [&](unsigned b) {
      // The same mapping as ComposedByte, written out here so that RunComposed has something
      // separate to be checked against; a change to the permutation's meaning has to be made in
      // both.
      const unsigned within = 16 * (b / 16) + permutation.bytes[b % 16];
      return 4 * permutation.dwords[within / 4] + within % 4;
    });
  }
  return out;
}

Sums RunComposed(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
                 const Permutation& permutation) {
  std::uint8_t composed[32];
  // Worked out once for all groups, since the permutation does not change within a run.
  for (unsigned b = 0; b < 32; ++b) composed[b] = ComposedByte(permutation, b);
  Sums out{};
  for (std::size_t g = 0; g < groups; ++g) {
    Add(out, table, indices, g, [&](unsigned b) { return composed[b]; });
  }
  return out;
}

namespace {

// A random permutation of `count` by Fisher and Yates, as the table's
// script draws it.
template <typename T>
void Shuffle(Rng& rng, T* order, std::uint32_t count) {
  for (std::uint32_t j = 0; j < count; ++j) order[j] = static_cast<T>(j);
  // Takes count - 1 draws, so 7 for the dwords and 15 for the bytes. `count` must be at least one,
  // or count - 1 wraps. Changing the order of draws changes the data behind the known answers.
  for (std::uint32_t j = count - 1; j > 0; --j) {
    const auto k = static_cast<std::uint32_t>(rng.Below(j + 1));
    const T kept = order[j];
    order[j] = order[k];
    order[k] = kept;
  }
}

// A round's groups: a quarter of the indices.
constexpr std::size_t kRoundGroups = kIndices / 8 / 4;

class GatherPart final : public MixPart {
 public:
  explicit GatherPart(const Units& units) {
    const auto& cpu = units.cpu;
    if (units.Avx2()) Add(mixway::Way::GatherAvx2, RunAvx2, RunScalar);
    if (units.Avx512() && cpu.avx512bw) Add(mixway::Way::GatherAvx512, RunAvx512, RunScalar);
    // Adds to the AVX-512 pair rather than replacing it, so a CPU with VBMI is tested both ways.
    if (units.Avx512() && cpu.avx512bw && cpu.avx512vbmi) {
      Add(mixway::Way::GatherVbmi, RunVbmi, RunScalar);
    }
    // Without a vector way the scalar run becomes the work and the composed one its check, so
    // there is at least one pair.
    if (ways_.empty()) Add(mixway::Way::GatherScalar, RunScalar, RunComposed);
    Rng rng(0x6A6A'0000'0000'0001ULL);
    Fill(rng, table_, indices_);
  }

  [[nodiscard]] const std::vector<mixway::Way>& Ways() const override { return names_; }
  [[nodiscard]] int Sizes() const override {
    return static_cast<int>(std::size(mix_table::kGather));
  }

  std::optional<Fault> Known(int way, int size, int start, const Tamper* tamper) override {
    const auto& known = mix_table::kGather[size];
    Rng rng =
        StartRng(Data::Gather, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(start));
    std::vector<std::uint32_t> table;
    std::vector<std::uint32_t> indices;
    // The draws must stay in this order, table, indices, dwords, then bytes, because the known
    // answers belong to that sequence. The local vectors leave the rounds' data alone.
    Fill(rng, table, indices);
    Permutation permutation{};
    Shuffle(rng, permutation.dwords, 8);
    Shuffle(rng, permutation.bytes, 16);
    Sums sums{};
    // The run covers all kIndices / 8 groups whatever `size` is; the size picks the generator's
    // start and the answers.
    if (auto fault =
            Both(way, table.data(), indices.data(), kIndices / 8, permutation, tamper, sums)) {
      return fault;
    }
    std::uint64_t words[8];
    // Each word holds a sum in its low half and the matching fold in its high half, so the digest
    // covers both.
    for (int k = 0; k < 8; ++k)
      words[k] = std::uint64_t{sums.sums[k]} | std::uint64_t{sums.folds[k]} << 32;
    const std::uint64_t found = Digest(words);
    if (found != known.answers[start])
      return Fault{Check::Known, known.size, found, known.answers[start]};
    return std::nullopt;
  }

  std::optional<Fault> Round(int way, Rng& rng, const Tamper* tamper) override {
    Permutation permutation{};
    Shuffle(rng, permutation.dwords, 8);
    Shuffle(rng, permutation.bytes, 16);
    // The start is a multiple of eight, so a window holds whole groups, and the + 1 lets it reach
    // the very last one. Groups are numbered from zero within the window.
    const std::size_t first = 8 * rng.Below(kIndices / 8 - kRoundGroups + 1);
    Sums sums{};
    return Both(way, table_.data(), indices_.data() + first, kRoundGroups, permutation, tamper,
                sums);
  }

 private:
  struct Way {
    Run work;
    Run check;
  };
  void Add(mixway::Way name, Run work, Run check) {
    names_.push_back(name);
    ways_.push_back({work, check});
  }

  // A table of words and its indices from `rng`, as the table's script
  // draws them.
  static void Fill(Rng& rng, std::vector<std::uint32_t>& table,
                   std::vector<std::uint32_t>& indices) {
    // Each draw gives two table words, so kTable must be even.
    table.resize(kTable);
    for (std::size_t i = 0; i < kTable; i += 2) {
      const std::uint64_t r = rng.Next();
      table[i] = static_cast<std::uint32_t>(r);
      table[i + 1] = static_cast<std::uint32_t>(r >> 32);
    }
    indices.resize(kIndices);
    // A draw gives four 16-bit indices, so kIndices must be a multiple of four and kTable at least
    // 65536 for index 65535 to stay inside the table.
    for (std::size_t i = 0; i < kIndices; i += 4) {
      const std::uint64_t r = rng.Next();
      for (std::size_t k = 0; k < 4; ++k)
        indices[i + k] = static_cast<std::uint32_t>(r >> (16 * k) & 0xFFFF);
    }
  }

  // The run in the way's units, against the same in scalar code.
  std::optional<Fault> Both(int way, const std::uint32_t* table, const std::uint32_t* indices,
                            std::size_t groups, const Permutation& permutation,
                            const Tamper* tamper, Sums& sums) const {
    const Way& both = ways_[static_cast<std::size_t>(way)];
    sums = both.work(table, indices, groups, permutation);
    // Alters the finished sums, not the input, so the check below still works from unchanged data.
    // The caller's `sums` keeps the change.
    if (tamper != nullptr)
      (*tamper)(std::span(reinterpret_cast<std::uint8_t*>(&sums), sizeof(sums)));
    const Sums check = both.check(table, indices, groups, permutation);
    for (int k = 0; k < 8; ++k) {
      const std::uint64_t found = std::uint64_t{sums.sums[k]} | std::uint64_t{sums.folds[k]} << 32;
      const std::uint64_t expected = std::uint64_t{check.sums[k]} | std::uint64_t{check.folds[k]}
                                                                        << 32;
      // Stops at the first lane that differs and reports that lane's sum and fold, with the number
      // of indices run as the size.
      if (found != expected) {
        return Fault{Check::TwoWays, static_cast<std::uint32_t>(8 * groups), found, expected};
      }
    }
    return std::nullopt;
  }

  // Parallel to ways_: a way's index picks its name here and its two runs there.
  std::vector<mixway::Way> names_;
  std::vector<Way> ways_;
  std::vector<std::uint32_t> table_;
  std::vector<std::uint32_t> indices_;
};

}  // namespace

}  // namespace load::mix::gather

namespace load::mix {

std::unique_ptr<MixPart> MakeGatherPart(const Units& units) {
  return std::make_unique<gather::GatherPart>(units);
}

}  // namespace load::mix
