#pragma once

// The FFT load's vector in AVX-512: eight doubles, a whole cache line, a
// register, fused multiply-adds. Included only by files compiled with
// -mavx512f alone (fft_avx512.cpp, and the benchmark's own): its code must
// never run on a CPU without it.

// GCC 12's header makes an undefined vector of a variable set to itself,
// which its warnings about uninitialised variables take at their word.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstddef>
#include <cstdint>

namespace load {

struct FftAvx512Vector {
  using T = __m512d;
  static constexpr std::size_t K = 8;
  static T Load(const double* p) { return _mm512_load_pd(p); }
  static void Store(double* p, T x) { _mm512_store_pd(p, x); }
  static T LoadI32(const std::int32_t* p) {
    return _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  static T Set1(double x) { return _mm512_set1_pd(x); }
  static T Zero() { return _mm512_setzero_pd(); }
  static T Add(T a, T b) { return _mm512_add_pd(a, b); }
  static T Sub(T a, T b) { return _mm512_sub_pd(a, b); }
  static T Mul(T a, T b) { return _mm512_mul_pd(a, b); }
  static T Fma(T a, T b, T c) { return _mm512_fmadd_pd(a, b, c); }
  static T Fms(T a, T b, T c) { return _mm512_fmsub_pd(a, b, c); }
  static T Fnma(T a, T b, T c) { return _mm512_fnmadd_pd(a, b, c); }
// Without optimisation, GCC's header makes these intrinsics macros that
// convert their mask with a sign.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
  static T Round(T x) {
    return _mm512_roundscale_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  }
#pragma GCC diagnostic pop
  static T Abs(T x) { return _mm512_abs_pd(x); }
  static T Max(T a, T b) { return _mm512_max_pd(a, b); }
  // The last of `previous`, then the first seven of `x`: the two side by
  // side, seven lanes along.
  static T ShiftIn(T previous, T x) {
    return _mm512_castsi512_pd(
        _mm512_alignr_epi64(_mm512_castpd_si512(x), _mm512_castpd_si512(previous), 7));
  }
  static double HMax(T x) { return _mm512_reduce_max_pd(x); }
  static double HSum(T x) { return _mm512_reduce_add_pd(x); }
  // Pairs of rows, then pairs of pairs, then halves.
  static void Transpose(T* rows) {
    T pairs[8];
    for (int i = 0; i < 8; i += 2) {
      pairs[i] = _mm512_unpacklo_pd(rows[i], rows[i + 1]);
      pairs[i + 1] = _mm512_unpackhi_pd(rows[i], rows[i + 1]);
    }
    // Lanes 0, 1, 8, 9, 4, 5, 12, 13 and 2, 3, 10, 11, 6, 7, 14, 15.
    const __m512i low = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i high = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    T quads[8];
    for (int i = 0; i < 8; i += 4) {
      quads[i] = _mm512_permutex2var_pd(pairs[i], low, pairs[i + 2]);
      quads[i + 2] = _mm512_permutex2var_pd(pairs[i], high, pairs[i + 2]);
      quads[i + 1] = _mm512_permutex2var_pd(pairs[i + 1], low, pairs[i + 3]);
      quads[i + 3] = _mm512_permutex2var_pd(pairs[i + 1], high, pairs[i + 3]);
    }
    const __m512i first = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i second = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    for (int i = 0; i < 4; ++i) {
      rows[i] = _mm512_permutex2var_pd(quads[i], first, quads[i + 4]);
      rows[i + 4] = _mm512_permutex2var_pd(quads[i], second, quads[i + 4]);
    }
  }
};

}  // namespace load
