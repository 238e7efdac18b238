#pragma once

// The FFT load's vector in AVX2 with FMA3: four doubles a register, fused
// multiply-adds. Included only by files compiled with -mavx2 -mfma alone
// (fft_avx2.cpp, and the benchmark's own): its code must never run on a
// CPU without them.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace load {

struct FftAvx2Vector {
  using T = __m256d;
  static constexpr std::size_t K = 4;
  static T Load(const double* p) { return _mm256_load_pd(p); }
  static void Store(double* p, T x) { _mm256_store_pd(p, x); }
  static T LoadI32(const std::int32_t* p) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static T Set1(double x) { return _mm256_set1_pd(x); }
  static T Zero() { return _mm256_setzero_pd(); }
  static T Add(T a, T b) { return _mm256_add_pd(a, b); }
  static T Sub(T a, T b) { return _mm256_sub_pd(a, b); }
  static T Mul(T a, T b) { return _mm256_mul_pd(a, b); }
  static T Fma(T a, T b, T c) { return _mm256_fmadd_pd(a, b, c); }
  static T Fms(T a, T b, T c) { return _mm256_fmsub_pd(a, b, c); }
  static T Fnma(T a, T b, T c) { return _mm256_fnmadd_pd(a, b, c); }
  static T Round(T x) { return _mm256_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static T Abs(T x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }
  static T Max(T a, T b) { return _mm256_max_pd(a, b); }
  // The last of `previous`, then the first three of `x`: the high half of
  // one and the low half of the other side by side, then each pair's second
  // and first.
  static T ShiftIn(T previous, T x) {
    return _mm256_shuffle_pd(_mm256_permute2f128_pd(previous, x, 0x21), x, 0x5);
  }
  static double HMax(T x) {
    const __m128d half = _mm_max_pd(_mm256_castpd256_pd128(x), _mm256_extractf128_pd(x, 1));
    return _mm_cvtsd_f64(_mm_max_sd(half, _mm_unpackhi_pd(half, half)));
  }
  static double HSum(T x) {
    const __m128d half = _mm_add_pd(_mm256_castpd256_pd128(x), _mm256_extractf128_pd(x, 1));
    return _mm_cvtsd_f64(_mm_add_sd(half, _mm_unpackhi_pd(half, half)));
  }
  static void Transpose(T* rows) {
    const T t0 = _mm256_unpacklo_pd(rows[0], rows[1]);
    const T t1 = _mm256_unpackhi_pd(rows[0], rows[1]);
    const T t2 = _mm256_unpacklo_pd(rows[2], rows[3]);
    const T t3 = _mm256_unpackhi_pd(rows[2], rows[3]);
    rows[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    rows[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    rows[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    rows[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
};

}  // namespace load
