#pragma once

// The FFT load's vector in SSE2, which every x86-64 CPU has: two doubles a
// register, a multiply and an add where the wider sets fuse them. Apart
// from its set's file so that a test can plant a fault in one of its
// operations; SSE2 needs no flags of its own.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace load {

struct FftSse2Vector {
  using T = __m128d;
  static constexpr std::size_t K = 2;
  static T Load(const double* p) { return _mm_load_pd(p); }
  static void Store(double* p, T x) { _mm_store_pd(p, x); }
  static T LoadI32(const std::int32_t* p) {
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  static T Set1(double x) { return _mm_set1_pd(x); }
  static T Zero() { return _mm_setzero_pd(); }
  static T Add(T a, T b) { return _mm_add_pd(a, b); }
  static T Sub(T a, T b) { return _mm_sub_pd(a, b); }
  static T Mul(T a, T b) { return _mm_mul_pd(a, b); }
  static T Fma(T a, T b, T c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
  static T Fms(T a, T b, T c) { return _mm_sub_pd(_mm_mul_pd(a, b), c); }
  static T Fnma(T a, T b, T c) { return _mm_sub_pd(c, _mm_mul_pd(a, b)); }
  // To the nearest, ties to even, for |x| < 2^51: 1.5 * 2^52 added and taken
  // off again leaves no bits below the unit.
  static T Round(T x) {
    const T magic = _mm_set1_pd(6755399441055744.0);
    return _mm_sub_pd(_mm_add_pd(x, magic), magic);
  }
  static T Abs(T x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }
  static T Max(T a, T b) { return _mm_max_pd(a, b); }
  // The last of `previous`, then the first of `x`.
  static T ShiftIn(T previous, T x) { return _mm_shuffle_pd(previous, x, 1); }
  static double HMax(T x) { return _mm_cvtsd_f64(_mm_max_sd(x, _mm_unpackhi_pd(x, x))); }
  static double HSum(T x) { return _mm_cvtsd_f64(_mm_add_sd(x, _mm_unpackhi_pd(x, x))); }
  static void Transpose(T* rows) {
    const T low = _mm_unpacklo_pd(rows[0], rows[1]);
    rows[1] = _mm_unpackhi_pd(rows[0], rows[1]);
    rows[0] = low;
  }
};

}  // namespace load
