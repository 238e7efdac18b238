// The transform modulo the 32-bit prime in AVX-512: sixteen lanes, Montgomery
// products by VPMULUDQ on the even and the odd lanes, the reductions by
// VPMINUD. The stages of butterflies closer than sixteen apart in scalar
// code. Compiled with -mavx512f and called only where the mix may use AVX-512.

#include <immintrin.h>

#include "mix_ntt.h"
#include "mix_ntt_stages.h"

namespace load::mix::ntt {

namespace {

struct Avx512 {
  using Word = std::uint32_t;
  using Field = Field32;
  using Reg = __m512i;
  static constexpr std::size_t kLanes = 16;

  explicit Avx512(const Field32& field)
      : p(_mm512_set1_epi32(static_cast<int>(field.p))),
        negInverse(_mm512_set1_epi32(static_cast<int>(field.negInverse))) {}

  static Reg Load(const Word* at) { return _mm512_loadu_si512(at); }
  static void Store(Word* at, Reg x) { _mm512_storeu_si512(at, x); }
  static Reg Broadcast(Word w) { return _mm512_set1_epi32(static_cast<int>(w)); }

  [[nodiscard]] Reg Reduced(Reg x) const { return _mm512_min_epu32(x, _mm512_sub_epi32(x, p)); }
  [[nodiscard]] Reg Sum(Reg u, Reg v) const { return Reduced(_mm512_add_epi32(u, v)); }
  [[nodiscard]] Reg Difference(Reg u, Reg v) const {
    return Reduced(_mm512_add_epi32(_mm512_sub_epi32(u, v), p));
  }
  // a b / 2^32 modulo p, lane by lane.
  [[nodiscard]] Reg Times(Reg a, Reg b) const {
    const Reg tEven = _mm512_mul_epu32(a, b);
    const Reg tOdd = _mm512_mul_epu32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(b, 32));
    const Reg mEven = _mm512_mul_epu32(tEven, negInverse);
    const Reg mOdd = _mm512_mul_epu32(tOdd, negInverse);
    const Reg uEven = _mm512_add_epi64(tEven, _mm512_mul_epu32(mEven, p));
    const Reg uOdd = _mm512_add_epi64(tOdd, _mm512_mul_epu32(mOdd, p));
    return Reduced(_mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(uEven, 32), uOdd));
  }

  Reg p;
  Reg negInverse;
};

}  // namespace

void ForwardAvx512(std::uint32_t* a, std::size_t n, const Field32& field) {
  VectorForward<Avx512>(a, n, field);
}

void InverseAvx512(std::uint32_t* a, std::size_t n, const Field32& field) {
  VectorInverse<Avx512>(a, n, field);
}

}  // namespace load::mix::ntt
