// The transform modulo the 50-bit prime by IFMA: eight 64-bit lanes, each
// Montgomery product by VPMADD52LUQ and VPMADD52HUQ (R = 2^52). The stages
// of butterflies closer than eight apart in scalar code. Compiled with
// -mavx512f -mavx512ifma and called only where CPUID says AVX-512 IFMA and
// the mix may use AVX-512.

#include <immintrin.h>

#include "mix_ntt.h"
#include "mix_ntt_stages.h"

namespace load::mix::ntt {

namespace {

struct Ifma {
  using Word = std::uint64_t;
  using Field = Field52;
  using Reg = __m512i;
  static constexpr std::size_t kLanes = 8;

  explicit Ifma(const Field52& field)
      : p(_mm512_set1_epi64(static_cast<long long>(field.p))),
        negInverse(_mm512_set1_epi64(static_cast<long long>(field.negInverse))),
        zero(_mm512_setzero_si512()),
        one(_mm512_set1_epi64(1)) {}

  static Reg Load(const Word* at) { return _mm512_loadu_si512(at); }
  static void Store(Word* at, Reg x) { _mm512_storeu_si512(at, x); }
  static Reg Broadcast(Word w) { return _mm512_set1_epi64(static_cast<long long>(w)); }

  [[nodiscard]] Reg Reduced(Reg x) const { return _mm512_min_epu64(x, _mm512_sub_epi64(x, p)); }
  [[nodiscard]] Reg Sum(Reg u, Reg v) const { return Reduced(_mm512_add_epi64(u, v)); }
  [[nodiscard]] Reg Difference(Reg u, Reg v) const {
    return Reduced(_mm512_add_epi64(_mm512_sub_epi64(u, v), p));
  }
  // a b / 2^52 modulo p: t = a b in two halves of 52 bits, m = t's low half
  // times -1/p, and (t + m p) / 2^52, whose low halves add to 2^52 unless
  // t's is 0.
  [[nodiscard]] Reg Times(Reg a, Reg b) const {
    const Reg low = _mm512_madd52lo_epu64(zero, a, b);
    const Reg high = _mm512_madd52hi_epu64(zero, a, b);
    const Reg m = _mm512_madd52lo_epu64(zero, low, negInverse);
    Reg u = _mm512_madd52hi_epu64(high, m, p);
    u = _mm512_mask_add_epi64(u, _mm512_test_epi64_mask(low, low), u, one);
    return Reduced(u);
  }

  Reg p;
  Reg negInverse;
  Reg zero;
  Reg one;
};

}  // namespace

void ForwardIfma(std::uint64_t* a, std::size_t n, const Field52& field) {
  VectorForward<Ifma>(a, n, field);
}

void InverseIfma(std::uint64_t* a, std::size_t n, const Field52& field) {
  VectorInverse<Ifma>(a, n, field);
}

}  // namespace load::mix::ntt
