// The transform modulo the 50-bit prime by IFMA: eight 64-bit lanes, each
// Montgomery product by VPMADD52LUQ and VPMADD52HUQ (R = 2^52). The stages
// of butterflies closer than eight apart in scalar code. Compiled with
// -mavx512f -mavx512ifma and called only where CPUID says AVX-512 IFMA and
// the mix may use AVX-512.

#include <immintrin.h>

#include "mix_ntt.h"

namespace load::mix::ntt {

namespace {

constexpr std::size_t kLanes = 8;

struct Constants {
  __m512i p;
  __m512i negInverse;
  __m512i zero;
  __m512i one;
};

__m512i Reduced(__m512i x, __m512i p) { return _mm512_min_epu64(x, _mm512_sub_epi64(x, p)); }

// a b / 2^52 modulo p: t = a b in two halves of 52 bits, m = t's low half
// times -1/p, and (t + m p) / 2^52, whose low halves add to 2^52 unless t's
// is 0.
__m512i Times(__m512i a, __m512i b, const Constants& c) {
  const __m512i low = _mm512_madd52lo_epu64(c.zero, a, b);
  const __m512i high = _mm512_madd52hi_epu64(c.zero, a, b);
  const __m512i m = _mm512_madd52lo_epu64(c.zero, low, c.negInverse);
  __m512i u = _mm512_madd52hi_epu64(high, m, c.p);
  u = _mm512_mask_add_epi64(u, _mm512_test_epi64_mask(low, low), u, c.one);
  return Reduced(u, c.p);
}

__m512i Load(const std::uint64_t* at) { return _mm512_loadu_si512(at); }
void Store(std::uint64_t* at, __m512i x) { _mm512_storeu_si512(at, x); }

Constants Of(const Field52& field) {
  return {_mm512_set1_epi64(static_cast<long long>(field.p)),
          _mm512_set1_epi64(static_cast<long long>(field.negInverse)), _mm512_setzero_si512(),
          _mm512_set1_epi64(1)};
}

}  // namespace

void ForwardIfma(std::uint64_t* a, std::size_t n, const Field52& field) {
  const Constants c = Of(field);
  for (std::size_t half = n / 2; half >= kLanes; half /= 2) {
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; j += kLanes) {
        const __m512i u = Load(a + i + j);
        const __m512i v = Load(a + i + j + half);
        Store(a + i + j, Reduced(_mm512_add_epi64(u, v), c.p));
        const __m512i d = Reduced(_mm512_add_epi64(_mm512_sub_epi64(u, v), c.p), c.p);
        Store(a + i + j + half, Times(d, Load(field.forward.data() + half + j), c));
      }
    }
  }
  ForwardWideStagesBelow(a, n, field, kLanes);
}

void InverseIfma(std::uint64_t* a, std::size_t n, const Field52& field) {
  const Constants c = Of(field);
  InverseWideStagesBelow(a, n, field, kLanes);
  for (std::size_t half = kLanes; half < n; half *= 2) {
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; j += kLanes) {
        const __m512i u = Load(a + i + j);
        const __m512i v = Times(Load(a + i + j + half), Load(field.inverse.data() + half + j), c);
        Store(a + i + j, Reduced(_mm512_add_epi64(u, v), c.p));
        Store(a + i + j + half, Reduced(_mm512_add_epi64(_mm512_sub_epi64(u, v), c.p), c.p));
      }
    }
  }
  std::size_t k = 0;
  while ((std::size_t{1} << k) < n) ++k;
  const __m512i scale = _mm512_set1_epi64(static_cast<long long>(field.scale[k]));
  for (std::size_t i = 0; i < n; i += kLanes) Store(a + i, Times(Load(a + i), scale, c));
}

}  // namespace load::mix::ntt
