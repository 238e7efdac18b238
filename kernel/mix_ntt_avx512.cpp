// The transform modulo the 32-bit prime in AVX-512: sixteen lanes, Montgomery
// products by VPMULUDQ on the even and the odd lanes, the reductions by
// VPMINUD. The stages of butterflies closer than sixteen apart in scalar
// code. Compiled with -mavx512f and called only where the mix may use AVX-512.

#include <immintrin.h>

#include "mix_ntt.h"

namespace load::mix::ntt {

namespace {

constexpr std::size_t kLanes = 16;

struct Constants {
  __m512i p;
  __m512i negInverse;
};

__m512i Reduced(__m512i x, __m512i p) { return _mm512_min_epu32(x, _mm512_sub_epi32(x, p)); }

// a b / 2^32 modulo p, lane by lane.
__m512i Times(__m512i a, __m512i b, const Constants& c) {
  const __m512i tEven = _mm512_mul_epu32(a, b);
  const __m512i tOdd = _mm512_mul_epu32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(b, 32));
  const __m512i mEven = _mm512_mul_epu32(tEven, c.negInverse);
  const __m512i mOdd = _mm512_mul_epu32(tOdd, c.negInverse);
  const __m512i uEven = _mm512_add_epi64(tEven, _mm512_mul_epu32(mEven, c.p));
  const __m512i uOdd = _mm512_add_epi64(tOdd, _mm512_mul_epu32(mOdd, c.p));
  const __m512i u = _mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(uEven, 32), uOdd);
  return Reduced(u, c.p);
}

__m512i Load(const std::uint32_t* at) { return _mm512_loadu_si512(at); }
void Store(std::uint32_t* at, __m512i x) { _mm512_storeu_si512(at, x); }

Constants Of(const Field32& field) {
  return {_mm512_set1_epi32(static_cast<int>(field.p)),
          _mm512_set1_epi32(static_cast<int>(field.negInverse))};
}

}  // namespace

void ForwardAvx512(std::uint32_t* a, std::size_t n, const Field32& field) {
  const Constants c = Of(field);
  for (std::size_t half = n / 2; half >= kLanes; half /= 2) {
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; j += kLanes) {
        const __m512i u = Load(a + i + j);
        const __m512i v = Load(a + i + j + half);
        Store(a + i + j, Reduced(_mm512_add_epi32(u, v), c.p));
        const __m512i d = Reduced(_mm512_add_epi32(_mm512_sub_epi32(u, v), c.p), c.p);
        Store(a + i + j + half, Times(d, Load(field.forward.data() + half + j), c));
      }
    }
  }
  ForwardStagesBelow(a, n, field, kLanes);
}

void InverseAvx512(std::uint32_t* a, std::size_t n, const Field32& field) {
  const Constants c = Of(field);
  InverseStagesBelow(a, n, field, kLanes);
  for (std::size_t half = kLanes; half < n; half *= 2) {
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; j += kLanes) {
        const __m512i u = Load(a + i + j);
        const __m512i v = Times(Load(a + i + j + half), Load(field.inverse.data() + half + j), c);
        Store(a + i + j, Reduced(_mm512_add_epi32(u, v), c.p));
        Store(a + i + j + half, Reduced(_mm512_add_epi32(_mm512_sub_epi32(u, v), c.p), c.p));
      }
    }
  }
  std::size_t k = 0;
  while ((std::size_t{1} << k) < n) ++k;
  const __m512i scale = _mm512_set1_epi32(static_cast<int>(field.scale[k]));
  for (std::size_t i = 0; i < n; i += kLanes) Store(a + i, Times(Load(a + i), scale, c));
}

}  // namespace load::mix::ntt
