// Gathers and permutes in AVX2: a group of eight words a register,
// VPGATHERDD, VPERMD and VPSHUFB. Compiled with -mavx2 and called only
// where the mix may use AVX2.

#include <immintrin.h>

#include "mix_gather.h"

namespace load::mix::gather {

// One register holds one whole group, so sums and folds stay apart by place throughout and need no
// joining at the end.
Sums RunAvx2(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
             const Permutation& permutation) {
  const __m256i dwords = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(permutation.dwords));
  const __m128i lane = _mm_loadu_si128(reinterpret_cast<const __m128i*>(permutation.bytes));
  // VPSHUFB picks bytes within a 16-byte lane only, so both lanes get the same sixteen indices.
  const __m256i bytes = _mm256_broadcastsi128_si256(lane);
  // Holds 8 g + j for each place j: 0 to 7 at first, 16 to 23 for group 2.
  __m256i place = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i eight = _mm256_set1_epi32(8);
  __m256i sums = _mm256_setzero_si256();
  __m256i folds = _mm256_setzero_si256();
  for (std::size_t g = 0; g < groups; ++g) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + 8 * g));
    __m256i w =
        _mm256_xor_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), at, 4), place);
    w = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(w, dwords), bytes);
    sums = _mm256_add_epi32(sums, w);
    // AVX2 has no rotate, so two shifts make one. At g = 32 the turn is 0 and the count back is
    // 32, which shifts every bit out, so the OR gives w unchanged.
    const __m128i turn = _mm_cvtsi32_si128(static_cast<int>(g & 31));
    const __m128i back = _mm_cvtsi32_si128(static_cast<int>(32 - (g & 31)));
    folds = _mm256_xor_si256(folds,
                             _mm256_or_si256(_mm256_sll_epi32(w, turn), _mm256_srl_epi32(w, back)));
    place = _mm256_add_epi32(place, eight);
  }
  Sums out{};
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.sums), sums);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.folds), folds);
  return out;
}

}  // namespace load::mix::gather
