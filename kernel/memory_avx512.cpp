// The memory load's work in AVX-512 (compiled with -mavx512f alone): 64
// bytes, a whole cache line, a load and a store.

#include <immintrin.h>

#include "memory_set.h"

namespace load {

namespace {

struct Avx512 {
  using T = __m512i;
  static constexpr std::size_t K = 8;
  static T Load(const std::uint64_t* p) { return _mm512_load_si512(p); }
  static T LoadU(const std::uint64_t* p) { return _mm512_loadu_si512(p); }
  static void StoreU(std::uint64_t* p, T x) { _mm512_storeu_si512(p, x); }
  static void Stream(std::uint64_t* p, T x) { _mm512_stream_si512(reinterpret_cast<T*>(p), x); }
  static T Set1(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
  static T Lanes(std::uint64_t step) {
    const auto lane = [step](std::uint64_t l) { return static_cast<long long>(l * step); };
    return _mm512_set_epi64(lane(7), lane(6), lane(5), lane(4), lane(3), lane(2), lane(1), 0);
  }
  static T Xor(T a, T b) { return _mm512_xor_si512(a, b); }
  static T Or(T a, T b) { return _mm512_or_si512(a, b); }
  static T Add(T a, T b) { return _mm512_add_epi64(a, b); }
  static T Mul32(T a, T b) { return _mm512_mul_epu32(a, b); }
  template <int N>
  static T Shl(T x) {
    return _mm512_slli_epi64(x, N);
  }
  template <int N>
  static T Shr(T x) {
    return _mm512_srli_epi64(x, N);
  }
  static bool IsZero(T x) { return _mm512_test_epi64_mask(x, x) == 0; }
};

}  // namespace

const MemoryOps& MemoryOpsAvx512() { return kOps<Avx512>; }

}  // namespace load
