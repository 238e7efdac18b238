// Gathers and permutes in AVX-512 with VBMI: the dword permute and the byte
// shuffle of two groups as one VPERMB across the register. Compiled with
// -mavx512f -mavx512bw -mavx512vbmi and called only where CPUID says
// AVX-512 VBMI and the mix may use AVX-512.

#include <immintrin.h>

#include "mix_gather.h"

// GCC's gather, as a macro where the build does not optimise, turns its
// mask into a signed type: the warning is the header's.
#pragma GCC diagnostic ignored "-Wsign-conversion"

namespace load::mix::gather {

// In mix_gather_avx512.cpp.
Sums Folded(__m512i sums, __m512i folds);

Sums RunVbmi(const std::uint32_t* table, const std::uint32_t* indices, std::size_t groups,
             const Permutation& permutation) {
  alignas(64) std::uint8_t order[64];
  for (unsigned b = 0; b < 64; ++b) {
    order[b] = static_cast<std::uint8_t>(32 * (b / 32) + ComposedByte(permutation, b % 32));
  }
  const __m512i bytes = _mm512_load_si512(order);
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
    w = _mm512_permutexvar_epi8(bytes, w);
    sums = _mm512_add_epi32(sums, w);
    folds = _mm512_xor_si512(folds, _mm512_rolv_epi32(w, _mm512_and_si512(turns, mask)));
    place = _mm512_add_epi32(place, sixteen);
    turns = _mm512_add_epi32(turns, two);
  }
  return Folded(sums, folds);
}

}  // namespace load::mix::gather
