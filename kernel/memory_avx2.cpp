// The memory load's work in AVX2 (compiled with -mavx2 alone): 32 bytes a
// load and a store.

#include <immintrin.h>

#include "memory_set.h"

namespace load {

namespace {

struct Avx2 {
  using T = __m256i;
  static constexpr std::size_t K = 4;
  static T Load(const std::uint64_t* p) { return _mm256_load_si256(reinterpret_cast<const T*>(p)); }
  static T LoadU(const std::uint64_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const T*>(p));
  }
  static void StoreU(std::uint64_t* p, T x) { _mm256_storeu_si256(reinterpret_cast<T*>(p), x); }
  static void Stream(std::uint64_t* p, T x) { _mm256_stream_si256(reinterpret_cast<T*>(p), x); }
  static T Set1(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
  static T Lanes(std::uint64_t step) {
    return _mm256_set_epi64x(static_cast<long long>(3 * step), static_cast<long long>(2 * step),
                             static_cast<long long>(step), 0);
  }
  static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T Add(T a, T b) { return _mm256_add_epi64(a, b); }
  static T Mul32(T a, T b) { return _mm256_mul_epu32(a, b); }
  template <int N>
  static T Shl(T x) {
    return _mm256_slli_epi64(x, N);
  }
  template <int N>
  static T Shr(T x) {
    return _mm256_srli_epi64(x, N);
  }
  static bool IsZero(T x) { return _mm256_testz_si256(x, x) != 0; }
};

}  // namespace

const MemoryOps& MemoryOpsAvx2() { return kOps<Avx2>; }

}  // namespace load
