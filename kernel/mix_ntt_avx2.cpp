// The transform modulo the 32-bit prime in AVX2: eight lanes, Montgomery
// products by VPMULUDQ on the even and the odd lanes, the reductions by
// VPMINUD. The stages of butterflies closer than eight apart in scalar
// code. Compiled with -mavx2 and called only where the mix may use AVX2.

#include <immintrin.h>

#include "mix_ntt.h"
#include "mix_ntt_stages.h"

namespace load::mix::ntt {

namespace {

struct Avx2 {
  using Word = std::uint32_t;
  using Field = Field32;
  using Reg = __m256i;
  static constexpr std::size_t kLanes = 8;

  explicit Avx2(const Field32& field)
      : p(_mm256_set1_epi32(static_cast<int>(field.p))),
        negInverse(_mm256_set1_epi32(static_cast<int>(field.negInverse))) {}

  static Reg Load(const Word* at) { return _mm256_loadu_si256(reinterpret_cast<const Reg*>(at)); }
  static void Store(Word* at, Reg x) { _mm256_storeu_si256(reinterpret_cast<Reg*>(at), x); }
  static Reg Broadcast(Word w) { return _mm256_set1_epi32(static_cast<int>(w)); }

  [[nodiscard]] Reg Reduced(Reg x) const { return _mm256_min_epu32(x, _mm256_sub_epi32(x, p)); }
  [[nodiscard]] Reg Sum(Reg u, Reg v) const { return Reduced(_mm256_add_epi32(u, v)); }
  [[nodiscard]] Reg Difference(Reg u, Reg v) const {
    return Reduced(_mm256_add_epi32(_mm256_sub_epi32(u, v), p));
  }
  // a b / 2^32 modulo p, lane by lane.
  [[nodiscard]] Reg Times(Reg a, Reg b) const {
    const Reg tEven = _mm256_mul_epu32(a, b);
    const Reg tOdd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    const Reg mEven = _mm256_mul_epu32(tEven, negInverse);
    const Reg mOdd = _mm256_mul_epu32(tOdd, negInverse);
    const Reg uEven = _mm256_add_epi64(tEven, _mm256_mul_epu32(mEven, p));
    const Reg uOdd = _mm256_add_epi64(tOdd, _mm256_mul_epu32(mOdd, p));
    return Reduced(_mm256_blend_epi32(_mm256_srli_epi64(uEven, 32), uOdd, 0xAA));
  }

  Reg p;
  Reg negInverse;
};

}  // namespace

void ForwardAvx2(std::uint32_t* a, std::size_t n, const Field32& field) {
  VectorForward<Avx2>(a, n, field);
}

void InverseAvx2(std::uint32_t* a, std::size_t n, const Field32& field) {
  VectorInverse<Avx2>(a, n, field);
}

}  // namespace load::mix::ntt
