// AES-128 in CTR mode by VAES on 512-bit registers: four blocks a register,
// four registers in flight. Compiled with -mavx512f -mvaes and called only
// where CPUID says VAES and the mix may use AVX-512.

#include <immintrin.h>

#include "mix_aes.h"

namespace load::mix::aes {

void CtrVaes512(const Keys& keys, std::uint64_t nonce, std::uint64_t first, const std::uint8_t* in,
                std::uint8_t* out, std::size_t blocks) {
  __m512i k[11];
  for (int r = 0; r < 11; ++r) {
    k[r] = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(keys.round[r])));
  }
  constexpr std::size_t kRegisters = 4;
  const auto n = static_cast<long long>(nonce);
  const auto f = static_cast<long long>(first);
  __m512i counter = _mm512_set_epi64(f + 3, n, f + 2, n, f + 1, n, f, n);
  const __m512i step = _mm512_set_epi64(4, 0, 4, 0, 4, 0, 4, 0);
  std::size_t i = 0;
  for (; i + 4 * kRegisters <= blocks; i += 4 * kRegisters) {
    __m512i b[kRegisters];
    for (auto& block : b) {
      block = _mm512_xor_si512(counter, k[0]);
      counter = _mm512_add_epi64(counter, step);
    }
    for (int r = 1; r < 10; ++r) {
      for (auto& block : b) block = _mm512_aesenc_epi128(block, k[r]);
    }
    for (std::size_t j = 0; j < kRegisters; ++j) {
      const auto* from = in + 16 * (i + 4 * j);
      _mm512_storeu_si512(
          out + 16 * (i + 4 * j),
          _mm512_xor_si512(_mm512_aesenclast_epi128(b[j], k[10]), _mm512_loadu_si512(from)));
    }
  }
  // The few blocks left on 128 bits.
  for (; i < blocks; ++i) {
    __m128i block = _mm_xor_si128(_mm_set_epi64x(f + static_cast<long long>(i), n),
                                  _mm_load_si128(reinterpret_cast<const __m128i*>(keys.round[0])));
    for (int r = 1; r < 10; ++r) {
      block =
          _mm_aesenc_si128(block, _mm_load_si128(reinterpret_cast<const __m128i*>(keys.round[r])));
    }
    block = _mm_aesenclast_si128(block,
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(keys.round[10])));
    const auto* from = reinterpret_cast<const __m128i*>(in + 16 * i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i),
                     _mm_xor_si128(block, _mm_loadu_si128(from)));
  }
}

}  // namespace load::mix::aes
