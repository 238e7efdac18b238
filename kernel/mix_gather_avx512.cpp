// Gathers and permutes in AVX-512: two groups a register, VPGATHERDD,
// VPERMD and VPSHUFB on 512 bits, each place's turn by VPROLVD. Compiled
// with -mavx512f -mavx512bw and called only where CPUID says AVX-512BW and
// the mix may use AVX-512.

#include <immintrin.h>

#include "mix_gather.h"

// GCC's gather, as a macro where the build does not optimise, turns its
// mask into a signed type: the warning is the header's.
#pragma GCC diagnostic ignored "-Wsign-conversion"

namespace load::mix::gather {

// The two groups of a register as one group's sums and folds; the VBMI
// way's too.
Sums Folded(__m512i sums, __m512i folds);

Sums RunAvx512(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
               const Permutation& permutation) {
  alignas(64) std::uint32_t order[16];
  for (int j = 0; j < 8; ++j) {
    order[j] = permutation.dwords[j];
    order[j + 8] = permutation.dwords[j] + 8;
  }
  const __m512i dwords = _mm512_load_si512(order);
  const __m512i bytes =
      _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(permutation.bytes)));
  __m512i place = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i sixteen = _mm512_set1_epi32(16);
  __m512i turns = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
  const __m512i two = _mm512_set1_epi32(2);
  const __m512i mask = _mm512_set1_epi32(31);
  __m512i sums = _mm512_setzero_si512();
  __m512i folds = _mm512_setzero_si512();
  for (std::size_t g = 0; g + 2 <= groups; g += 2) {
    const __m512i at = _mm512_loadu_si512(indices + 8 * g);
    __m512i w = _mm512_xor_si512(_mm512_i32gather_epi32(at, table, 4), place);
    w = _mm512_shuffle_epi8(_mm512_permutexvar_epi32(dwords, w), bytes);
    sums = _mm512_add_epi32(sums, w);
    folds = _mm512_xor_si512(folds, _mm512_rolv_epi32(w, _mm512_and_si512(turns, mask)));
    place = _mm512_add_epi32(place, sixteen);
    turns = _mm512_add_epi32(turns, two);
  }
  return Folded(sums, folds);
}

Sums Folded(__m512i sums, __m512i folds) {
  alignas(64) std::uint32_t s[16];
  alignas(64) std::uint32_t f[16];
  _mm512_store_si512(s, sums);
  _mm512_store_si512(f, folds);
  Sums out{};
  for (int k = 0; k < 8; ++k) {
    out.sums[k] = s[k] + s[k + 8];
    out.folds[k] = f[k] ^ f[k + 8];
  }
  return out;
}

}  // namespace load::mix::gather
