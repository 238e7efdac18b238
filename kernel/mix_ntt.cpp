/*
 * Transforms blocks of residues forward and back, and checks the result against known digests and
 * against the input. The scalar stages are templates over the word and the field, used for both
 * the 32-bit prime and the wide one. Each field's constants are built on first use and then
 * shared, read-only, by all transforms. NttPart picks the ways the processor allows, and its Known
 * and Round both run through Transformed. Values stay plain residues below p; only the twiddles
 * and scales carry the factor R, which each Times divides out again.
 */
#include "mix_ntt.h"

#include <cstring>
#include <iterator>

#include "mix_part.h"

namespace load::mix::ntt {

namespace {

// A product of two residues of the wide prime needs up to 100 bits. `__extension__` keeps pedantic
// builds from warning about the type.
__extension__ using U128 = unsigned __int128;

// Squares the base once for each bit of the exponent and multiplies it in where the bit is set:
// exponent 5, binary 101, takes base^1 and base^4. Exponent 0 gives 1.
std::uint64_t PowerMod(std::uint64_t base, std::uint64_t exponent, std::uint64_t p) {
  std::uint64_t result = 1;
  base %= p;
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1) != 0) result = static_cast<std::uint64_t>(U128{result} * base % p);
    base = static_cast<std::uint64_t>(U128{base} * base % p);
  }
  return result;
}

// -1/p modulo 2^bits by Newton's steps.
std::uint64_t NegativeInverse(std::uint64_t p, int bits) {
  std::uint64_t inverse = p;  // right to 3 bits for an odd p
  // Each step doubles the number of right low bits: 6, 12, 24, 48, 96, so six steps are enough for
  // any width up to 64. The arithmetic wraps modulo 2^64 by intent.
  for (int i = 0; i < 6; ++i) inverse *= 2 - p * inverse;
  // 64 is handled apart because shifting a 64-bit word by 64 is undefined.
  const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  return (0 - inverse) & mask;
}

// The twiddles of every stage, each times R, and 1/2^k times R.
template <typename Word>
void Twiddles(std::uint64_t p, std::uint64_t root, int rBits, std::vector<Word>& forward,
              std::vector<Word>& inverse, std::vector<Word>& scale) {
  const auto montgomery = [&](std::uint64_t x) {
    return static_cast<Word>((U128{x} << rBits) % p);
  };
  forward.assign(kLongest, 0);
  inverse.assign(kLongest, 0);
  // Stage `half` fills entries half to 2 half - 1, so all stages fit one table of kLongest: half 1
  // takes entry 1, half 2 takes entries 2 and 3. Entry 0 stays unused.
  for (std::size_t half = 1; half < kLongest; half *= 2) {
    // A root of order 2 half, provided that `root` generates the whole group modulo p and 2 half
    // divides p - 1. Its inverse is its power p - 2, by Fermat's theorem.
    const std::uint64_t w = PowerMod(root, (p - 1) / (2 * half), p);
    const std::uint64_t back = PowerMod(w, p - 2, p);
    std::uint64_t x = 1;
    std::uint64_t y = 1;
    for (std::size_t j = 0; j < half; ++j) {
      forward[half + j] = montgomery(x);
      inverse[half + j] = montgomery(y);
      x = static_cast<std::uint64_t>(U128{x} * w % p);
      y = static_cast<std::uint64_t>(U128{y} * back % p);
    }
  }
  // Entry k belongs to n = 2^k, so 4096 is entry 12. The entries are appended, so `scale` must
  // come in empty.
  for (std::uint64_t n = 1; n <= kLongest; n *= 2)
    scale.push_back(montgomery(PowerMod(n, p - 2, p)));
}

int Log2(std::size_t n) {
  int k = 0;
  while ((std::size_t{1} << k) < n) ++k;
  return k;
}

// a b / R modulo p, a and b below p.
std::uint32_t Times(std::uint32_t a, std::uint32_t b, const Field32& f) {
  // m is chosen so that t + m p is divisible by 2^32, and the shift loses nothing. With a and b
  // below p the result is below 2p, so one subtraction brings it below p. The sum fits 64 bits as
  // long as p is below 2^31.
  const std::uint64_t t = std::uint64_t{a} * b;
  const std::uint32_t m = static_cast<std::uint32_t>(t) * f.negInverse;
  const auto u = static_cast<std::uint32_t>((t + std::uint64_t{m} * f.p) >> 32);
  return u >= f.p ? u - f.p : u;
}

std::uint64_t Times(std::uint64_t a, std::uint64_t b, const Field52& f) {
  constexpr std::uint64_t kMask = (std::uint64_t{1} << 52) - 1;
  const U128 t = U128{a} * b;
  // Only the low 52 bits count, so the overflow of this 64-bit product does no harm.
  const std::uint64_t m = (static_cast<std::uint64_t>(t) & kMask) * f.negInverse & kMask;
  const auto u = static_cast<std::uint64_t>((t + U128{m} * f.p) >> 52);
  return u >= f.p ? u - f.p : u;
}

template <typename Word>
Word Add(Word a, Word b, Word p) {
  // The sum must not wrap, so 2p has to fit the word: 2 x 998244353 is 1996488706, below 2^32.
  const Word s = a + b;
  return s >= p ? s - p : s;
}

template <typename Word>
Word Subtract(Word a, Word b, Word p) {
  return a >= b ? a - b : a + p - b;
}

// Runs from the widest butterflies to the closest, multiplying after the subtraction. `below`
// skips the wide stages: with n = 16 and below = 4, only halves 2 and 1 run. A caller doing the
// wide stages itself must therefore do them before this.
template <typename Word, typename Field>
void Forward(Word* a, std::size_t n, const Field& f, std::size_t below) {
  for (std::size_t half = n / 2; half >= 1; half /= 2) {
    if (half >= below) continue;
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; ++j) {
        const Word u = a[i + j];
        const Word v = a[i + j + half];
        a[i + j] = Add(u, v, static_cast<Word>(f.p));
        a[i + j + half] = Times(Subtract(u, v, static_cast<Word>(f.p)), f.forward[half + j], f);
      }
    }
  }
}

// Undoes Forward's stages in reverse order, multiplying before the add and subtract. From u + v
// and (u - v) w each butterfly gives back 2u and 2v, so all stages together leave a factor of n.
// Here the close stages come first, so a caller's wide ones must follow.
template <typename Word, typename Field>
void Inverse(Word* a, std::size_t n, const Field& f, std::size_t below) {
  for (std::size_t half = 1; half < n && half < below; half *= 2) {
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; ++j) {
        const Word u = a[i + j];
        const Word v = Times(a[i + j + half], f.inverse[half + j], f);
        a[i + j] = Add(u, v, static_cast<Word>(f.p));
        a[i + j + half] = Subtract(u, v, static_cast<Word>(f.p));
      }
    }
  }
}

}  // namespace

const Field32& TheField32() {
  // A function's static is initialised once, even when several threads arrive together, so the
  // reference can be shared and stays valid until the program ends.
  static const Field32 field = [] {
    Field32 f;
    f.p = mix_table::kNttPrime;
    f.negInverse = static_cast<std::uint32_t>(NegativeInverse(f.p, 32));
    Twiddles(f.p, mix_table::kNttRoot, 32, f.forward, f.inverse, f.scale);
    return f;
  }();
  return field;
}

const Field52& TheField52() {
  static const Field52 field = [] {
    Field52 f;
    f.p = mix_table::kNttWidePrime;
    f.negInverse = NegativeInverse(f.p, 52);
    Twiddles(f.p, mix_table::kNttWideRoot, 52, f.forward, f.inverse, f.scale);
    return f;
  }();
  return field;
}

// The templates are local to this file; these four plain functions let the vector ways call them.
void ForwardStagesBelow(std::uint32_t* a, std::size_t n, const Field32& field, std::size_t below) {
  Forward(a, n, field, below);
}
void InverseStagesBelow(std::uint32_t* a, std::size_t n, const Field32& field, std::size_t below) {
  Inverse(a, n, field, below);
}
void ForwardWideStagesBelow(std::uint64_t* a, std::size_t n, const Field52& field,
                            std::size_t below) {
  Forward(a, n, field, below);
}
void InverseWideStagesBelow(std::uint64_t* a, std::size_t n, const Field52& field,
                            std::size_t below) {
  Inverse(a, n, field, below);
}

void ForwardScalar(std::uint32_t* a, std::size_t n, const Field32& field) {
  // The widest stage is n / 2, so a limit of n lets every stage run.
  Forward(a, n, field, n);
}

void InverseScalar(std::uint32_t* a, std::size_t n, const Field32& field) {
  Inverse(a, n, field, n);
  // The scale is 1/n times R, and Times divides by R, so one pass removes the factor n and leaves
  // plain residues.
  const std::uint32_t scale = field.scale[static_cast<std::size_t>(Log2(n))];
  for (std::size_t i = 0; i < n; ++i) a[i] = Times(a[i], scale, field);
}

void ForwardWideScalar(std::uint64_t* a, std::size_t n, const Field52& field) {
  Forward(a, n, field, n);
}

void InverseWideScalar(std::uint64_t* a, std::size_t n, const Field52& field) {
  Inverse(a, n, field, n);
  const std::uint64_t scale = field.scale[static_cast<std::size_t>(Log2(n))];
  for (std::size_t i = 0; i < n; ++i) a[i] = Times(a[i], scale, field);
}

// Goes through the same butterflies as Forward, so it gives the same values in the same order, but
// builds each twiddle as it goes, starting again from 1 in every block.
void ForwardPlain(std::uint32_t* a, std::size_t n, std::uint32_t p, std::uint32_t root) {
  for (std::size_t half = n / 2; half >= 1; half /= 2) {
    const std::uint64_t w = PowerMod(root, (p - 1) / (2 * half), p);
    for (std::size_t i = 0; i < n; i += 2 * half) {
      std::uint64_t x = 1;
      for (std::size_t j = 0; j < half; ++j) {
        const std::uint32_t u = a[i + j];
        const std::uint32_t v = a[i + j + half];
        a[i + j] = Add(u, v, p);
        a[i + j + half] = static_cast<std::uint32_t>(std::uint64_t{Subtract(u, v, p)} * x % p);
        x = x * w % p;
      }
    }
  }
}

namespace {

// names_ and ways_ run in parallel: a way's number is its index in both, so they must grow
// together.
class NttPart final : public MixPart {
 public:
  explicit NttPart(const Units& units) {
    if (units.Avx2()) Add(mixway::Way::NttAvx2, ForwardAvx2, InverseAvx2);
    if (units.Avx512()) Add(mixway::Way::NttAvx512, ForwardAvx512, InverseAvx512);
    // Scalar code is only the fallback, taken when neither vector way was added. The test has to
    // come after both.
    if (ways_.empty()) Add(mixway::Way::NttScalar, ForwardScalar, InverseScalar);
    if (units.Avx512() && units.cpu.avx512ifma) {
      names_.push_back(mixway::Way::NttIfma);
      // The null 32-bit pointers mark a wide way; Known and Work tell the two kinds apart by them.
      ways_.push_back({nullptr, nullptr, ForwardIfma, InverseIfma});
    }
    values_.resize(kLongest);
    kept_.resize(kLongest);
    wide_.resize(kLongest);
    wideKept_.resize(kLongest);
  }

  [[nodiscard]] const std::vector<mixway::Way>& Ways() const override { return names_; }
  [[nodiscard]] int Sizes() const override { return static_cast<int>(std::size(mix_table::kNtt)); }

  std::optional<Fault> Known(int way, int size, int start, const Tamper* tamper) override {
    const Way& it = ways_[static_cast<std::size_t>(way)];
    const bool wide = it.forward == nullptr;
    const auto& known = (wide ? mix_table::kNttWide : mix_table::kNtt)[size];
    // The start must give the same values for each way of one width, since they all answer to the
    // same digest.
    Rng rng = StartRng(wide ? Data::NttWide : Data::Ntt, static_cast<std::uint32_t>(size),
                       static_cast<std::uint32_t>(start));
    std::uint64_t found = 0;
    // Work fills `found` before it transforms back, but a failed round trip is returned first and
    // the digest is then not compared.
    if (auto fault = Work(it, known.size, rng, tamper, &found)) return fault;
    if (found != known.answers[start])
      return Fault{Check::Known, known.size, found, known.answers[start]};
    return std::nullopt;
  }

  std::optional<Fault> Round(int way, Rng& rng, const Tamper* tamper) override {
    const std::uint32_t n = mix_table::kNtt[rng.Below(std::size(mix_table::kNtt))].size;
    return Work(ways_[static_cast<std::size_t>(way)], n, rng, tamper, nullptr);
  }

 private:
  struct Way {
    Transform32 forward;
    Transform32 inverse;
    Transform52 forwardWide;
    Transform52 inverseWide;
  };
  void Add(mixway::Way name, Transform32 forward, Transform32 inverse) {
    names_.push_back(name);
    ways_.push_back({forward, inverse, nullptr, nullptr});
  }

  // n values from `rng` below the prime, transformed forward (their digest
  // into `digest`, where asked) and back, against what went in.
  std::optional<Fault> Work(const Way& way, std::uint32_t n, Rng& rng, const Tamper* tamper,
                            std::uint64_t* digest) {
    if (way.forward != nullptr)
      return Transformed(way.forward, way.inverse, TheField32(), values_, kept_, n, rng, tamper,
                         digest);
    return Transformed(way.forwardWide, way.inverseWide, TheField52(), wide_, wideKept_, n, rng,
                       tamper, digest);
  }

  template <typename Word, typename Field, typename Transform>
  static std::optional<Fault> Transformed(Transform forward, Transform inverse, const Field& field,
                                          std::vector<Word>& values, std::vector<Word>& kept,
                                          std::uint32_t n, Rng& rng, const Tamper* tamper,
                                          std::uint64_t* digest) {
    // The order of the draws is part of the known answer: one draw more or less changes every
    // value after it.
    for (std::uint32_t i = 0; i < n; ++i) values[i] = static_cast<Word>(rng.Below(field.p));
    std::memcpy(kept.data(), values.data(), n * sizeof(Word));
    forward(values.data(), n, field);
    // The digest is taken before the tampering, so a tampered value shows up in the round trip and
    // not in the digest.
    if (digest != nullptr) {
      *digest = DigestOfBytes(
          std::span(reinterpret_cast<const std::uint8_t*>(values.data()), n * sizeof(Word)));
    }
    if (tamper != nullptr) {
      (*tamper)(std::span(reinterpret_cast<std::uint8_t*>(values.data()), n * sizeof(Word)));
    }
    inverse(values.data(), n, field);
    for (std::uint32_t i = 0; i < n; ++i) {
      // Compares exact words, so the inverse must return fully reduced values: p in place of 0
      // would count as a fault.
      if (values[i] != kept[i]) return Fault{Check::RoundTrip, n, values[i], kept[i]};
    }
    return std::nullopt;
  }

  std::vector<mixway::Way> names_;
  std::vector<Way> ways_;
  std::vector<std::uint32_t> values_, kept_;
  std::vector<std::uint64_t> wide_, wideKept_;
};

}  // namespace

}  // namespace load::mix::ntt

namespace load::mix {

std::unique_ptr<MixPart> MakeNttPart(const Units& units) {
  return std::make_unique<ntt::NttPart>(units);
}

}  // namespace load::mix
