// CRC32C by folding with PCLMULQDQ: four 128-bit registers folded forward
// 64 bytes at a time, then into one, then 16 bytes at a time. Compiled
// with -mpclmul and called only where CPUID says PCLMULQDQ.

#include <immintrin.h>

#include "mix_crc.h"

namespace load::mix::crc {

namespace {

__m128i Folded(__m128i x, const Fold& fold) {
  const __m128i k =
      _mm_set_epi64x(static_cast<long long>(fold.high), static_cast<long long>(fold.low));
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

}  // namespace

std::uint32_t CrcFold128(const std::uint8_t* data, std::size_t n) {
  if (n < 64) return ~UpdateByte(0xFFFFFFFFU, data, n);
  const Folds& folds = TheFolds();
  __m128i x[4] = {_mm_xor_si128(Load(data), _mm_cvtsi32_si128(-1)), Load(data + 16),
                  Load(data + 32), Load(data + 48)};
  std::size_t at = 64;
  for (; at + 64 <= n; at += 64) {
    for (int i = 0; i < 4; ++i)
      x[i] = _mm_xor_si128(Folded(x[i], folds.by512), Load(data + at + 16 * i));
  }
  __m128i one = _mm_xor_si128(_mm_xor_si128(Folded(x[0], folds.by384), Folded(x[1], folds.by256)),
                              _mm_xor_si128(Folded(x[2], folds.by128), x[3]));
  for (; at + 16 <= n; at += 16) one = _mm_xor_si128(Folded(one, folds.by128), Load(data + at));
  alignas(16) std::uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), one);
  return FinishFold(folded, data + at, n - at);
}

}  // namespace load::mix::crc
