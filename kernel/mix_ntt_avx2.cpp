// The transform modulo the 32-bit prime in AVX2: eight lanes, Montgomery
// products by VPMULUDQ on the even and the odd lanes, the reductions by
// VPMINUD. The stages of butterflies closer than eight apart in scalar
// code. Compiled with -mavx2 and called only where the mix may use AVX2.

#include <immintrin.h>

#include "mix_ntt.h"

namespace load::mix::ntt {

namespace {

constexpr std::size_t kLanes = 8;

struct Constants {
  __m256i p;
  __m256i negInverse;
};

__m256i Reduced(__m256i x, __m256i p) { return _mm256_min_epu32(x, _mm256_sub_epi32(x, p)); }

// a b / 2^32 modulo p, lane by lane.
__m256i Times(__m256i a, __m256i b, const Constants& c) {
  const __m256i tEven = _mm256_mul_epu32(a, b);
  const __m256i tOdd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
  const __m256i mEven = _mm256_mul_epu32(tEven, c.negInverse);
  const __m256i mOdd = _mm256_mul_epu32(tOdd, c.negInverse);
  const __m256i uEven = _mm256_add_epi64(tEven, _mm256_mul_epu32(mEven, c.p));
  const __m256i uOdd = _mm256_add_epi64(tOdd, _mm256_mul_epu32(mOdd, c.p));
  const __m256i u = _mm256_blend_epi32(_mm256_srli_epi64(uEven, 32), uOdd, 0xAA);
  return Reduced(u, c.p);
}

__m256i Load(const std::uint32_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
void Store(std::uint32_t* at, __m256i x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), x); }

Constants Of(const Field32& field) {
  return {_mm256_set1_epi32(static_cast<int>(field.p)),
          _mm256_set1_epi32(static_cast<int>(field.negInverse))};
}

}  // namespace

void ForwardAvx2(std::uint32_t* a, std::size_t n, const Field32& field) {
  const Constants c = Of(field);
  for (std::size_t half = n / 2; half >= kLanes; half /= 2) {
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; j += kLanes) {
        const __m256i u = Load(a + i + j);
        const __m256i v = Load(a + i + j + half);
        Store(a + i + j, Reduced(_mm256_add_epi32(u, v), c.p));
        const __m256i d = Reduced(_mm256_add_epi32(_mm256_sub_epi32(u, v), c.p), c.p);
        Store(a + i + j + half, Times(d, Load(field.forward.data() + half + j), c));
      }
    }
  }
  ForwardStagesBelow(a, n, field, kLanes);
}

void InverseAvx2(std::uint32_t* a, std::size_t n, const Field32& field) {
  const Constants c = Of(field);
  InverseStagesBelow(a, n, field, kLanes);
  for (std::size_t half = kLanes; half < n; half *= 2) {
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; j += kLanes) {
        const __m256i u = Load(a + i + j);
        const __m256i v = Times(Load(a + i + j + half), Load(field.inverse.data() + half + j), c);
        Store(a + i + j, Reduced(_mm256_add_epi32(u, v), c.p));
        Store(a + i + j + half, Reduced(_mm256_add_epi32(_mm256_sub_epi32(u, v), c.p), c.p));
      }
    }
  }
  std::size_t k = 0;
  while ((std::size_t{1} << k) < n) ++k;
  const __m256i scale = _mm256_set1_epi32(static_cast<int>(field.scale[k]));
  for (std::size_t i = 0; i < n; i += kLanes) Store(a + i, Times(Load(a + i), scale, c));
}

}  // namespace load::mix::ntt
