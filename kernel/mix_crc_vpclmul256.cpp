// CRC32C by folding with VPCLMULQDQ on 256-bit registers: four registers
// of two 128-bit lanes each folded forward 128 bytes at a time, then into
// one, then into its low lane. Compiled with -mavx2 -mvpclmulqdq -mpclmul and
// called only where CPUID says VPCLMULQDQ and the mix may use AVX2.

#include <immintrin.h>

#include "mix_crc.h"

namespace load::mix::crc {

namespace {

__m256i Folded(__m256i x, const Fold& fold) {
  const __m256i k =
      _mm256_set_epi64x(static_cast<long long>(fold.high), static_cast<long long>(fold.low),
                        static_cast<long long>(fold.high), static_cast<long long>(fold.low));
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                          _mm256_clmulepi64_epi128(x, k, 0x11));
}

__m128i Folded(__m128i x, const Fold& fold) {
  const __m128i k =
      _mm_set_epi64x(static_cast<long long>(fold.high), static_cast<long long>(fold.low));
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__m256i Load(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

}  // namespace

std::uint32_t CrcFold256(const std::uint8_t* data, std::size_t n) {
  if (n < 128) return ~UpdateByte(0xFFFFFFFFU, data, n);
  const Folds& folds = TheFolds();
  __m256i y[4] = {_mm256_xor_si256(Load(data), _mm256_set_epi64x(0, 0, 0, 0xFFFFFFFFLL)),
                  Load(data + 32), Load(data + 64), Load(data + 96)};
  std::size_t at = 128;
  for (; at + 128 <= n; at += 128) {
    for (int i = 0; i < 4; ++i) {
      y[i] = _mm256_xor_si256(Folded(y[i], folds.by1024), Load(data + at + 32 * i));
    }
  }
  const __m256i one =
      _mm256_xor_si256(_mm256_xor_si256(Folded(y[0], folds.by768), Folded(y[1], folds.by512)),
                       _mm256_xor_si256(Folded(y[2], folds.by256), y[3]));
  __m128i x = _mm_xor_si128(Folded(_mm256_castsi256_si128(one), folds.by128),
                            _mm256_extracti128_si256(one, 1));
  for (; at + 16 <= n; at += 16) {
    x = _mm_xor_si128(Folded(x, folds.by128),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)));
  }
  alignas(16) std::uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
  return FinishFold(folded, data + at, n - at);
}

}  // namespace load::mix::crc
