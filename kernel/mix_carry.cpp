/*
 * Multiplies two random numbers of many 64-bit words, lowest word first, and checks the product by
 * its remainder modulo 2^61 - 1. Work fills the factors and calls Multiply, which splits them once
 * into halves and leaves the three smaller products to Schoolbook; its inner row is the AddMul
 * function chosen for the CPU. Checked then reads the factors and product that Work left in the
 * part's buffers, so it must follow Work with the same word count. Known also compares a digest
 * with the table.
 */
#include "mix_carry.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "mix_part.h"

namespace load::mix::carry {

namespace {

__extension__ using U128 = unsigned __int128;

// r = a + b over n words; the carry out.
std::uint64_t Add(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b, std::size_t n) {
  // The carry is at most 1, as two full words and a carry stay below 2^65. r may be a or b itself,
  // since each word is read before it is written; Multiply adds in place this way.
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const U128 sum = U128{a[i]} + b[i] + carry;
    r[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<std::uint64_t>(sum >> 64);
  }
  return carry;
}

// r = a - b over n words; the borrow out.
std::uint64_t Subtract(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b,
                       std::size_t n) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const U128 difference = U128{a[i]} - b[i] - borrow;
    r[i] = static_cast<std::uint64_t>(difference);
    // A negative difference wraps in 128 bits and sets the whole upper half, so one bit of it is
    // the borrow: 0 - 1 gives 1.
    borrow = static_cast<std::uint64_t>(difference >> 64) & 1;
  }
  return borrow;
}

// Whether a < b, n words each.
bool Less(const std::uint64_t* a, const std::uint64_t* b, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// |a - b| into r, n words; whether a < b.
bool Distance(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b, std::size_t n) {
  // Compared first, so that the smaller is taken from the larger and no borrow is left over.
  const bool below = Less(a, b, n);
  if (below) {
    Subtract(r, b, a, n);
  } else {
    Subtract(r, a, b, n);
  }
  return below;
}

// r[0..n) += c from word 0 on, the carry running through; the carry out.
std::uint64_t AddWord(std::uint64_t* r, std::size_t n, std::uint64_t c) {
  for (std::size_t i = 0; i < n && c != 0; ++i) {
    r[i] += c;
    // A sum that wrapped is smaller than what was added; the loop ends as soon as nothing is
    // carried.
    c = r[i] < c ? 1 : 0;
  }
  return c;
}

// 2^61 is 1 modulo 2^61 - 1, so the bits above 61 are added to those below. The second fold leaves
// at most the modulus plus 1, and the last line brings it below the modulus; the modulus itself
// becomes 0.
std::uint64_t Reduce(U128 x) {
  std::uint64_t r =
      static_cast<std::uint64_t>(x & kResidueModulus) + static_cast<std::uint64_t>(x >> 61);
  r = (r & kResidueModulus) + (r >> 61);
  return r >= kResidueModulus ? r - kResidueModulus : r;
}

}  // namespace

std::uint64_t AddMulPlain(std::uint64_t* r, const std::uint64_t* b, std::size_t n,
                          std::uint64_t a) {
  std::uint64_t carry = 0;
  for (std::size_t j = 0; j < n; ++j) {
    // Cannot overflow: (2^64 - 1)^2 + 2 (2^64 - 1) is exactly 2^128 - 1.
    const U128 t = U128{a} * b[j] + r[j] + carry;
    r[j] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64);
  }
  return carry;
}

void Schoolbook(AddMul addMul, std::span<const std::uint64_t> a, std::span<const std::uint64_t> b,
                std::span<std::uint64_t> r) {
  const std::size_t n = a.size();
  std::fill(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(2 * n), 0);
  // Row i is the first to reach r[i + n], so its carry is stored there, not added. r must not
  // overlap a or b.
  for (std::size_t i = 0; i < n; ++i) r[i + n] = addMul(&r[i], b.data(), n, a[i]);
}

// Karatsuba's method, one level deep: three half-size products instead of four. n must be even, r
// holds 2n words apart from a and b, and scratch needs 3n + 1. In decimal, 12 * 34 has z0 = 2 * 4
// = 8, z2 = 1 * 3 = 3 and z1 = 8 + 3 + (2 - 1)(3 - 4) = 10, so 300 + 100 + 8 = 408.
void Multiply(AddMul addMul, std::span<const std::uint64_t> a, std::span<const std::uint64_t> b,
              std::span<std::uint64_t> r, std::span<std::uint64_t> scratch) {
  const std::size_t n = a.size();
  const std::size_t h = n / 2;
  // z0 = a0 b0 and z2 = a1 b1 in place; |a0 - a1| |b1 - b0| beside them.
  Schoolbook(addMul, a.first(h), b.first(h), r.first(2 * h));
  Schoolbook(addMul, a.subspan(h), b.subspan(h), r.subspan(2 * h, 2 * h));
  std::uint64_t* da = scratch.data();
  std::uint64_t* db = scratch.data() + h;
  const bool aBelow = Distance(da, a.data(), a.data() + h, h);
  const bool bBelow = Distance(db, b.data() + h, b.data(), h);
  std::uint64_t* middle = scratch.data() + 2 * h;
  std::uint64_t* z1 = scratch.data() + 4 * h;
  Schoolbook(addMul, std::span(da, h), std::span(db, h), std::span(middle, 2 * h));
  // z1 = z0 + z2 + (a0 - a1)(b1 - b0): the signs say whether it adds.
  z1[2 * h] = Add(z1, r.data(), r.data() + 2 * h, 2 * h);
  // Equal flags mean both differences have the same sign, or one is zero, so their product is
  // added. The extra top word takes the carries and ends at 0 or 1, as z1 is a0 b1 + a1 b0.
  if (aBelow == bBelow) {
    z1[2 * h] += Add(z1, z1, middle, 2 * h);
  } else {
    z1[2 * h] -= Subtract(z1, z1, middle, 2 * h);
  }
  // r += z1 at word h.
  const std::uint64_t carry = Add(r.data() + h, r.data() + h, z1, 2 * h);
  // No carry can leave the top, because the full product fits in 2n words.
  AddWord(r.data() + 3 * h, h, carry + z1[2 * h]);
}

std::uint64_t Residue(std::span<const std::uint64_t> words) {
  // 2^64 is 8 modulo 2^61 - 1: from the top, r = 8 r + word.
  std::uint64_t r = 0;
  // The words 5, 1 stand for 2^64 + 5: r becomes 1, then 8 * 1 + 5 = 13. No words give 0.
  for (std::size_t i = words.size(); i-- > 0;) r = Reduce(U128{r} * 8 + words[i]);
  return r;
}

std::uint64_t ResidueProduct(std::uint64_t a, std::uint64_t b) { return Reduce(U128{a} * b); }

namespace {

class CarryPart final : public MixPart {
 public:
  // AddMulAdx is taken only where the CPU has both BMI2 and ADX. There is one way in either case,
  // so Known and Round ignore the way's index.
  explicit CarryPart(const Units& units) {
    if (units.cpu.bmi2 && units.cpu.adx) {
      ways_ = {mixway::Way::CarryAdx};
      addMul_ = AddMulAdx;
    } else {
      ways_ = {mixway::Way::CarryPlain};
      addMul_ = AddMulPlain;
    }
    const std::size_t most = std::ranges::max(mix_table::kCarry, {}, &mix_table::Size::size).size;
    a_.resize(most);
    b_.resize(most);
    product_.resize(2 * most);
    // Multiply's two differences, middle product and z1 with its extra word, for the largest size.
    scratch_.resize(3 * most + 1);
  }

  [[nodiscard]] const std::vector<mixway::Way>& Ways() const override { return ways_; }
  [[nodiscard]] int Sizes() const override {
    return static_cast<int>(std::size(mix_table::kCarry));
  }

  std::optional<Fault> Known(int /*way*/, int size, int start, const Tamper* tamper) override {
    const auto& known = mix_table::kCarry[size];
    Rng rng =
        StartRng(Data::Carry, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(start));
    const auto product = Work(known.size, rng, tamper);
    // The remainder is checked before the digest, so a wrong product is told as TwoWays where both
    // would catch it.
    if (const auto fault = Checked(known.size)) return fault;
    const std::uint64_t found = Digest(product);
    if (found != known.answers[start])
      return Fault{Check::Known, known.size, found, known.answers[start]};
    return std::nullopt;
  }

  std::optional<Fault> Round(int /*way*/, Rng& rng, const Tamper* tamper) override {
    const std::uint32_t words = mix_table::kCarry[rng.Below(std::size(mix_table::kCarry))].size;
    Work(words, rng, tamper);
    return Checked(words);
  }

 private:
  // Two numbers of `words` words from `rng`, and their product.
  std::span<const std::uint64_t> Work(std::uint32_t words, Rng& rng, const Tamper* tamper) {
    const std::span a(a_.data(), words);
    const std::span b(b_.data(), words);
    rng.Fill(a);
    rng.Fill(b);
    const std::span product(product_.data(), 2 * std::size_t{words});
    Multiply(addMul_, a, b, product, scratch_);
    if (tamper != nullptr) {
      (*tamper)(std::span(reinterpret_cast<std::uint8_t*>(product.data()), product.size_bytes()));
    }
    return product;
  }

  // The product's value modulo 2^61 - 1 against the product of the factors'.
  std::optional<Fault> Checked(std::uint32_t words) const {
    // A single flipped bit changes the product by a power of two, which 2^61 - 1 never divides, so
    // it always shows.
    const std::uint64_t expected =
        ResidueProduct(Residue(std::span(a_.data(), words)), Residue(std::span(b_.data(), words)));
    const std::uint64_t found = Residue(std::span(product_.data(), 2 * std::size_t{words}));
    if (found != expected) return Fault{Check::TwoWays, words, found, expected};
    return std::nullopt;
  }

  std::vector<mixway::Way> ways_;
  AddMul addMul_ = AddMulPlain;
  std::vector<std::uint64_t> a_, b_, product_, scratch_;
};

}  // namespace

}  // namespace load::mix::carry

namespace load::mix {

std::unique_ptr<MixPart> MakeCarryPart(const Units& units) {
  return std::make_unique<carry::CarryPart>(units);
}

}  // namespace load::mix
