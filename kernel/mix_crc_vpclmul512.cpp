// CRC32C by folding with VPCLMULQDQ on 512-bit registers: four registers
// of four 128-bit lanes each folded forward 256 bytes at a time, then into
// one, then into a lane. Compiled with -mavx512f -mvpclmulqdq -mpclmul and called
// only where CPUID says VPCLMULQDQ and the mix may use AVX-512.

#include <immintrin.h>

#include "mix_crc.h"

namespace load::mix::crc {

namespace {

__m512i Broadcast(const Fold& fold) {
  return _mm512_set_epi64(static_cast<long long>(fold.high), static_cast<long long>(fold.low),
                          static_cast<long long>(fold.high), static_cast<long long>(fold.low),
                          static_cast<long long>(fold.high), static_cast<long long>(fold.low),
                          static_cast<long long>(fold.high), static_cast<long long>(fold.low));
}

// x folded by `k`, and `with` added: three inputs in one ternary logic.
__m512i FoldedWith(__m512i x, __m512i k, __m512i with) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                   _mm512_clmulepi64_epi128(x, k, 0x11), with, 0x96);
}

__m128i Folded(__m128i x, const Fold& fold) {
  const __m128i k =
      _mm_set_epi64x(static_cast<long long>(fold.high), static_cast<long long>(fold.low));
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

}  // namespace

std::uint32_t CrcFold512(const std::uint8_t* data, std::size_t n) {
  if (n < 256) return ~UpdateByte(0xFFFFFFFFU, data, n);
  const Folds& folds = TheFolds();
  const __m512i by2048 = Broadcast(folds.by2048);
  __m512i z[4] = {_mm512_xor_si512(_mm512_loadu_si512(data),
                                   _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFLL)),
                  _mm512_loadu_si512(data + 64), _mm512_loadu_si512(data + 128),
                  _mm512_loadu_si512(data + 192)};
  std::size_t at = 256;
  for (; at + 256 <= n; at += 256) {
    for (int i = 0; i < 4; ++i)
      z[i] = FoldedWith(z[i], by2048, _mm512_loadu_si512(data + at + 64 * i));
  }
  __m512i one = FoldedWith(z[0], Broadcast(folds.by1536), z[3]);
  one = FoldedWith(z[1], Broadcast(folds.by1024), one);
  one = FoldedWith(z[2], Broadcast(folds.by512), one);
  // The four lanes through memory: GCC's lane extract starts from an
  // undefined register, which its release build warns of.
  alignas(64) __m128i lanes[4];
  _mm512_store_si512(lanes, one);
  __m128i x =
      _mm_xor_si128(_mm_xor_si128(Folded(lanes[0], folds.by384), Folded(lanes[1], folds.by256)),
                    _mm_xor_si128(Folded(lanes[2], folds.by128), lanes[3]));
  for (; at + 16 <= n; at += 16) {
    x = _mm_xor_si128(Folded(x, folds.by128),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)));
  }
  alignas(16) std::uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
  return FinishFold(folded, data + at, n - at);
}

}  // namespace load::mix::crc
