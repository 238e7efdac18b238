// The memory load's work in SSE2, which every x86-64 CPU has: 16 bytes a
// load and a store.

#include <emmintrin.h>

#include "memory_set.h"

namespace load {

namespace {

// Gives kOps the two-word SSE2 operations it is instantiated with; the struct holds no state, and
// MemoryOpsSse2 returns the result by reference.
struct Sse2 {
  using T = __m128i;
  static constexpr std::size_t K = 2;
  static T Load(const std::uint64_t* p) { return _mm_load_si128(reinterpret_cast<const T*>(p)); }
  static T LoadU(const std::uint64_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
  static void StoreU(std::uint64_t* p, T x) { _mm_storeu_si128(reinterpret_cast<T*>(p), x); }
  // Needs p 16-byte aligned, as Load does, and is weakly ordered: only a fence orders it before
  // later stores.
  static void Stream(std::uint64_t* p, T x) { _mm_stream_si128(reinterpret_cast<T*>(p), x); }
  static T Set1(std::uint64_t x) { return _mm_set1_epi64x(static_cast<long long>(x)); }
  // Low word 0, high word step: added to Set1(x) it gives x, x + step.
  static T Lanes(std::uint64_t step) { return _mm_set_epi64x(static_cast<long long>(step), 0); }
  static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T Add(T a, T b) { return _mm_add_epi64(a, b); }
  // Multiplies only each word's low 32 bits, so a high half must be shifted down first.
  static T Mul32(T a, T b) { return _mm_mul_epu32(a, b); }
  template <int N>
  static T Shl(T x) {
    return _mm_slli_epi64(x, N);
  }
  template <int N>
  static T Shr(T x) {
    return _mm_srli_epi64(x, N);
  }
  // Each zero byte sets one mask bit, so only 16 zero bytes give 0xFFFF.
  static bool IsZero(T x) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xFFFF;
  }
};

}  // namespace

const MemoryOps& MemoryOpsSse2() { return kOps<Sse2>; }

}  // namespace load
